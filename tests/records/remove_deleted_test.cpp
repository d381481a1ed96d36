/*
 * Runs RemoveDeletedRecords on small books in a temporary directory and checks the file, the
 * directory and the open Program afterwards. Records built with true as the second argument are
 * marked as deleted and must disappear, while the others keep their order. The book is replaced by
 * a new file, so the tests also check what the replacement must carry over: name, permissions,
 * symbolic link, lock and the program's open handle. When the rewrite fails, the old book has to
 * stay in use.
 */
#include "records/remove_deleted.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/program.h"
#include "platform/headless/headless_platform.h"
#include "support/book_test.h"
#include "support/book_builder.h"
#include "support/temp_dir.h"

namespace orbeck {
namespace {

namespace fs = std::filesystem;
using test::BookBytes;
using test::NamedRecord;

// Lists each entry of the current directory, so comparing the whole set also reveals a temporary
// file left behind. It does not descend into subdirectories.
std::set<std::string> Names() {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) names.insert(entry.path().filename());
  return names;
}

class RemoveDeleted : public test::InTempDir {
 protected:
  void Open(const std::string& fileName, const std::vector<AddressRecord>& records) {
    WriteFile(fileName, BookBytes(records));
    // The program asks for the upper-case name whatever fileName is, so a book written as
    // friends.ork has to be found despite its case.
    program.bookFileName = "FRIENDS.ORK";
    OpenBook(program);
  }

  test::PausePlatform platform;  // keeps the screen of a failure's pause
  Program program;
};

// A rewrite that cannot be written (here: a file-size limit, which holds for root too) is
// reported and the program goes on with the old book, whole and open, as after a sort.
TEST_F(RemoveDeleted, FailedRewriteIsReportedAndTheOldBookStaysOpen) {
  Open("FRIENDS.ORK", {NamedRecord("Ann"), NamedRecord("Bob", true)});
  const std::string before = ReadFile("FRIENDS.ORK");
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
  rlimit tight = limit;
  // Only the soft limit is lowered, so the process may raise it again afterwards without special
  // rights.
  tight.rlim_cur = 100;  // less than one record
  // By default SIGXFSZ ends the process; when it is ignored, the write fails with an error that
  // the command can report.
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
  EXPECT_NO_THROW(RemoveDeletedRecords(program, platform));
  // The texts are copied now and checked after the limit is restored, since the limit would also
  // apply to test output sent to a file.
  std::string heading = platform.atPause.Text(10, 40, 30);
  std::string reason = platform.atPause.Text(11, 40, 41);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(heading, "The records cannot be removed:");
  EXPECT_TRUE(reason.starts_with("File too large")) << reason;
  EXPECT_EQ(platform.pauses, std::vector<int>{2});
  EXPECT_EQ(ReadFile("FRIENDS.ORK"), before);
  EXPECT_EQ(program.totalRecords, 2);
  EXPECT_EQ(program.book.Read(2).Trimmed(Field::firstName), "Bob");
  EXPECT_EQ(Names(), (std::set<std::string>{"FRIENDS.ORK"}));
}

TEST_F(RemoveDeleted, StaleTemporaryFileNeverLeaksIntoTheBook) {
  // Six stale records are longer than the one record kept, so reusing this file without emptying
  // it would leave a visible tail.
  const std::string stale = BookBytes(std::vector<AddressRecord>(6, NamedRecord("Stale")));
  WriteFile("Z.@$@", stale);
  Open("FRIENDS.ORK", {NamedRecord("Keep"), NamedRecord("Drop", true)});
  RemoveDeletedRecords(program, platform);
  EXPECT_EQ(ReadFile("FRIENDS.ORK"), BookBytes({NamedRecord("Keep")}));
  EXPECT_EQ(program.totalRecords, 1);
  EXPECT_EQ(ReadFile("Z.@$@"), stale);
  EXPECT_EQ(Names(), (std::set<std::string>{"FRIENDS.ORK", "Z.@$@"}));
}

TEST_F(RemoveDeleted, UnmarkedBookIsRewrittenUnchangedUnderItsOwnName) {
  const std::vector<AddressRecord> records = {NamedRecord("A"), NamedRecord("B")};
  Open("friends.ork", records);  // a book copied from a DOS disk in lower case
  // Owner-only access differs from what a newly created file usually gets, so it shows that the
  // permissions were carried over.
  fs::permissions("friends.ork", fs::perms::owner_read | fs::perms::owner_write);
  RemoveDeletedRecords(program, platform);
  EXPECT_EQ(Names(), std::set<std::string>{"friends.ork"});
  EXPECT_EQ(ReadFile("friends.ork"), BookBytes(records));
  EXPECT_EQ(fs::status("friends.ork").permissions() & fs::perms::mask,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(program.currentRecord, 1);
}

TEST_F(RemoveDeleted, RewrittenBookStaysLockedAndInUse) {
  Open("FRIENDS.ORK", {NamedRecord("Drop", true), NamedRecord("Keep")});
  RemoveDeletedRecords(program, platform);
  BookFile other;
  EXPECT_THROW(other.Open("FRIENDS.ORK"), BookUnavailable);
  // The program goes on with the new file: a write lands in the book on disk.
  program.book.Write(2, NamedRecord("Added"));
  EXPECT_EQ(ReadFile("FRIENDS.ORK"), BookBytes({NamedRecord("Keep"), NamedRecord("Added")}));
}

TEST_F(RemoveDeleted, LinkedBookIsReplacedBehindItsLink) {
  fs::create_directory("books");
  WriteFile("books/FRIENDS.ORK", BookBytes({NamedRecord("Drop", true), NamedRecord("Keep")}));
  fs::create_symlink("books/FRIENDS.ORK", "FRIENDS.ORK");
  program.bookFileName = "FRIENDS.ORK";
  OpenBook(program);
  RemoveDeletedRecords(program, platform);
  // Renaming the new file over the link itself would turn FRIENDS.ORK into a regular file and
  // leave the old records in books.
  EXPECT_TRUE(fs::is_symlink("FRIENDS.ORK"));
  EXPECT_EQ(ReadFile("books/FRIENDS.ORK"), BookBytes({NamedRecord("Keep")}));
  EXPECT_EQ(Names(), (std::set<std::string>{"FRIENDS.ORK", "books"}));
}

}  // namespace
}  // namespace orbeck
