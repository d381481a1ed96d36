/*
 * Runs the ASCII export and import commands against a real book file in the current directory and
 * a headless platform. Each test queues the keys of the file name first, because the command reads
 * them while it runs, and then checks the written bytes, the book, the program's counters or the
 * screen. A message is wiped again before the command returns, so NoticePlatform copies it from
 * the screen buffer during the pause. The round-trip tests import the exported file into the same
 * book, so the copies stand behind the originals.
 */
#include "output/exchange_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/book_file.h"
#include "core/main_screen.h"
#include "core/program.h"
#include "exchange/asc_format.h"
#include "platform/headless/headless_platform.h"
#include "platform/key_codes.h"
#include "support/book_builder.h"
#include "support/book_test.h"
#include "support/high_byte_books.h"
#include "support/headless.h"
#include "support/temp_dir.h"

namespace orbeck {
namespace {

// Keeps what row 10 of the work area showed at each pause: the notices of the commands.
class NoticePlatform : public HeadlessPlatform {
 public:
  // The buffer is read before the base class pauses, while the message still stands. Both lists
  // grow by one at each pause, so equal indexes belong to the same message until one list is
  // cleared alone.
  void Pause(int seconds) override {
    notices.push_back(TrimTrailingBlanks(console().buffer().Text(10, 40, 41)));
    reasons.push_back(test::NoticeLines(console().buffer(), kNotice));
    HeadlessPlatform::Pause(seconds);
  }
  std::vector<std::string> notices;
  std::vector<std::string> reasons;  // the rows below, where a failure's reason stands
};

// A person at work in Miami, with the home phone given.
AddressRecord AtWorkInMiami(const std::string& first, const std::string& last,
                            const std::string& phone) {
  return test::FilledPerson(first, last,
                            {{Field::category, "Work"},
                             {Field::city, "Miami"},
                             {Field::state, "FL"},
                             {Field::zipCode, "331011234"},
                             {Field::phone1, phone},
                             {Field::comment2, "x"}});
}

// An empty book TEST.ORK exported with all fields.
class AsciiExchangeTest : public test::BookTest {
 protected:
  void SetUp() override {
    BookTest::SetUp();
    program_.config.exportAllFields = "YES";
    OpenBook("TEST.ORK", {}, "TEST.ORK");
  }

  void Export(std::string_view keys) {
    platform_.AddKeys(keys);
    ExportAscii(program_, platform_);
  }
  void Import(std::string_view keys) {
    platform_.AddKeys(keys);
    ImportAscii(program_, platform_);
  }

  std::vector<std::string> DirectoryEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no defined order, so the names are sorted before they are compared
    // with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Joins rows 2 to 18, 50 columns each from column 31, without separators, so a cleared area
  // equals 17 * 50 = 850 blanks.
  std::string WorkArea() {
    std::string text;
    for (int row = 2; row <= 18; ++row) text += platform_.console().buffer().Text(row, 31, 50);
    return text;
  }

  NoticePlatform platform_;
  // A reference to the platform's own list, so it shows later pauses without being refreshed.
  const std::vector<std::string>& reasons = platform_.reasons;
};

TEST_F(AsciiExchangeTest, ExportWritesOneQuotedLinePerRecord) {
  Append(AtWorkInMiami("Ann", "Lee", "3055551234"));
  // A delete mark neither keeps a record out of the export nor appears in it: Bob's line has the
  // same twelve values as Ann's.
  AddressRecord marked = AtWorkInMiami("Bob", "Day", "");
  marked.Store(Field::deleteMark, "***");
  Append(marked);
  Append(AddressRecord{});  // never filled: zero bytes
  WriteFile("BOOK.ASC", "old contents");

  Export("book\r");

  EXPECT_EQ(program_.asciiFileName, "BOOK.ASC");
  EXPECT_EQ(ReadFile("BOOK.ASC"),
            "\"Work\",\"Ann\",\"Lee\",\"\",\"\",\"Miami\",\"FL\",\"331011234\",\"(305)555-1234\","
            "\"(   )   -    \",\"\",\"x\"\r\n"
            "\"Work\",\"Bob\",\"Day\",\"\",\"\",\"Miami\",\"FL\",\"331011234\",\"(   )   -    \","
            "\"(   )   -    \",\"\",\"x\"\r\n"
            "\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"(   )   -    \",\"(   )   -    \",\"\",\"\"\r\n");
  EXPECT_EQ(DirectoryEntries(), (std::vector<std::string>{"BOOK.ASC", "TEST.ORK"}))
      << "no temporary file is left";
  // The counter ends on the number of the last record, with a blank on either side; column 49 is
  // the digit itself.
  EXPECT_EQ(platform_.console().buffer().Text(20, 48, 3), " 3 ");
  EXPECT_EQ(platform_.console().buffer().at(20, 49).attr, 0x70);
  EXPECT_EQ(WorkArea(), std::string(17 * 50, ' '));
  EXPECT_EQ(program_.totalRecords, 3) << "the export changes nothing in the book";
}

// The short form leaves out the category and both comments, 12 - 3 = 9 values. Blanks around the
// setting and its letter case do not matter, so " no " counts as NO.
TEST_F(AsciiExchangeTest, ExportWithNoWritesNineFields) {
  program_.config.exportAllFields = " no ";
  Append(AtWorkInMiami("Ann", "Lee", "3055551234"));
  Export("nine\r");
  EXPECT_EQ(ReadFile("NINE.ASC"),
            "\"Ann\",\"Lee\",\"\",\"\",\"Miami\",\"FL\",\"331011234\",\"(305)555-1234\","
            "\"(   )   -    \"\r\n");
}

// With no records to write, the file is still replaced: the old contents must go, leaving zero
// bytes.
TEST_F(AsciiExchangeTest, ExportOfAnEmptyBookLeavesAnEmptyFile) {
  WriteFile("EMPTY.ASC", "old contents");
  Export("empty\r");
  EXPECT_EQ(ReadFile("EMPTY.ASC"), "");
}

TEST_F(AsciiExchangeTest, RefusedExportLeavesTheOldFileAlone) {
  struct Case {
    const char* name;
    const char* setting;
    std::vector<int> keys;
    // The name remembered after the refusal. Esc keeps the earlier PREV.ASC, while a bad setting
    // still leaves the name just typed, OLD.ASC.
    std::string asciiFileName;
    std::vector<std::string> notices;
  } cases[] = {
      {"Esc at the name", "YES", {'o', 'l', 'd', key::kEsc}, "PREV.ASC", {}},
      {"setting neither YES nor NO",
       "MAYBE",
       {'o', 'l', 'd', key::kEnter},
       "OLD.ASC",
       {"ORBECK.CFG export setting not YES or NO"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Append(AtWorkInMiami("Ann", "Lee", "3055551234"));
    WriteFile("OLD.ASC", "old contents");
    program_.config.exportAllFields = c.setting;
    program_.asciiFileName = "PREV.ASC";
    // The cases share one platform, so notices of an earlier case would otherwise be counted
    // again.
    platform_.notices.clear();
    test::AddKeys(platform_, c.keys);
    ExportAscii(program_, platform_);
    EXPECT_EQ(ReadFile("OLD.ASC"), "old contents");
    EXPECT_EQ(program_.asciiFileName, c.asciiFileName);
    EXPECT_EQ(platform_.notices, c.notices);
    // The exact list also proves that a refused export leaves no temporary file behind.
    EXPECT_EQ(DirectoryEntries(), (std::vector<std::string>{"OLD.ASC", "TEST.ORK"}));
    EXPECT_EQ(WorkArea(), std::string(17 * 50, ' '));
  }
}

// A record as it comes back from an export and import: zero bytes as blanks, unmarked.
AddressRecord AsReimported(const AddressRecord& original, AscFieldSet form) {
  AddressRecord expected;
  for (const FieldInfo& info : kFields) {
    std::string shown(original.Raw(info.field));
    std::replace(shown.begin(), shown.end(), '\0', ' ');
    // A field the form does not carry comes back blank. That covers the delete mark in both forms,
    // and the category and comments under NO.
    expected.Store(info.field, Carries(form, info.field) ? std::string_view(shown) : "");
  }
  return expected;
}

// Each record strains the format in its own way: plain values, zero bytes, quotes and commas,
// fields filled to the last byte, and blanks. The order matters, because the Python test keeps
// just the first three.
std::vector<AddressRecord> AwkwardRecords() {
  std::vector<AddressRecord> records;
  records.push_back(AtWorkInMiami("Ann", "Lee", "3055551234"));

  AddressRecord zeros;  // never filled, but for a name and a phone typed halfway
  // Writing the byte directly leaves the rest of the field as zero bytes, which a value set
  // through Store would not show.
  zeros.bytes[InfoOf(Field::firstName).offset] = 'Z';
  zeros.bytes[InfoOf(Field::phone1).offset] = '3';
  records.push_back(zeros);

  // The phone has ten characters including its blanks, and they are placed by position: "212", "
  // 55" and "5 12" are shown as (212) 55-5 12.
  AddressRecord punctuation = AtWorkInMiami("  leading", "O\"Neil, \"\"Jr.\"", "212 555 12");
  punctuation.Store(Field::address, "1, 2, 3 \"Main\" St.,");
  punctuation.Store(Field::comment1, ",");
  punctuation.Store(Field::comment2, "\"");
  punctuation.Store(Field::deleteMark, "***");
  records.push_back(punctuation);

  AddressRecord full;
  for (const FieldInfo& info : kFields) {
    std::string value;
    // The letters run on from the field's offset, so neighbouring fields differ and a value that
    // lands in the wrong place is noticed. A field at offset 3 would start with D, and one at
    // offset 26 with A again.
    for (int i = 0; i < info.width; ++i) value += static_cast<char>('A' + (i + info.offset) % 26);
    full.Store(info.field, value);
  }
  full.Store(Field::middleInitial, "M");
  full.bytes[InfoOf(Field::city).offset + 5] = static_cast<char>(0x82);  // code page 437 e-acute
  records.push_back(full);

  // Empty names, a phone of ten blanks and a zip code of five digits instead of nine must come
  // back without being closed up or shifted.
  AddressRecord blanks = AtWorkInMiami("", "", "          ");
  blanks.Store(Field::zipCode, "12345");
  blanks.Store(Field::state, " ");
  records.push_back(blanks);
  return records;
}

// A file of the command's own that cannot be used ends that command alone: the program goes on
// (the command returns), says which file and why, and touches neither the file nor the book.
TEST_F(AsciiExchangeTest, UnusableExchangeFileIsReportedAndTheProgramGoesOn) {
  Append(AtWorkInMiami("Ann", "Lee", "3055551234"));
  std::filesystem::create_directory("DIR.ASC");
  // Opening a FIFO normally waits for the other end, so a command that opened it before looking at
  // its type would hang here instead of failing.
  ASSERT_EQ(::mkfifo("PIPE.ASC", 0600), 0);
  // The link's target lies in a directory that does not exist, so the file could not be created
  // through the link either.
  ASSERT_EQ(::symlink("nodir/x", "GONE.ASC"), 0);
  struct Case {
    bool isExport;
    const char* keys;
    const char* heading;
    const char* reason;
  };
  const Case cases[] = {
      {true, "dir\r", "The file cannot be written:",
       "Path/File access error: DIR.ASC (a directory)"},
      {true, "pipe\r", "The file cannot be written:", "Path/File access error: PIPE.ASC (a FIFO)"},
      {true, "gone\r", "The file cannot be written:",
       "File not found: GONE.ASC (a link to nodir/x, which does not exist)"},
      {false, "dir\r", "The file cannot be read:", "Path/File access error: DIR.ASC (a directory)"},
      {false, "pipe\r", "The file cannot be read:", "Path/File access error: PIPE.ASC (a FIFO)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.isExport ? "export " : "import ") + c.keys);
    platform_.notices.clear();
    if (c.isExport) {
      Export(c.keys);
    } else {
      Import(c.keys);
    }
    // This must stop the test on failure, because the next line reads the first notice.
    ASSERT_EQ(platform_.notices.size(), 1u);
    EXPECT_EQ(platform_.notices[0], c.heading);
    // The loop clears notices but not reasons, so the reason for this case is the last one, not
    // the first.
    EXPECT_EQ(reasons.back(), c.reason);
    EXPECT_EQ(WorkArea(), std::string(17 * 50, ' '));
    EXPECT_EQ(program_.totalRecords, 1);
    EXPECT_EQ(program_.book.RecordCount(), 1);
  }
  EXPECT_TRUE(std::filesystem::is_directory("DIR.ASC"));
  EXPECT_TRUE(std::filesystem::is_fifo("PIPE.ASC"));
  // is_symlink looks at the link itself, so it shows that the export did not replace the link with
  // a plain file.
  EXPECT_TRUE(std::filesystem::is_symlink("GONE.ASC"));
}

TEST_F(AsciiExchangeTest, ExportThenImportGivesBackEveryField) {
  for (const char* setting : {"YES", "NO"}) {
    SCOPED_TRACE(setting);
    AscFieldSet form = *AscFieldSetOf(setting);
    program_.config.exportAllFields = setting;
    // Each setting starts from a new, empty book. The file is closed before it is removed, and the
    // program's own record count is reset by hand to agree with the reopened book.
    program_.book.Close();
    std::filesystem::remove("TEST.ORK");
    program_.book.Open("TEST.ORK");
    program_.totalRecords = 0;
    std::vector<AddressRecord> records = AwkwardRecords();
    for (const AddressRecord& record : records) Append(record);

    Export("round\r");
    Import("round\r");

    const int count = static_cast<int>(records.size());
    ASSERT_EQ(program_.totalRecords, 2 * count);
    ASSERT_EQ(program_.book.RecordCount(), 2 * count);
    for (int i = 0; i < count; ++i) {
      // The originals are compared whole, since neither command may alter records already in the
      // book, not even their zero bytes or delete marks.
      EXPECT_EQ(Record(i + 1), records[i]) << "record " << i + 1 << " was changed";
      // Records are numbered from 1 and imports are appended, so with five originals the copy of
      // record 1 is record 6.
      AddressRecord back = Record(count + i + 1);
      AddressRecord expected = AsReimported(records[i], form);
      // Comparing field by field lets a failure name the field that went wrong.
      for (const FieldInfo& info : kFields) {
        EXPECT_EQ(back.Raw(info.field), expected.Raw(info.field))
            << "record " << i + 1 << ", field " << info.name;
      }
    }
    EXPECT_EQ(program_.currentRecord, 1);
    EXPECT_TRUE(platform_.notices.empty());
  }
}

TEST_F(AsciiExchangeTest, PythonCsvReadsTheSameValues) {
  if (std::system("python3 -c 'import csv' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  std::vector<AddressRecord> records = AwkwardRecords();
  // The two records cut off are the one with full fields and a byte above 127, and the one made of
  // blanks.
  records.resize(3);  // plain, never filled, quotes and commas
  for (const AddressRecord& record : records) Append(record);
  Export("csv\r");

  // Python prints each value followed by a zero byte and each row followed by byte 1.
  FILE* pipe = ::popen(
      "python3 -c \"import csv,sys\n"
      "with open('CSV.ASC', newline='', encoding='latin-1') as f:\n"
      "  for row in csv.reader(f):\n"
      "    for v in row: sys.stdout.buffer.write(v.encode('latin-1') + b'\\0')\n"
      "    sys.stdout.buffer.write(b'\\1')\"",
      "r");
  ASSERT_NE(pipe, nullptr);
  std::string fromPython;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) fromPython.append(chunk, n);
  // The pipe is read to its end before pclose waits for Python. A nonzero status means the script
  // failed, so its output is not worth comparing.
  ASSERT_EQ(::pclose(pipe), 0);

  // The values a reader of the format must find: the text the screen shows for each field.
  const std::vector<std::vector<std::string>> rows = {
      {"Work", "Ann", "Lee", "", "", "Miami", "FL", "331011234", "(305)555-1234",
       "(   )   -    ", "", "x"},
      {"", "Z", "", "", "", "", "", "", "(3  )   -    ", "(   )   -    ", "", ""},
      {"Work", "  leading", "O\"Neil, \"\"Jr.\"", "", "1, 2, 3 \"Main\" St.,", "Miami", "FL",
       "331011234", "(212) 55-5 12", "(   )   -    ", ",", "\""},
  };
  std::string expected;
  for (const auto& row : rows) {
    // The zero byte is added as a char; the string literal "\0" would add nothing, because it ends
    // at once.
    for (const std::string& value : row) expected += value + '\0';
    expected += '\1';
  }
  EXPECT_EQ(fromPython, expected);
}

// One complete record in the twelve-field form, without a line end, so that each test can add the
// ending it wants. The second phone is the empty mask.
constexpr const char* kLine =
    "\"Work\",\"Ann\",\"Lee\",\"Q\",\"1 Main\",\"Miami\",\"FL\",\"33101\",\"(305)555-1234\","
    "\"(   )   -    \",\"c1\",\"c2\"";

// The .ASC of a book whose bytes above 127 are line, block and shading characters, and the
// pairs of them that spell UTF-8 by chance (╚╝ ├┤ █▒ ▄░ ├⌐), comes back byte for byte.
TEST_F(AsciiExchangeTest, RandomBooksOfBoxCharactersComeBackByteForByte) {
  for (unsigned seed = 1; seed <= 16; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    program_.book.Close();
    std::filesystem::remove("TEST.ORK");
    program_.book.Open("TEST.ORK");
    program_.totalRecords = 0;
    const std::vector<AddressRecord> records = test::RandomHighByteBook(seed, 6);
    for (const AddressRecord& record : records) Append(record);

    Export("round\r");
    Import("round\r");

    const int count = static_cast<int>(records.size());
    ASSERT_EQ(program_.book.RecordCount(), 2 * count);
    // The copy is compared with the original itself, not with the blank-filled version
    // AsReimported makes, so each record must survive unchanged.
    for (int i = 0; i < count; ++i) EXPECT_EQ(Record(count + i + 1), records[i]) << i + 1;
    EXPECT_TRUE(platform_.notices.empty());
  }
}

// Every case starts from an empty book, and the counts and notices show how the reader splits the
// contents. With a quote left open, the complete first record is kept and just the unfinished one
// is dropped.
TEST_F(AsciiExchangeTest, ImportAppendsEveryCompleteRecord) {
  const std::string line = kLine;
  struct Case {
    const char* name;
    std::string contents;
    int appended;
    std::vector<std::string> notices;
  } cases[] = {
      {"two lines", line + "\r\n" + line + "\r\n", 2, {}},
      {"no line end after the last field", line + "\r\n" + line, 2, {}},
      {"Ctrl-Z at the end", line + "\r\n\x1a", 1, {}},
      {"LF line ends, as written on Linux", line + "\n" + line + "\n", 2, {}},
      {"empty file", "", 0, {}},
      // Each line is one record: blank lines are skipped, a short line leaves its missing
      // fields blank, a long one's extra items are ignored and reported.
      {"extra empty line", line + "\r\n\r\n", 1, {}},
      {"blanks after the last record", line + "\r\n  ", 1, {}},
      {"a short line", line + "\r\n\"Work\",\"Bob\",\"Day\"\r\n" + line + "\r\n", 3, {}},
      {"a long line", line + ",\"extra\"\r\n" + line + "\r\n", 2,
       {"Extra items on a line were ignored"}},
      // What the import did not store as it stands is told in its closing notice.
      {"a phone with an extension",
       line + "\r\n\"Work\",\"Bo\",\"Day\",,,,,,\"305-555-0147 x102\"\r\n", 2,
       {"Not every value stored as it stands:"}},
      {"unquoted fields, LF line ends",
       "Work,Ann,Lee,Q,1 Main,Miami,FL,33101,(305)555-1234,,c1,c2\nWork,Bo,Day,,,,,,,,,x\n", 2,
       {}},
      {"CR line ends", line + "\r" + line + "\r", 2, {}},
      {"a quote left open", line + "\r\n\"Work\",\"Bob\r\n", 1,
       {"File ends inside quotes: not imported"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    program_.book.Close();
    std::filesystem::remove("TEST.ORK");
    program_.book.Open("TEST.ORK");
    program_.totalRecords = 0;
    // Starting from 0 shows both outcomes: an import that appends moves to record 1, and one that
    // appends nothing leaves 0.
    program_.currentRecord = 0;
    platform_.notices.clear();
    WriteFile("in.asc", c.contents);  // found under its lower-case name

    Import("in\r");

    EXPECT_EQ(program_.totalRecords, c.appended);
    EXPECT_EQ(program_.book.RecordCount(), c.appended);
    EXPECT_EQ(program_.currentRecord, c.appended > 0 ? 1 : 0);
    EXPECT_EQ(platform_.notices, c.notices);
    EXPECT_EQ(WorkArea(), std::string(17 * 50, ' '));
    // The first record has the same values in all these cases. The mask is removed on import, so
    // (305)555-1234 is stored as 3055551234, and an empty mask or an empty item becomes ten
    // blanks.
    if (c.appended > 0) {
      AddressRecord first = Record(1);
      EXPECT_EQ(first.Raw(Field::deleteMark), "   ");
      EXPECT_EQ(first.Trimmed(Field::category), "Work");
      EXPECT_EQ(first.Raw(Field::phone1), "3055551234");
      EXPECT_EQ(first.Raw(Field::phone2), "          ");
      EXPECT_EQ(first.Trimmed(Field::comment2), "c2");
    }
  }
}

TEST_F(AsciiExchangeTest, TheClosingNoticeTellsEachKindOfValueNotStoredAsItStands) {
  // Five empty items follow the last name, so the long number is the ninth value, phone 1, and the
  // one with an extension is phone 2. The line ends there, leaving both comment fields free.
  WriteFile("in.asc", "\"Work\",\"Bo\",\"Day\",,,,,,\"+49 170 1234567\",\"305-555-0147 x9\"\r\n");
  Import("in\r");
  EXPECT_EQ(platform_.notices, (std::vector<std::string>{"Not every value stored as it stands:",
                                                         "Not every value stored as it stands:"}));
  // Both notices have the same heading, so just the reasons tell the two kinds apart.
  ASSERT_EQ(reasons.size(), 2u);
  EXPECT_EQ(reasons[0],
            "line 1: a phone number longer than a phone field kept in a comment field");
  EXPECT_EQ(reasons[1], "line 1: a phone's extension kept in a comment field");
  const AddressRecord bo = Record(1);
  // The number that does not fit moves whole to the first comment. Phone 2 keeps its ten digits,
  // and just the extension moves, to the second comment.
  EXPECT_EQ(bo.Trimmed(Field::comment1), "Phone 1: +49 170 1234567");
  EXPECT_EQ(bo.Trimmed(Field::comment2), "Phone 2 ext. 9");
  EXPECT_EQ(bo.Raw(Field::phone2), "3055550147");
}

TEST_F(AsciiExchangeTest, ImportCountsOnTheStatusPanelAndShowsRecordOne) {
  Append(AtWorkInMiami("Ann", "Lee", ""));
  Append(AtWorkInMiami("Bob", "Day", ""));
  Append(AtWorkInMiami("Cy", "Ode", ""));
  // Starting on record 2 makes the final 1 a result of the import rather than a leftover.
  program_.currentRecord = 2;
  WriteFile("IN.ASC", std::string(kLine) + "\r\n" + kLine + "\r\n");
  Import("in\r");
  const VideoBuffer& screen = platform_.console().buffer();
  EXPECT_EQ(screen.Text(20, 48, 3), " 4 ");
  EXPECT_EQ(screen.Text(21, 48, 3), " 5 ");
  EXPECT_EQ(screen.at(21, 49).attr, 0x70);
  EXPECT_EQ(program_.totalRecords, 5);
  EXPECT_EQ(program_.currentRecord, 1);
  // The three records already there keep their numbers, so the imported ones become 4 and 5.
  EXPECT_EQ(Record(4).Trimmed(Field::firstName), "Ann");
  EXPECT_EQ(Record(3).Trimmed(Field::firstName), "Cy");
}

// The counter moves in steps while the lines are written, the screen shown at each step, and
// ends on the last record's number, whether or not the count is a whole number of steps.
TEST_F(AsciiExchangeTest, ExportCountsOnTheStatusPanel) {
  // The counts must rise, because the second pass tops the same book up from 70 to 128 records.
  for (int count : {70, 128}) {
    SCOPED_TRACE(count);
    while (program_.totalRecords < count) Append(AtWorkInMiami("Ann", "Lee", ""));
    platform_.progressCalls = 0;
    Export("out\r");
    const std::string shown = " " + std::to_string(count) + " ";
    EXPECT_EQ(platform_.console().buffer().Text(20, 48, static_cast<int>(shown.size())), shown);
    // Integer division drops the remainder: a last, incomplete step gives no progress call,
    // although the counter still ends on the full count.
    EXPECT_EQ(platform_.progressCalls, count / kCounterStep);
    const std::string text = ReadFile("OUT.ASC");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), count);
  }
}

TEST_F(AsciiExchangeTest, ImportOfAMissingFileSaysSoAndChangesNothing) {
  Append(AtWorkInMiami("Ann", "Lee", ""));
  // The pause is where the message stands in full, in its colours.
  test::PausePlatform platform;
  // The keys go to this local platform, so the fixture's Import, which uses platform_, cannot be
  // called here.
  platform.AddKeys("gone\r");
  ImportAscii(program_, platform);
  EXPECT_EQ(platform.atPause.Text(10, 40, 30), "ASCII File GONE.ASC not found ");
  EXPECT_EQ(platform.atPause.at(10, 40).attr, 0x0F);
  // "ASCII File " takes 11 columns from column 40, so the eight-letter name fills columns 51 to
  // 58, and column 59 is back in the colour of the text.
  EXPECT_EQ(platform.atPause.at(10, 51).attr, 0x8C) << "the name blinks in light red";
  EXPECT_EQ(platform.atPause.at(10, 59).attr, 0x0F);
  EXPECT_EQ(platform.pauses, std::vector<int>{2});
  EXPECT_EQ(program_.totalRecords, 1);
  EXPECT_EQ(program_.book.RecordCount(), 1);
  EXPECT_EQ(platform.console().buffer().Text(10, 40, 30), std::string(30, ' '));
}

TEST_F(AsciiExchangeTest, RefusedImportAppendsNothing) {
  WriteFile("IN.ASC", std::string(kLine) + "\r\n");
  program_.asciiFileName = "PREV.ASC";
  // Leaving the name with Esc must keep the earlier file name, although IN.ASC exists and could be
  // imported.
  platform_.AddKeys({'i', 'n', key::kEsc});
  ImportAscii(program_, platform_);
  EXPECT_EQ(program_.asciiFileName, "PREV.ASC");

  program_.config.exportAllFields = "ALL";
  Import("in\r");
  EXPECT_EQ(platform_.notices, std::vector<std::string>{"ORBECK.CFG export setting not YES or NO"});
  EXPECT_EQ(program_.totalRecords, 0);
  EXPECT_EQ(program_.currentRecord, 0);
  EXPECT_EQ(program_.book.RecordCount(), 0);
}

TEST_F(AsciiExchangeTest, ImportStopsWhenTheBookIsFull) {
  program_.book.Close();
  // Growing the file adds zero bytes, which gives a book of 32766 records without appending them
  // one by one. It is closed first and reopened afterwards, so that RecordCount goes by the new
  // length.
  std::filesystem::resize_file("TEST.ORK", std::uintmax_t{kMaxRecords - 1} * kRecordSize);
  program_.book.Open("TEST.ORK");
  program_.totalRecords = program_.book.RecordCount();
  program_.currentRecord = 1;
  WriteFile("IN.ASC", std::string(kLine) + "\r\n" + kLine + "\r\n" + kLine + "\r\n");
  Import("in\r");
  // Just one of the three lines fits. It is kept as record 32767, the other two are dropped, and a
  // single notice tells of it.
  EXPECT_EQ(program_.totalRecords, kMaxRecords);
  EXPECT_EQ(program_.book.RecordCount(), kMaxRecords);
  EXPECT_EQ(Record(kMaxRecords).Trimmed(Field::firstName), "Ann");
  EXPECT_EQ(platform_.notices, std::vector<std::string>{"Book is full: 32767 records"});
}

}  // namespace
}  // namespace orbeck
