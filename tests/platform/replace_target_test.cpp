#include "platform/replace_target.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/failure.h"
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
// only when its owner is the user or the directory's owner.
TEST_F(ReplaceTarget, LinksAreFollowedOnlyWhereTheKernelWouldFollowThem) {
  if (!IsRoot()) GTEST_SKIP() << "needs root to create other users' links";
  WriteFile("elsewhere.txt", "precious");
  const std::string target = (dir_ / "elsewhere.txt").string();
  const uid_t me = ::geteuid();
  struct Case {
    mode_t dirMode;
    uid_t dirOwner;
    uid_t linkOwner;
    bool followed;
  };
  const Case cases[] = {
      {01777, me, kOther, false},  // planted by another user in a shared directory such as /tmp
      {01777, me, me, true},       // the user's own link
      {01777, kOther, kOther, true},  // the directory's owner's link
      {01777, kOther, me, true},
      {00777, me, kOther, true},   // not sticky
      {01755, me, kOther, true},   // sticky but not world-writable
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string dir = SharedDir("d" + std::to_string(n++), c.dirMode, c.dirOwner);
    const std::string link = dir + "/X.ASC";
    SCOPED_TRACE(link);
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, static_cast<gid_t>(-1)), 0);
    EXPECT_EQ(Outcome(link), c.followed ? "replaces " + target
                                        : "Permission denied: " + link +
                                              " (another user's link in a shared directory)");
  }
  EXPECT_EQ(ReadFile("elsewhere.txt"), "precious");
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
  EXPECT_EQ(Outcome("NEW.ASC"), "replaces NEW.ASC");
  EXPECT_EQ(Outcome("OLD.ASC"), "replaces OLD.ASC");
  EXPECT_EQ(Outcome("LINK.ASC"), "replaces ./OLD.ASC");
  EXPECT_EQ(Outcome("DANGLING.ASC"), "replaces ./missing/NEW.ASC");
  EXPECT_EQ(Outcome("DIR.ASC"), "Path/File access error: DIR.ASC (a directory)");
  EXPECT_EQ(Outcome("PIPE.ASC"), "Path/File access error: PIPE.ASC (a FIFO)");
}

}  // namespace
}  // namespace orbeck
