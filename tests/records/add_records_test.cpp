/*
 * Runs the command that adds records from a queued key script, then checks the book file, the
 * program's counters and the screen. A form takes twelve fields, each ended by Enter, which stores
 * the value padded with blanks, or by Esc, which leaves the field as it was. The 256-byte record
 * is then written and the question about another one asked. A script therefore needs twelve field
 * endings per form and a final "n" with Enter, unless the book fills up or the test lets the keys
 * run out.
 */
#include "records/add_records.h"

#include <gtest/gtest.h>

#include <string>

#include "core/book_file.h"
#include "support/book_test.h"
#include "support/command_test.h"

namespace orbeck {
namespace {

using namespace command_test;

// One Esc for each field of a form.
const KeyScript kAllEsc = Repeat(kEsc, 12);
const KeyScript kStop = Typed("n") + kEnter;

class AddRecordsTest : public test::BookTest {
 protected:
  // The keys are queued first because AddRecords returns only when the command has ended.
  void Add(const KeyScript& keys) {
    AddKeys(platform_, keys);
    AddRecords(program_, platform_);
  }
  // Reads the file back from disk, so a record held only in memory would not count.
  std::vector<AddressRecord> Book() { return test::RecordsOf(ReadFile("WORK.ORK")); }

  test::PausePlatform platform_;
};

TEST_F(AddRecordsTest, FirstFormLeftWithEscWritesZeroBytes) {
  OpenBook({});
  Add(kAllEsc + kStop);
  // No field was entered, so the record stays all zero bytes, not blanks.
  EXPECT_EQ(ReadFile("WORK.ORK"), std::string(256, '\0'));
  EXPECT_EQ(program_.currentRecord, 1);
  EXPECT_EQ(program_.totalRecords, 1);
  EXPECT_EQ(platform_.keysLeft(), 0u);
}

TEST_F(AddRecordsTest, EnteredFieldsAreBlankPaddedWithLeadingBlanksKept) {
  OpenBook({test::PersonRecord("Old", "One")});
  // category: Enter on the empty field; first name with a leading blank; zip of five digits.
  Add(KeyScript{kEnter} + Typed(" Ann") + kEnter + Repeat(kEsc, 5) + Typed("12345") + kEnter +
      Repeat(kEsc, 4) + kStop);
  std::vector<AddressRecord> book = Book();
  ASSERT_EQ(book.size(), 2u);
  const AddressRecord& added = book[1];
  // Enter on an empty field stores 30 blanks, while the last name below, left with Esc, keeps its
  // zero bytes.
  EXPECT_EQ(added.Raw(Field::category), std::string(30, ' '));
  EXPECT_EQ(added.Raw(Field::firstName), " Ann" + std::string(26, ' '));
  EXPECT_EQ(added.Raw(Field::zipCode), "12345    ");
  EXPECT_EQ(added.Raw(Field::lastName), std::string(30, '\0'));
  EXPECT_EQ(added.Raw(Field::deleteMark), std::string(3, '\0'));
  EXPECT_EQ(program_.currentRecord, 2);
  EXPECT_EQ(program_.totalRecords, 2);
}

TEST_F(AddRecordsTest, LaterFormsCarryTheValuesOfFieldsLeftWithEsc) {
  OpenBook({});
  // One Esc, two names and nine Escs make up the twelve fields: category, first name, last name
  // and the rest.
  const KeyScript firstForm = KeyScript{kEsc} + Typed("Ann") + kEnter + Typed("Lee") + kEnter +
                              Repeat(kEsc, 9);
  const KeyScript secondForm = KeyScript{kEsc} + Typed("Bob") + kEnter + Repeat(kEsc, 10);
  Add(firstForm + Typed("y") + kEnter + secondForm + kStop);
  std::vector<AddressRecord> book = Book();
  ASSERT_EQ(book.size(), 2u);
  EXPECT_EQ(book[1].Trimmed(Field::firstName), "Bob");
  // Left with Esc in the second form, so "Lee" comes from the first.
  EXPECT_EQ(book[1].Trimmed(Field::lastName), "Lee");
  // Never entered in either form: carrying a field over does not turn its zero bytes into blanks.
  EXPECT_EQ(book[1].Raw(Field::category), std::string(30, '\0'));
}

TEST_F(AddRecordsTest, OnlyAnAnswerOfNEndsTheCommand) {
  const struct {
    const char* name;
    KeyScript answer;
    bool ends;
  } kCases[] = {
      {"n Enter", Typed("n") + kEnter, true},
      {"N Enter", Typed("N") + kEnter, true},
      {"N Esc", Typed("N") + kEsc, false},
      {"Enter", KeyScript{kEnter}, false},
      {"x Enter", Typed("x") + kEnter, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own platform and program, since a case that ends early leaves keys unread
    // that the next one would otherwise take.
    HeadlessPlatform platform;
    Program program;
    WriteFile("CASE.ORK", "");
    program.bookFileName = "CASE.ORK";
    program.book.Open("CASE.ORK");
    // If the answer ends the command, the second form's keys are not used and one record of 256
    // bytes is written; otherwise a second form makes it 512.
    AddKeys(platform, kAllEsc + c.answer + kAllEsc + kStop);
    AddRecords(program, platform);
    EXPECT_EQ(program.totalRecords, c.ends ? 1 : 2);
    EXPECT_EQ(ReadFile("CASE.ORK").size(), c.ends ? 256u : 512u);
  }
}

TEST_F(AddRecordsTest, FormShowsEnteredValuesAndCountersBeforeTheQuestion) {
  OpenBook({test::PersonRecord("Old", "One")});
  // The new value has to blank these out over its full width of 30.
  for (int col = 43; col <= 72; ++col) {  // what a longer value left on the middle-initial row
    platform_.console().buffer().at(6, col).ch = 'X';
  }
  AddKeys(platform_, Repeat(kEsc, 3) + Typed("Q") + kEnter + Repeat(kEsc, 3) + Typed("12345") +
                      kEnter + Typed("123456") + kEnter + Repeat(kEsc, 3));
  // The script holds no answer, so it runs out at the question and the screen can be read as it
  // stood then.
  test::RunUntilScriptEnds([&] { AddRecords(program_, platform_); });

  const VideoBuffer& screen = platform_.console().buffer();
  EXPECT_EQ(screen.Text(6, 43, 30), "Q" + std::string(29, ' '));
  EXPECT_EQ(screen.at(6, 72).attr, 0x0F);
  // Missing digits show as blanks after the dash: five of the nine zip digits here, and six of the
  // ten phone digits below.
  EXPECT_EQ(screen.Text(10, 43, 30), "12345-    " + std::string(20, ' '));
  EXPECT_EQ(screen.Text(12, 43, 13), "(123)456-    ");
  EXPECT_EQ(screen.at(10, 43).attr, 0x0F);
  EXPECT_EQ(screen.Text(18, 42, 22), "Enter another? (Y/N) :");
  EXPECT_EQ(screen.at(18, 42).attr, 14);
  // Both counters already include the new record: one was in the book and one was added.
  EXPECT_EQ(screen.Text(20, 48, 3), " 2 ");
  EXPECT_EQ(screen.Text(21, 48, 3), " 2 ");
  EXPECT_EQ(screen.at(21, 48).attr, 0x70);
  // The record is on disk before the question is answered.
  EXPECT_EQ(Book().size(), 2u);
}

TEST_F(AddRecordsTest, AFullBookIsRefusedWithAMessageAndNothingWritten) {
  // Leaves room for exactly one more record.
  OpenBook(std::vector<AddressRecord>(kMaxRecords - 1));
  AddKeys(platform_, kAllEsc + Typed("y") + kEnter);  // the last record fits; the next form does not
  AddRecords(program_, platform_);
  EXPECT_EQ(program_.totalRecords, kMaxRecords);
  EXPECT_EQ(program_.currentRecord, kMaxRecords);
  EXPECT_EQ(ReadFile("WORK.ORK").size(), static_cast<std::size_t>(kMaxRecords) * 256);
  EXPECT_EQ(platform_.pauses, std::vector<int>{2});
  EXPECT_EQ(platform_.atPause.Text(10, 40, 24), "The address book is full");
  // The refusal ends the command by itself: no "n" was queued, and the "y" was the last key read.
  EXPECT_EQ(platform_.keysLeft(), 0u);
}

}  // namespace
}  // namespace orbeck
