#include "platform/files/replace_target.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/failure.h"
#include "platform/files/record_file.h"
#include "support/temp_dir.h"

namespace orbeck {
namespace {

namespace fs = std::filesystem;

// Another user than the one running the tests (root can create files of theirs).
constexpr uid_t kOther = 65534;

std::string Outcome(const std::string& name) {
  try {
    return "replaces " + ResolveReplaceTarget(name);
  } catch (const PlatformFailure& failure) {
    return failure.what();
  }
}

class ReplaceTarget : public test::InTempDir {
 protected:
  // A directory of the given mode and owner, holding the file "X.ASC" (or a link of that name).
  std::string SharedDir(const std::string& name, mode_t mode, uid_t owner) {
    fs::create_directory(name);
    EXPECT_EQ(::chown(name.c_str(), owner, static_cast<gid_t>(-1)), 0);
    EXPECT_EQ(::chmod(name.c_str(), mode), 0);
    return name;
  }
  static bool IsRoot() { return ::geteuid() == 0; }
};

// The kernel's protected-symlink rule: in a sticky world-writable directory a link is followed
// only when its owner is the user or the directory's owner, whether it names the file itself
// or a directory on the way to it.
TEST_F(ReplaceTarget, LinksAreFollowedOnlyWhereTheKernelWouldFollowThem) {
  if (!IsRoot()) GTEST_SKIP() << "needs root to create other users' links";
  WriteFile("elsewhere.txt", "precious");
  fs::create_directory("elsewhere");
  const std::string target = (dir_ / "elsewhere.txt").string();
  const std::string targetDir = (dir_ / "elsewhere").string();
  const uid_t me = ::geteuid();
  struct Case {
    mode_t dirMode;
    uid_t dirOwner;
    uid_t linkOwner;
    bool toDirectory;  // the link is a directory of the path ("sub/X.ASC"), not X.ASC itself
    bool followed;
  };
  const Case cases[] = {
      {01777, me, kOther, false, false},  // planted by another user in a shared directory
      {01777, me, me, false, true},       // the user's own link
      {01777, kOther, kOther, false, true},  // the directory's owner's link
      {01777, kOther, me, false, true},
      {00777, me, kOther, false, true},   // not sticky
      {01755, me, kOther, false, true},   // sticky but not world-writable
      {01777, me, kOther, true, false},
      {01777, me, me, true, true},
      {01777, kOther, kOther, true, true},
      {00777, me, kOther, true, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string dir = SharedDir("d" + std::to_string(n++), c.dirMode, c.dirOwner);
    const std::string link = dir + (c.toDirectory ? "/sub" : "/X.ASC");
    const std::string name = c.toDirectory ? link + "/X.ASC" : link;
    SCOPED_TRACE(name);
    ASSERT_EQ(::symlink((c.toDirectory ? targetDir : target).c_str(), link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, static_cast<gid_t>(-1)), 0);
    const std::string replaced = c.toDirectory ? targetDir + "/X.ASC" : target;
    EXPECT_EQ(Outcome(name), c.followed ? "replaces " + replaced
                                        : "Permission denied: " + link +
                                              " (another user's link in a shared directory)");
  }
  EXPECT_EQ(ReadFile("elsewhere.txt"), "precious");
}

// A book is never the file an export replaces: not through a link, not under another name (a
// hard link to a book that is open), and no file named as a book is written at all.
TEST_F(ReplaceTarget, BooksAreRefused) {
  WriteFile("FRIENDS.ORK", std::string(256, 'x'));
  WriteFile("OPEN.BIN", std::string(256, 'y'));
  RecordFile open = RecordFile::Open("OPEN.BIN", false);
  ASSERT_EQ(open.Lock(), LockResult::locked);
  ASSERT_EQ(::symlink("FRIENDS.ORK", "LINK.CSV"), 0);
  ASSERT_EQ(::link("OPEN.BIN", "HARD.CSV"), 0);
  ASSERT_EQ(::symlink("HARD.CSV", "TOHARD.CSV"), 0);
  struct Case {
    std::string name;
    std::string outcome;
  };
  const Case cases[] = {
      {"FRIENDS.ORK", "Permission denied: FRIENDS.ORK (the name of an address book)"},
      {"LINK.CSV", "Permission denied: ./FRIENDS.ORK (the name of an address book)"},
      {"new.Ork", "Permission denied: new.Ork (the name of an address book)"},
      {"HARD.CSV", "Permission denied: HARD.CSV (a book open in ORBECK)"},
      {"TOHARD.CSV", "Permission denied: ./HARD.CSV (a book open in ORBECK)"},
      {"OPEN.BIN", "Permission denied: OPEN.BIN (a book open in ORBECK)"},
      {"FRIENDS.ORK.CSV", "replaces FRIENDS.ORK.CSV"},
      {"ORK", "replaces ORK"},
  };
  for (const Case& c : cases) EXPECT_EQ(Outcome(c.name), c.outcome) << c.name;
  open.Close();
  EXPECT_EQ(Outcome("HARD.CSV"), "replaces HARD.CSV") << "once the book is closed";
}

TEST_F(ReplaceTarget, AnotherUsersFileInASharedDirectoryIsRefused) {
  if (!IsRoot()) GTEST_SKIP() << "needs root to create other users' files";
  const uid_t me = ::geteuid();
  struct Case {
    mode_t dirMode;
    uid_t dirOwner;
    uid_t fileOwner;
    bool replaced;
  };
  const Case cases[] = {
      {01777, me, kOther, false}, {01770, me, kOther, false}, {01777, me, me, true},
      {01777, kOther, kOther, true}, {00777, me, kOther, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string dir = SharedDir("d" + std::to_string(n++), c.dirMode, c.dirOwner);
    const std::string file = dir + "/X.ASC";
    SCOPED_TRACE(file);
    WriteFile(file, "theirs");
    ASSERT_EQ(::chown(file.c_str(), c.fileOwner, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    EXPECT_EQ(Outcome(file), c.replaced ? "replaces " + file
                                        : "Permission denied: " + file +
                                              " (another user's file in a shared directory)");
  }
}

// A file the user may not write is refused, as a shell redirection refuses it. Root may write
// any file, so as root the check runs in a child that has become another user.
TEST_F(ReplaceTarget, ReadOnlyFileIsRefused) {
  WriteFile("X.ASC", "kept");
  ASSERT_EQ(::chmod("X.ASC", 0444), 0);
  const std::string expected = "Permission denied: X.ASC (the file is read-only)";
  if (!IsRoot()) {
    EXPECT_EQ(Outcome("X.ASC"), expected);
    return;
  }
  ASSERT_EQ(::chown(".", kOther, static_cast<gid_t>(-1)), 0);
  ASSERT_EQ(::chown("X.ASC", kOther, static_cast<gid_t>(-1)), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setresuid(kOther, kOther, kOther) != 0) ::_exit(2);
    ::_exit(Outcome("X.ASC") == expected ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(Outcome("X.ASC"), "replaces X.ASC");  // root, as a redirection would
}

TEST_F(ReplaceTarget, NewNamesPlainFilesAndOtherKindsOfFile) {
  WriteFile("OLD.ASC", "x");
  fs::create_directory("DIR.ASC");
  ASSERT_EQ(::mkfifo("PIPE.ASC", 0600), 0);
  ASSERT_EQ(::symlink("OLD.ASC", "LINK.ASC"), 0);
  ASSERT_EQ(::symlink("missing/NEW.ASC", "DANGLING.ASC"), 0);
  ASSERT_EQ(::symlink("NEW.ASC", "NOWHERE.ASC"), 0);
  fs::create_directory("sub");
  ASSERT_EQ(::symlink("sub", "LINKED"), 0);
  EXPECT_EQ(Outcome("NEW.ASC"), "replaces NEW.ASC");
  EXPECT_EQ(Outcome("OLD.ASC"), "replaces OLD.ASC");
  EXPECT_EQ(Outcome("LINK.ASC"), "replaces ./OLD.ASC");
  EXPECT_EQ(Outcome("LINKED/NEW.ASC"), "replaces ./sub/NEW.ASC");
  // A link to nowhere would create a file its name does not show.
  EXPECT_EQ(Outcome("DANGLING.ASC"),
            "File not found: DANGLING.ASC (a link to missing/NEW.ASC, which does not exist)");
  EXPECT_EQ(Outcome("NOWHERE.ASC"),
            "File not found: NOWHERE.ASC (a link to NEW.ASC, which does not exist)");
  EXPECT_FALSE(fs::exists("NEW.ASC"));
  EXPECT_EQ(Outcome("DIR.ASC"), "Path/File access error: DIR.ASC (a directory)");
  EXPECT_EQ(Outcome("PIPE.ASC"), "Path/File access error: PIPE.ASC (a FIFO)");
}

}  // namespace
}  // namespace orbeck
