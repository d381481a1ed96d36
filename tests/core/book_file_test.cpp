#include "core/book_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/program.h"
#include "support/book_builder.h"
#include "support/failure_of.h"
#include "support/temp_dir.h"

namespace orbeck {
namespace {

using test::BookBytes;
using test::NamedRecord;

class Book : public test::InTempDir {};

TEST_F(Book, MissingBookIsCreatedEmpty) {
  Program program;
  program.bookFileName = "NEW.ORK";
  OpenBook(program);
  EXPECT_EQ(program.totalRecords, 0);
  EXPECT_EQ(program.currentRecord, 0);
  ASSERT_TRUE(std::filesystem::exists("NEW.ORK"));
  EXPECT_EQ(std::filesystem::file_size("NEW.ORK"), 0u);
}

TEST_F(Book, PartialTailIsNotCountedAndTheNextAppendOverwritesIt) {
  // Two records take 512 bytes and the tail 88, so 600 / 256 counts 2 whole records and leaves 88
  // bytes over.
  std::string bytes = BookBytes({NamedRecord("One"), NamedRecord("Two")}) + std::string(88, 'z');
  ASSERT_EQ(bytes.size(), 600u);
  WriteFile("B.ORK", bytes);
  Program program;
  program.bookFileName = "B.ORK";
  OpenBook(program);
  EXPECT_EQ(program.totalRecords, 2);
  EXPECT_EQ(program.currentRecord, 1);

  // Record 3 reads what is there of it, then zeros; record 4 is all zeros, with no failure.
  AddressRecord tail = program.book.Read(3);
  EXPECT_EQ(std::string(tail.bytes.data(), 88), std::string(88, 'z'));
  EXPECT_EQ(std::string(tail.bytes.data() + 88, 168), std::string(168, '\0'));
  EXPECT_EQ(program.book.Read(4), AddressRecord{});

  // Record 3 starts at byte 512, just where the tail starts, so a full 256-byte write covers all
  // 88 leftover bytes and the file ends at 768.
  program.book.Write(program.totalRecords + 1, NamedRecord("Three"));
  EXPECT_EQ(program.book.RecordCount(), 3);
  EXPECT_EQ(ReadFile("B.ORK"),
            BookBytes({NamedRecord("One"), NamedRecord("Two"), NamedRecord("Three")}));
}

TEST_F(Book, WalkReadsEveryRecordAcrossBlocksAndThePartialTailAsZeros) {
  // Two blocks and a bit, then a partial record that the count leaves out.
  const int count = 2 * kWalkBlockRecords + 3;
  std::vector<AddressRecord> records;
  for (int n = 1; n <= count; ++n) records.push_back(NamedRecord("N" + std::to_string(n)));
  WriteFile("B.ORK", BookBytes(records) + std::string(100, 'z'));
  BookFile book;
  book.Open("B.ORK");
  ASSERT_EQ(book.RecordCount(), count);

  std::vector<int> numbers;
  std::vector<AddressRecord> walked;
  // Comparing the whole vector catches a record skipped or repeated where one block ends and the
  // next begins; the numbers are checked by their count and both ends.
  WalkBook(book, count, [&](int number, const AddressRecord& record) {
    numbers.push_back(number);
    walked.push_back(record);
    return true;
  });
  EXPECT_EQ(walked, records);
  ASSERT_EQ(numbers.size(), records.size());
  EXPECT_EQ(numbers.front(), 1);
  EXPECT_EQ(numbers.back(), count);

  // A block reaching past the end: what the tail holds, then zeros.
  std::vector<AddressRecord> block(3);
  // The vector's size sets how many records are read: here the last whole one, the partial one and
  // one wholly past the end.
  book.ReadBlock(count, block);
  EXPECT_EQ(block[0], records.back());
  EXPECT_EQ(std::string(block[1].bytes.data(), 100), std::string(100, 'z'));
  EXPECT_EQ(std::string(block[1].bytes.data() + 100, 156), std::string(156, '\0'));
  EXPECT_EQ(block[2], AddressRecord{});
  EXPECT_EQ(test::FailureOf([&] { book.ReadBlock(0, block); }), "Bad record number");
}

TEST_F(Book, WalkStopsWhenTheVisitSaysSo) {
  WriteFile("B.ORK", BookBytes({NamedRecord("A"), NamedRecord("B"), NamedRecord("C")}));
  BookFile book;
  book.Open("B.ORK");
  int visits = 0;
  WalkBook(book, 3, [&](int number, const AddressRecord&) {
    ++visits;
    // Record 1 gives true and record 2 gives false, so the visit that asks to stop is itself
    // counted and record 3 is not visited.
    return number < 2;
  });
  EXPECT_EQ(visits, 2);
}

TEST_F(Book, RecordNumbersBelowOneAreBadRecordNumbers) {
  BookFile book;
  book.Open("B.ORK");
  for (int number : {0, -1}) {
    SCOPED_TRACE(number);
    EXPECT_EQ(test::FailureOf([&] { book.Read(number); }), "Bad record number");
    EXPECT_EQ(test::FailureOf([&] { book.Write(number, NamedRecord("X")); }), "Bad record number");
  }
  // Opening created the file, and the refused writes must not have made it grow.
  EXPECT_EQ(std::filesystem::file_size("B.ORK"), 0u);
}

TEST_F(Book, SecondOpenOfALockedBookIsRefusedUntilTheFirstCloses) {
  const std::string bytes = BookBytes({NamedRecord("Kept")});
  WriteFile("FRIENDS.ORK", bytes);
  BookFile first;
  first.Open("FRIENDS.ORK");
  BookFile second;
  EXPECT_THROW(second.Open("FRIENDS.ORK"), BookUnavailable);
  EXPECT_THROW(second.Open("friends.ork"), BookUnavailable);  // the same file by another case
  // The refused open leaves this object closed, so it can open the same book once the lock is
  // gone.
  EXPECT_FALSE(second.isOpen());
  EXPECT_EQ(ReadFile("FRIENDS.ORK"), bytes);

  first.Close();
  second.Open("FRIENDS.ORK");
  EXPECT_EQ(second.RecordCount(), 1);
}

TEST_F(Book, OpensAtMost32767RecordsAndLeavesALargerBookUntouched) {
  namespace fs = std::filesystem;
  WriteFile("FULL.ORK", "");
  // Resizing fills the file with zeros, which count as records like any others: 32767 * 256 =
  // 8388352 bytes.
  fs::resize_file("FULL.ORK", 32767u * 256);
  Program program;
  program.bookFileName = "FULL.ORK";
  OpenBook(program);
  EXPECT_EQ(program.totalRecords, 32767);

  const std::uintmax_t hugeSize = 32768u * 256 + 100;
  WriteFile("HUGE.ORK", "");
  fs::resize_file("HUGE.ORK", hugeSize);
  // Taken after the resize, so an equal time later shows that the refused open wrote nothing.
  const auto written = fs::last_write_time("HUGE.ORK");
  BookFile book;
  const std::string refusal = test::FailureOf<BookUnavailable>([&] { book.Open("HUGE.ORK"); });
  EXPECT_NE(refusal.find("32767"), std::string::npos) << refusal;
  EXPECT_FALSE(book.isOpen());
  EXPECT_EQ(fs::file_size("HUGE.ORK"), hugeSize);
  EXPECT_EQ(fs::last_write_time("HUGE.ORK"), written);
}

// Another program truncates the book and it grows back to its length before the appender's
// write, as when a truncation lands between the check before the write and the write itself:
// the length is as expected, but the records before the new ones are zero bytes. The check
// after the write says so.
TEST_F(Book, AppendOverRecordsZeroedBeforeTheWriteIsReportedAsDamage) {
  namespace fs = std::filesystem;
  WriteFile("B.ORK", BookBytes({NamedRecord("One"), NamedRecord("Two")}));
  BookFile book;
  book.Open("B.ORK");
  BookAppender appender(book, 3);
  appender.Append(NamedRecord("Three"));
  fs::resize_file("B.ORK", 0);
  fs::resize_file("B.ORK", 2 * 256);
  const std::string said = test::FailureOf<BookDamaged>([&] { appender.Flush(); });
  EXPECT_EQ(said, "B.ORK was changed by another program while records were written");
}

}  // namespace
}  // namespace orbeck
