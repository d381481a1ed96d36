#include "platform/files/locked_folder.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/files/record_file.h"
#include "platform/files/termination_signals.h"
#include "support/failure_of.h"
#include "support/temp_dir.h"

namespace orbeck {
namespace {

namespace fs = std::filesystem;

// Another user than the one running the tests (root can create files of theirs).
constexpr uid_t kOther = 65534;

// The names in a directory, sorted, ".orbeck.lock" included.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Runs check as kOther in a child (root passes every permission check); true when it passed.
bool AsOtherUser(const std::function<bool()>& check) {
  pid_t child = ::fork();
  if (child == 0) {
    if (::setresgid(kOther, kOther, kOther) != 0 || ::setresuid(kOther, kOther, kOther) != 0) {
      ::_exit(2);
    }
    ::_exit(check() ? 0 : 1);
  }
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

using LockedFolderTest = test::InTempDir;

// One run holds a folder at a time: a second export, import or sync of it is refused with a
// message that names it, however the folder is named; the lock ends with the run.
TEST_F(LockedFolderTest, ASecondRunOfTheSameFolderIsRefused) {
  std::optional<LockedFolder> first = LockedFolder::Open("cards/", LockedFolder::Use::write);
  ASSERT_EQ(::symlink("cards", "alias"), 0);
  const std::string refused =
      "Folder in use: cards/ (another ORBECK exports to it, imports from it or syncs it)";
  EXPECT_EQ(test::FailureOf([] { LockedFolder::Open("cards/", LockedFolder::Use::write); }), refused);
  EXPECT_EQ(test::FailureOf([] { LockedFolder::Open("cards", LockedFolder::Use::read); }),
            "Folder in use: cards/ (another ORBECK exports to it, imports from it or syncs it)");
  EXPECT_NE(test::FailureOf([] { LockedFolder::Open("alias", LockedFolder::Use::write); })
                .find("Folder in use: alias/"),
            std::string::npos);
  first.reset();
  EXPECT_EQ(test::FailureOf([] { LockedFolder::Open("cards/", LockedFolder::Use::write); }),
            "(nothing thrown)");
}

// The folder's entries, sorted, the lock left out; each read whole, a non-file told apart.
TEST_F(LockedFolderTest, ListsAndReadsTheFilesWithoutFollowingLinks) {
  fs::create_directory("cards");
  WriteFile("cards/b.vcf", "bee");
  WriteFile("cards/a.vcf", std::string(200'000, 'a'));
  WriteFile("elsewhere.vcf", "not in the folder");
  fs::create_directory("cards/dir.vcf");
  ASSERT_EQ(::symlink("../elsewhere.vcf", "cards/link.vcf"), 0);
  ASSERT_EQ(::mkfifo("cards/pipe.vcf", 0600), 0);
  const LockedFolder folder = LockedFolder::Open("cards", LockedFolder::Use::read);
  EXPECT_EQ(folder.List(),
            (std::vector<std::string>{"a.vcf", "b.vcf", "dir.vcf", "link.vcf", "pipe.vcf"}));
  std::string bytes;
  EXPECT_EQ(folder.Read("a.vcf", bytes), LockedFolder::ReadOutcome::read);
  EXPECT_EQ(bytes, std::string(200'000, 'a'));
  EXPECT_EQ(folder.Read("b.vcf", bytes), LockedFolder::ReadOutcome::read);
  EXPECT_EQ(bytes, "bee");
  for (const char* name : {"dir.vcf", "link.vcf", "pipe.vcf"}) {
    EXPECT_EQ(folder.Read(name, bytes), LockedFolder::ReadOutcome::notFile) << name;
  }
  EXPECT_EQ(folder.Read("gone.vcf", bytes), LockedFolder::ReadOutcome::missing);
}

// A batch puts every file in place at once, removes what it was told to, and leaves nothing
// else behind; a name that was a link is a file of its own after it, with a new file's mode.
TEST_F(LockedFolderTest, ABatchReplacesFilesWholeAndNeverThroughALink) {
  const mode_t mask = ::umask(022);
  fs::create_directory("cards");
  WriteFile("cards/old.vcf", "old");
  WriteFile("cards/stale.vcf", "stale");
  ASSERT_EQ(::chmod("cards/old.vcf", 0640), 0);
  WriteFile("open.vcf", "another file");
  ASSERT_EQ(::chmod("open.vcf", 0666), 0);
  ASSERT_EQ(::symlink("../open.vcf", "cards/link.vcf"), 0);
  {
    const LockedFolder folder = LockedFolder::Open("cards", LockedFolder::Use::write);
    FolderBatch batch(folder);
    batch.Write("old.vcf", "new");
    batch.Write("link.vcf", "card");
    batch.Write("made.vcf", "made");
    batch.Remove("stale.vcf");
    batch.Remove("never-there.vcf");
    EXPECT_EQ(ReadFile("cards/old.vcf"), "old") << "nothing is in place before the commit";
    batch.Commit();
  }
  ::umask(mask);
  EXPECT_EQ(Names("cards"),
            (std::vector<std::string>{".orbeck.lock", "link.vcf", "made.vcf", "old.vcf"}));
  EXPECT_EQ(ReadFile("cards/old.vcf"), "new");
  EXPECT_EQ(ReadFile("cards/made.vcf"), "made");
  EXPECT_EQ(ReadFile("open.vcf"), "another file");
  struct stat info {};
  ASSERT_EQ(::lstat("cards/link.vcf", &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 07777, 0644u) << "a link's target's mode is not taken";
  ASSERT_EQ(::stat("cards/old.vcf", &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  ASSERT_EQ(::stat("cards/made.vcf", &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
}

// A batch of a few files is put on disk file by file, one of many by the file system at once:
// both put every file in place whole.
TEST_F(LockedFolderTest, BatchesOfFewAndOfManyFilesPutEachInPlace) {
  for (const int count : {1, 4, 5, 40}) {
    fs::remove_all("cards");
    fs::create_directory("cards");
    {
      const LockedFolder folder = LockedFolder::Open("cards", LockedFolder::Use::write);
      FolderBatch batch(folder);
      for (int i = 0; i < count; ++i) batch.Write(std::to_string(i) + ".vcf", std::to_string(i));
      batch.Commit();
    }
    EXPECT_EQ(Names("cards").size(), static_cast<std::size_t>(count) + 1) << count;
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(ReadFile("cards/" + std::to_string(i) + ".vcf"), std::to_string(i)) << count;
    }
  }
}

// A file the batch cannot write (here past the file-size limit, as a full disk refuses one)
// fails naming it, and the batch then renames and removes nothing and leaves no new file.
TEST_F(LockedFolderTest, AFailedBatchChangesNothing) {
  fs::create_directory("cards");
  WriteFile("cards/a.vcf", "old a");
  WriteFile("cards/stale.vcf", "stale");
  std::vector<std::string> before;
  struct rlimit limit {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
  const struct rlimit lowered = {4096, limit.rlim_max};
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  std::string failure;
  {
    const LockedFolder folder = LockedFolder::Open("cards", LockedFolder::Use::write);
    before = Names("cards");
    FolderBatch batch(folder);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lowered), 0);
    failure = test::FailureOf([&] {
      batch.Write("a.vcf", "new a");
      batch.Write("b.vcf", "new b");
      batch.Remove("stale.vcf");
      batch.Write("big.vcf", std::string(10'000, 'x'));
      batch.Commit();
    });
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_NE(failure.find("cards/big.vcf (not written)"), std::string::npos) << failure;
  EXPECT_EQ(Names("cards"), before);
  EXPECT_EQ(ReadFile("cards/a.vcf"), "old a");
}

// What a killed run left (hidden ".NAME.orbeck-XXXXXX" files) is removed by the next one,
// except a file that a rewrite under way holds locked, and names that only look alike.
TEST_F(LockedFolderTest, TemporaryFilesOfKilledRunsAreRemovedByTheNext) {
  fs::create_directory("cards");
  WriteFile("cards/.orbeck-1.vcf.orbeck-Ab12Cd", "torn");
  WriteFile("cards/.BOOK.ORK.orbeck-zzzzzz", "a book's rewrite under way");
  WriteFile("cards/.orbeck-1.vcf.orbeck-short", "not mkostemp's");  // the suffix is 5 long
  WriteFile("cards/orbeck-1.vcf.orbeck-Ab12Cd", "not hidden");
  RecordFile underWay = RecordFile::Open("cards/.BOOK.ORK.orbeck-zzzzzz", false);
  ASSERT_EQ(underWay.Lock(), LockResult::locked);
  LockedFolder::Open("cards", LockedFolder::Use::write);
  EXPECT_EQ(Names("cards"),
            (std::vector<std::string>{".BOOK.ORK.orbeck-zzzzzz", ".orbeck-1.vcf.orbeck-short",
                                      ".orbeck.lock", "orbeck-1.vcf.orbeck-Ab12Cd"}));
}

// A signal ends the verb at once and takes the batch's new files with it (the handler the
// verbs install); a killed one's are gone after the next Open.
TEST_F(LockedFolderTest, ASignalRemovesTheBatchsTemporaryFiles) {
  fs::create_directory("cards");
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    EndOnTerminationSignals();
    const LockedFolder folder = LockedFolder::Open("cards", LockedFolder::Use::write);
    FolderBatch batch(folder);
    for (int i = 0; i < 20; ++i) batch.Write("c" + std::to_string(i) + ".vcf", "card");
    ::raise(SIGTERM);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;
  EXPECT_EQ(Names("cards"), std::vector<std::string>{".orbeck.lock"});
}

// The folder's path is checked as a file export's is: another user's link in a shared sticky
// directory does not send the files into the folder it names; nor does a folder another user
// made there in advance receive them.
TEST_F(LockedFolderTest, ALinkPlantedInASharedDirectoryIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to create other users' links";
  fs::create_directory("private");
  WriteFile("private/orbeck-0123456789abcdef.vcf", "another book's card");
  fs::create_directory("shared");
  ASSERT_EQ(::chmod("shared", 01777), 0);
  ASSERT_EQ(::symlink("../private", "shared/cards"), 0);
  ASSERT_EQ(::lchown("shared/cards", kOther, static_cast<gid_t>(-1)), 0);
  fs::create_directory("shared/planted");
  ASSERT_EQ(::chown("shared/planted", kOther, static_cast<gid_t>(-1)), 0);
  EXPECT_EQ(test::FailureOf([] { LockedFolder::Open("shared/cards/", LockedFolder::Use::write); }),
            "Permission denied: shared/cards (another user's link in a shared directory)");
  EXPECT_EQ(test::FailureOf([] { LockedFolder::Open("shared/planted", LockedFolder::Use::write); }),
            "Permission denied: shared/planted (another user's folder in a shared directory)");
  EXPECT_EQ(Names("private"), std::vector<std::string>{"orbeck-0123456789abcdef.vcf"});
  // The user's own link there is followed.
  ASSERT_EQ(::lchown("shared/cards", ::geteuid(), static_cast<gid_t>(-1)), 0);
  EXPECT_EQ(test::FailureOf([] { LockedFolder::Open("shared/cards/", LockedFolder::Use::write); }),
            "(nothing thrown)");
}

// A folder the user may not list is reported as such, not as one they may not write in.
TEST_F(LockedFolderTest, AFolderThatCannotBeReadIsReportedSo) {
  fs::create_directory("cards");
  ASSERT_EQ(::chmod("cards", 0311), 0);
  const std::string expected = "Permission denied: cards/ (no permission to read the folder)";
  auto check = [&] {
    return test::FailureOf([] { LockedFolder::Open("cards", LockedFolder::Use::write); }) == expected &&
           test::FailureOf([] { LockedFolder::Open("cards", LockedFolder::Use::read); }) == expected;
  };
  if (::geteuid() != 0) {
    EXPECT_TRUE(check());
    return;
  }
  ASSERT_EQ(::chown(dir_.c_str(), kOther, static_cast<gid_t>(-1)), 0);
  ASSERT_EQ(::chown("cards", kOther, static_cast<gid_t>(-1)), 0);
  EXPECT_TRUE(AsOtherUser(check));
}

}  // namespace
}  // namespace orbeck
