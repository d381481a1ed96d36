/*
 * Runs EditCurrentRecord on a book file with scripted keys, then checks the bytes written or the
 * screen left behind. A script has to end twelve fields in form order, with Esc or Enter, before
 * the save question reads its answer; the category comes first and the first name second. Scripts
 * that go on to an answer show what reaches the file. Those that stop after the twelfth field
 * leave the command waiting at the question, where RunUntilScriptEnds lets the screen be read.
 */
#include "records/edit_record.h"

#include <gtest/gtest.h>

#include <string>

#include "support/book_test.h"
#include "support/command_test.h"

namespace orbeck {
namespace {

using namespace command_test;

class EditRecordTest : public test::BookTest {
 protected:
  HeadlessPlatform platform_;
};

TEST_F(EditRecordTest, OnlyAYAnswerSavesAndEscKeepsTheTypedChange) {
  const struct {
    const char* name;
    KeyScript answer;
    // A capital Y saves even when Esc ends the answer, while a small y needs Enter; Enter on its
    // own does not save.
    bool saves;
  } kCases[] = {
      {"y Enter", Typed("y") + kEnter, true},   {"Y Esc", Typed("Y") + kEsc, true},
      {"y Esc", Typed("y") + kEsc, false},      {"n Enter", Typed("n") + kEnter, false},
      {"N Enter", Typed("N") + kEnter, false},  {"Enter", KeyScript{kEnter}, false},
  };
  const AddressRecord original = test::PersonRecord("Ann", "Lee");
  AddressRecord changed = original;
  changed.Store(Field::firstName, "Bob");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The other record in front shows that the edit lands on record 2 and leaves record 1 as it
    // was.
    WriteFile("WORK.ORK", test::BookBytes({test::PersonRecord("Zed", "Zed"), original}));
    Program program;
    program.bookFileName = "WORK.ORK";
    program.book.Open("WORK.ORK");
    program.totalRecords = 2;
    program.currentRecord = 2;
    HeadlessPlatform platform;
    // Overtype the first name and leave it with Esc.
    AddKeys(platform, KeyScript{kEsc} + Typed("Bob") + kEsc + Repeat(kEsc, 10) + c.answer);
    EditCurrentRecord(program, platform);
    EXPECT_EQ(ReadFile("WORK.ORK"),
              test::BookBytes({test::PersonRecord("Zed", "Zed"), c.saves ? changed : original}));
    EXPECT_EQ(program.currentRecord, 2);
    EXPECT_EQ(program.totalRecords, 2);
  }
}

TEST_F(EditRecordTest, ZeroBytesAndTheDeletionMarkAreWrittenBackAsTheyWere) {
  AddressRecord record;  // as a first add form left with Esc writes it, then marked
  record.Store(Field::deleteMark, "***");
  record.Store(Field::lastName, "Lee");
  OpenBook({record});
  // Type Z into the zero-filled category, leave the rest; save.
  AddKeys(platform_, Typed("Z") + kEsc + Repeat(kEsc, 11) + Typed("Y") + kEnter);
  EditCurrentRecord(program_, platform_);
  AddressRecord expected = record;
  // Setting the one byte directly keeps the zero bytes after the Z in the expected record, so the
  // file must still hold them too.
  expected.bytes[InfoOf(Field::category).offset] = 'Z';
  EXPECT_EQ(test::RecordsOf(ReadFile("WORK.ORK")), std::vector<AddressRecord>{expected});
}

TEST_F(EditRecordTest, QuestionTakesTheColoursLastSet) {
  const struct {
    const char* name;
    KeyScript fields;
    // In the second case the eighth field, the zip code, ends with Enter. The white on black of
    // its redraw outlasts four more fields left with Esc, so the question appears in 0x0F.
    std::uint8_t attr;
  } kCases[] = {
      {"every field left with Esc", Repeat(kEsc, 12), 0x30},  // black on cyan of the labels
      {"a field ended with Enter", Repeat(kEsc, 7) + kEnter + Repeat(kEsc, 4), 0x0F},
  };
  AddressRecord record = test::PersonRecord("Ann", "Lee");
  record.Store(Field::zipCode, "12345");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    OpenBook({record});
    HeadlessPlatform platform;
    AddKeys(platform, c.fields);
    test::RunUntilScriptEnds([&] { EditCurrentRecord(program_, platform); });
    const VideoBuffer& screen = platform.console().buffer();
    EXPECT_EQ(screen.Text(18, 40, 26), "Save your changes? (Y/N) :");
    EXPECT_EQ(screen.at(18, 40).attr, c.attr);
    program_.book.Close();
  }
}

TEST_F(EditRecordTest, FieldEndedWithEnterIsRedrawnAtFullWidthInWhiteOnBlack) {
  AddressRecord record = test::PersonRecord("Ann", "Lee");
  record.Store(Field::phone1, "5551234567");
  OpenBook({record});
  // With X in columns 43 to 72, blanks found there later must come from the redraw, which has to
  // cover 30 columns and not just the 3 of the state.
  for (int col = 43; col <= 72; ++col) platform_.console().buffer().at(9, col).ch = 'X';
  // Enter on the state (width 3, blanked over 30) and on phone 1; Esc elsewhere.
  AddKeys(platform_, Repeat(kEsc, 6) + kEnter + kEsc + kEnter + Repeat(kEsc, 3));
  test::RunUntilScriptEnds([&] { EditCurrentRecord(program_, platform_); });
  const VideoBuffer& screen = platform_.console().buffer();
  EXPECT_EQ(screen.Text(9, 43, 30), std::string(30, ' '));
  EXPECT_EQ(screen.at(9, 72).attr, 0x0F);
  EXPECT_EQ(screen.Text(12, 43, 13), "(555)123-4567");
  EXPECT_EQ(screen.at(12, 43).attr, 0x0F);
  EXPECT_EQ(screen.at(4, 43).attr, 0x74) << "a field left with Esc keeps the editor's colours";
}

}  // namespace
}  // namespace orbeck
