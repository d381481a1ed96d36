/*
 * Checks numbered records of a fixed size, the locks on their file, and the rewriting of a whole
 * book. A ReplacementFile collects the new contents in a hidden, locked file beside the target;
 * Commit puts it in the target's place and hands the open file on, while destruction without
 * Commit removes it. Files left by killed rewrites are cleared by RemoveLeftoverReplacements,
 * which goes by the name and spares one still locked. Tests that need another process, another
 * user or a lowered limit do that part in a forked child.
 */
#include "platform/files/record_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <array>
#include <filesystem>
#include <set>
#include <string>

#include "platform/failure.h"
#include "support/temp_dir.h"

namespace orbeck {
namespace {

namespace fs = std::filesystem;

std::array<char, kRecordSize> Filled(char c) {
  std::array<char, kRecordSize> bytes;
  bytes.fill(c);
  return bytes;
}

// Every name in the current directory, sorted, to show that no temporary file is left behind.
std::string Listing() {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) names.insert(entry.path().filename());
  std::string text;
  // A space follows the last name as well, so expected listings end in one.
  for (const std::string& name : names) text += name + " ";
  return text;
}

class RecordFileTest : public test::InTempDir {};

TEST_F(RecordFileTest, WritesPastTheEndExtendTheFileWithZeros) {
  RecordFile file = RecordFile::Open("R.ORK");
  // Records count from 1, so writing the third into an empty file makes it three records long,
  // with records 1 and 2 as the gap.
  file.Write(3, Filled('c'));
  EXPECT_EQ(file.Length(), 3 * kRecordSize);
  // Filled with 'x' first, so that a Read which left the buffer alone would not pass for zeros.
  std::array<char, kRecordSize> out = Filled('x');
  file.Read(1, out);
  EXPECT_EQ(out, Filled('\0'));
  file.Read(3, out);
  EXPECT_EQ(out, Filled('c'));
  // A record past the end is no error: it reads as zeros and must overwrite the 'c' bytes of the
  // last Read.
  file.Read(9, out);
  EXPECT_EQ(out, Filled('\0'));
  EXPECT_THROW(file.Read(0, out), PlatformFailure);
}

TEST_F(RecordFileTest, DirectoryIsNotARecordFile) {
  fs::create_directory("D.ORK");
  EXPECT_THROW(RecordFile::Open("D.ORK"), PlatformFailure);
}

TEST_F(RecordFileTest, ReplacementTakesTheTargetsPlaceWithItsPermissionsAndLock) {
  WriteFile("BOOK.ORK", "old contents");
  fs::permissions("BOOK.ORK", fs::perms::owner_read | fs::perms::owner_write |
                                  fs::perms::group_read);
  RecordFile reader = RecordFile::Open("BOOK.ORK");
  ASSERT_TRUE(reader.TryLock());

  ReplacementFile replacement("BOOK.ORK");
  // Succeeds although the reader holds BOOK.ORK locked, because the replacement is still a file of
  // its own.
  ASSERT_TRUE(replacement.TryLock());
  const std::string big(70000, 'n');  // more than one gathered write
  replacement.Write(big);
  replacement.Write("tail");
  EXPECT_EQ(ReadFile("BOOK.ORK"), "old contents");  // untouched until the commit
  // RecordFile takes over the open file from Commit, and with it the lock.
  RecordFile committed(replacement.Commit());
  reader.Close();

  EXPECT_EQ(ReadFile("BOOK.ORK"), big + "tail");
  EXPECT_EQ(committed.Length(), 70004);
  EXPECT_EQ(fs::status("BOOK.ORK").permissions() & fs::perms::mask,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // The reader of the old file is closed by now, so only the committed file's lock can refuse
  // this. Two separate opens conflict even within one process.
  EXPECT_FALSE(RecordFile::Open("BOOK.ORK").TryLock());  // the lock came along
  EXPECT_EQ(Listing(), "BOOK.ORK ");
}

TEST_F(RecordFileTest, ReplacementFollowsASymbolicLinkAndKeepsIt) {
  fs::create_directory("real");
  WriteFile("real/BOOK.ORK", "old");
  fs::create_symlink("real/BOOK.ORK", "LINK.ORK");
  ReplacementFile replacement("LINK.ORK");
  replacement.Write("new");
  // The new file has to replace the one the link names. Renaming it onto LINK.ORK would destroy
  // the link and leave real/BOOK.ORK old.
  replacement.Commit();
  EXPECT_TRUE(fs::is_symlink("LINK.ORK"));
  EXPECT_EQ(ReadFile("real/BOOK.ORK"), "new");
  EXPECT_EQ(Listing(), "LINK.ORK real ");
  EXPECT_EQ(fs::directory_iterator("real")->path().filename(), "BOOK.ORK");
}

TEST_F(RecordFileTest, AbandonedReplacementLeavesTheTargetAndNoTemporaryFile) {
  WriteFile("BOOK.ORK", "old");
  {
    ReplacementFile replacement("BOOK.ORK");
    replacement.Write("never used");
  }
  EXPECT_EQ(ReadFile("BOOK.ORK"), "old");
  EXPECT_EQ(Listing(), "BOOK.ORK ");
}

// Runs body in a child process and returns its exit status: for what must not touch the test
// process itself (a file-size limit, another user's identity, a lock held by another process).
template <typename Body>
int InChild(Body body) {
  // The child leaves by _exit, since returning from here would run the rest of the tests a second
  // time. It reports by exit status because failed expectations in a child do not reach the
  // parent.
  pid_t pid = ::fork();
  if (pid == 0) {
    // Stays 99 when body throws, a value the bodies here do not return.
    int status = 99;
    try {
      status = body();
    } catch (...) {
    }
    ::_exit(status);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal gives 128 plus its number, so SIGKILL (9) gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(RecordFileTest, ReplacementIsNamedAfterItsTargetAndLockedFromTheStart) {
  WriteFile("BOOK.ORK", "old");
  ReplacementFile replacement("BOOK.ORK");
  std::string temp;
  for (const auto& entry : fs::directory_iterator(".")) {
    if (entry.path().filename() != "BOOK.ORK") temp = entry.path().filename();
  }
  EXPECT_TRUE(temp.starts_with(".BOOK.ORK.orbeck-")) << temp;
  // The suffix is six characters long, 23 for the whole name; the removal of leftovers depends on
  // this length.
  EXPECT_EQ(temp.size(), std::string(".BOOK.ORK.orbeck-XXXXXX").size());
  // Nobody called TryLock: the constructor locks the file, so another run's clean-up does not take
  // it for a leftover.
  EXPECT_FALSE(RecordFile::Open(temp).TryLock());
}

TEST_F(RecordFileTest, LeftoversOfKilledRewritesOfThatBookAloneAreRemoved) {
  WriteFile("BOOK.ORK", "book");
  ReplacementFile running("BOOK.ORK");  // a rewrite under way: locked
  WriteFile(".BOOK.ORK.orbeck-a1b2c3", "killed rewrite");
  // Seven characters after the dash instead of six.
  WriteFile(".BOOK.ORK.orbeck-a1b2c3d", "not a rewrite's name");
  WriteFile(".OTHER.ORK.orbeck-d4e5f6", "another book's");
  WriteFile(".orbeck-g7h8i9", "no book named");
  // The name fits in every way, but a directory is not a rewrite's file and is kept.
  fs::create_directory(".BOOK.ORK.orbeck-dir123");

  RemoveLeftoverReplacements("BOOK.ORK");

  EXPECT_FALSE(fs::exists(".BOOK.ORK.orbeck-a1b2c3"));
  for (const char* kept : {"BOOK.ORK", ".BOOK.ORK.orbeck-a1b2c3d", ".OTHER.ORK.orbeck-d4e5f6",
                           ".orbeck-g7h8i9", ".BOOK.ORK.orbeck-dir123"}) {
    EXPECT_TRUE(fs::exists(kept)) << kept;
  }
  // Those five and the running rewrite's own file.
  EXPECT_EQ(std::distance(fs::directory_iterator("."), {}), 6);
}

TEST_F(RecordFileTest, LeftoversBesideTheFileALinkNamesAreRemoved) {
  fs::create_directory("real");
  WriteFile("real/BOOK.ORK", "book");
  WriteFile("real/.BOOK.ORK.orbeck-a1b2c3", "killed rewrite");
  fs::create_symlink("real/BOOK.ORK", "LINK.ORK");
  // The link stands in another directory than its book, so the search has to follow it into real/.
  RemoveLeftoverReplacements("LINK.ORK");
  EXPECT_FALSE(fs::exists("real/.BOOK.ORK.orbeck-a1b2c3"));
  EXPECT_TRUE(fs::exists("real/BOOK.ORK"));
}

TEST_F(RecordFileTest, ARecordPastTheFileSizeLimitIsCutOffAndReportedAsFileTooLarge) {
  WriteFile("BOOK.ORK", std::string(2 * kRecordSize, 'a'));
  int status = InChild([] {
    ::signal(SIGXFSZ, SIG_IGN);
    // Leaves room for two records and 100 bytes, so writing the third stops part way. SIGXFSZ is
    // ignored because it would otherwise kill the child before write could return an error.
    rlimit limit{2 * kRecordSize + 100, 2 * kRecordSize + 100};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    RecordFile file = RecordFile::Open("BOOK.ORK");
    try {
      file.Write(3, Filled('b'));
    } catch (const PlatformFailure& failure) {
      return std::string(failure.what()) == "File too large" ? 0 : 1;
    }
    return 2;
  });
  EXPECT_EQ(status, 0);
  // The 100 bytes that did fit are cut off again, which leaves the file at a whole number of
  // records.
  EXPECT_EQ(ReadFile("BOOK.ORK"), std::string(2 * kRecordSize, 'a'));
}

TEST_F(RecordFileTest, AnotherProgramsLockfFailsOnALockedFileAndItsLockIsSeen) {
  WriteFile("BOOK.ORK", "book");
  {
    RecordFile book = RecordFile::Open("BOOK.ORK");
    ASSERT_EQ(book.Lock(), LockResult::locked);
    // POSIX locks belong to a process, so the other program has to be a child. It returns 0 when
    // lockf is refused.
    EXPECT_EQ(InChild([] {
                int fd = ::open("BOOK.ORK", O_RDWR);
                return ::lockf(fd, F_TLOCK, 0) == 0 ? 1 : 0;
              }),
              0);
  }
  // The other way round: a program holding a POSIX lock keeps ORBECK out.
  int ready[2];
  // "ready" tells the parent that the child has tried its lock; "done" keeps the child alive, and
  // the lock with it, until the parent closes its write end.
  int done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  pid_t holder = ::fork();
  // The child first closes its own copy of done[1]. With that open, its read would never see the
  // end of the pipe and waitpid below would hang.
  if (holder == 0) {
    ::close(done[1]);
    int fd = ::open("BOOK.ORK", O_RDWR);
    char byte = ::lockf(fd, F_TLOCK, 0) == 0 ? 'y' : 'n';
    (void)!::write(ready[1], &byte, 1);
    (void)!::read(done[0], &byte, 1);
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  EXPECT_EQ(byte, 'y');
  EXPECT_EQ(RecordFile::Open("BOOK.ORK").Lock(), LockResult::heldByOtherProgram);
  ::close(done[1]);
  ::waitpid(holder, nullptr, 0);
  for (int fd : {ready[0], ready[1], done[0]}) ::close(fd);
  // The holder has exited, and its lock went with it.
  EXPECT_EQ(RecordFile::Open("BOOK.ORK").Lock(), LockResult::locked);
}

struct Ids {
  uid_t uid;
  gid_t gid;
};
// Used as bare numbers, so no account has to exist for them.
constexpr Ids kNobody{65534, 65534};

Ids OwnerOf(const std::string& name) {
  struct stat info {};
  ::stat(name.c_str(), &info);
  return {info.st_uid, info.st_gid};
}

// Who holds the flock is told by the fcntl lock beside it: an ORBECK takes both, another
// program (the flock tool, a script) the flock alone.
TEST_F(RecordFileTest, AFlockAloneIsAnotherProgramsAndAFlockWithAnFcntlLockAnOrbecks) {
  WriteFile("BOOK.ORK", "book");
  {
    RecordFile orbeck = RecordFile::Open("BOOK.ORK");
    ASSERT_EQ(orbeck.Lock(), LockResult::locked);
    // A flock belongs to the open file, not to the process, so a second Open here is refused as
    // another ORBECK's would be.
    EXPECT_EQ(RecordFile::Open("BOOK.ORK").Lock(), LockResult::heldByOrbeck);
  }
  int fd = ::open("BOOK.ORK", O_RDWR);
  // Taken directly, without the fcntl lock that RecordFile adds; that missing lock is what changes
  // the answer below.
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(RecordFile::Open("BOOK.ORK").Lock(), LockResult::heldByOtherProgram);
  ::close(fd);
  EXPECT_EQ(RecordFile::Open("BOOK.ORK").Lock(), LockResult::locked);
}

TEST_F(RecordFileTest, ReplacementKeepsTheTargetsOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  WriteFile("BOOK.ORK", "old");
  ASSERT_EQ(::chown("BOOK.ORK", kNobody.uid, kNobody.gid), 0);
  ::chmod("BOOK.ORK", 0660);
  ReplacementFile replacement("BOOK.ORK");
  replacement.Write("new");
  replacement.Commit();
  EXPECT_EQ(ReadFile("BOOK.ORK"), "new");
  // A file root creates belongs to root, so this id appears only if the owner was carried over to
  // the replacement.
  EXPECT_EQ(OwnerOf("BOOK.ORK").uid, kNobody.uid);
  EXPECT_EQ(OwnerOf("BOOK.ORK").gid, kNobody.gid);
  EXPECT_EQ(fs::status("BOOK.ORK").permissions() & fs::perms::mask,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::group_write);
}

TEST_F(RecordFileTest, ReplacementThatCannotKeepTheOwnerIsRefusedAndLeavesNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "a file of another user needs root to set up";
  WriteFile("BOOK.ORK", "old");
  ::chmod("BOOK.ORK", 0666);
  ::chmod(".", 0777);
  // Modes 0666 and 0777 let the other user write the book and create files beside it, so only the
  // rule about the owner can refuse. A child is needed because giving up root cannot be undone.
  int status = InChild([] {
    // The group goes first: once the user id is no longer root's, setgid would be denied.
    if (::setgid(kNobody.gid) != 0 || ::setuid(kNobody.uid) != 0) return 3;
    try {
      // The refusal comes from the constructor, before any contents are written.
      ReplacementFile replacement("BOOK.ORK");
    } catch (const PlatformFailure& failure) {
      return std::string(failure.what()) == "Cannot keep owner/group of BOOK.ORK" ? 0 : 1;
    }
    return 2;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadFile("BOOK.ORK"), "old");
  EXPECT_EQ(OwnerOf("BOOK.ORK").uid, 0u);
  // The hidden file had been no use to anyone, and none is left behind.
  EXPECT_EQ(Listing(), "BOOK.ORK ");
}

}  // namespace
}  // namespace orbeck
