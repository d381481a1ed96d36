#include "app/verbs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/book_builder.h"
#include "support/high_byte_books.h"
#include "support/temp_dir.h"

namespace orbeck {
namespace {

class ExchangeVerbsTest : public test::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    // The third item is the book used when the arguments name none, so Run("list", {}) reads
    // WORK.ORK.
    WriteFile("ORBECK.CFG", "305,COM1:,WORK,YES\r\n");
    // The two records differ in every field that the filters ask for. The byte 0x82 in the first
    // name must come out as é in a UTF-8 listing and be found by a UTF-8 filter.
    WriteFile("WORK.ORK",
              test::BookBytes({test::MakeRecord({{Field::firstName, "Jos\x82"},
                                                 {Field::lastName, "Lee"},
                                                 {Field::phone1, "3055550100"}}),
                               test::MakeRecord({{Field::firstName, "Bo"},
                                                 {Field::lastName, "Day"},
                                                 {Field::city, "Tampa"}})}));
  }

  int Run(std::string_view verb, const std::vector<std::string>& args, bool terminal = false) {
    out_.str("");
    err_.str("");
    VerbStreams streams{in_, out_, err_, terminal, "UTF-8", outClosed_};
    return RunVerb(verb, args, streams);
  }

  // Standard input from the file.
  void InputFrom(const std::string& file) {
    if (in_ >= 0) ::close(in_);
    in_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(in_, 0) << file;
  }
  void TearDown() override {
    if (in_ >= 0) ::close(in_);
    InTempDir::TearDown();
  }

  int in_ = -1;
  bool outClosed_ = false;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(ExchangeVerbsTest, ListOnATerminalAlignsTheColumnsInTheLocalesCodeset) {
  ASSERT_EQ(Run("list", {}, true), 0) << err_.str();
  const std::string out = out_.str();
  // Columns as wide as their widest text, the record number right-aligned.
  EXPECT_NE(out.find("Record  Category  First Name  Last Name  Middle Initial  Address  City"),
                     std::string::npos) << out;
  EXPECT_NE(out.find("     1            José        Lee"), std::string::npos) << out;
  EXPECT_NE(out.find("     2            Bo          Day"), std::string::npos) << out;
  EXPECT_EQ(err_.str(), "");
}

// Export then import, through the verbs, of books whose bytes above 127 are line, block and
// shading characters and the pairs of them that spell UTF-8 by chance: the same bytes.
TEST_F(ExchangeVerbsTest, RandomBooksOfBoxCharactersComeBackByteForByte) {
  for (unsigned seed = 1; seed <= 16; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::string book = test::BookBytes(test::RandomHighByteBook(seed, 6));
    WriteFile("WORK.ORK", book);
    for (const char* file : {"out.asc", "out.csv", "out.vcf"}) {
      WriteFile("BACK.ORK", "");
      ASSERT_EQ(Run("export", {"WORK", file}), 0) << err_.str();
      ASSERT_EQ(Run("import", {"BACK", file}), 0) << err_.str();
      EXPECT_EQ(err_.str(), "orbeck: 6 records imported into BACK.ORK\n");
      EXPECT_TRUE(ReadFile("BACK.ORK") == book) << file;
    }
  }
}

// Letter case folded for every letter code page 437 has both cases of; zips and phones by their
// digits, a leading 1 or +1 dropped; a name of no letter or digit names no field.
TEST_F(ExchangeVerbsTest, ListMatchesAccentedLettersZipDigitsAndPhoneDigits) {
  WriteFile("WORK.ORK",
            test::BookBytes({test::MakeRecord({{Field::city, "Z\x81rich"},
                                               {Field::zipCode, "331351234"},
                                               {Field::phone1, "3055550100"}}),
                             test::MakeRecord({{Field::city, "\x90vian"},
                                               {Field::zipCode, "33301"},
                                               {Field::phone1, "9545550199"}})}));
  struct Case {
    std::string filter;
    std::string numbers;  // of the records listed
  } cases[] = {
      {"city=Z\xC3\x9CR", "1"},      // ZÜR
      {"city=\xC3\xA9VIAN", "2"},    // éVIAN
      {"zip=331351234", "1"},
      {"zip=33135-1234", "1"},
      {"zip=33", "12"},
      {"home phone=+1 305", "1"},
      {"home phone=1-954-555", "2"},
      {"home phone=1305", ""},
      {"home phone=0100", "1"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Run("list", {"--field", c.filter}), 0) << err_.str();
    std::string numbers;
    std::istringstream lines(out_.str());
    std::string line;
    std::getline(lines, line);  // the header
    while (std::getline(lines, line)) numbers += line.substr(0, line.find(','));
    EXPECT_EQ(numbers, c.numbers) << c.filter;
  }
  EXPECT_EQ(Run("list", {"--field", "=x"}), 2);
  EXPECT_NE(err_.str().find("names no field"), std::string::npos) << err_.str();
  EXPECT_EQ(Run("list", {"--field", "--=x"}), 2);
}

TEST_F(ExchangeVerbsTest, ListFiltersOnEveryFieldGiven) {
  // Names may be shortened and case does not matter. Phones are compared by their digits: "555 01"
  // is sought as 55501, which stands inside 3055550100. With two filters a record must pass both:
  // Lee fits "e" and Tampa fits "tampa", but in different records, so no line is left.
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> numbers;  // first items of the CSV lines after the header
  } cases[] = {
      {{"--field", "last name=E"}, {"1"}},
      {{"--field=city=tam"}, {"2"}},
      {{"--field", "Home Phone=(305) 555-0100"}, {"1"}},
      {{"--field", "phone=555 01"}, {"1"}},
      {{"--field", "first=jos\xC3\xA9"}, {"1"}},
      {{"--field", "last=e", "--field", "city=tampa"}, {}},
      {{"WORK", "--csv"}, {"1", "2"}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Run("list", c.args), 0) << err_.str();
    std::istringstream lines(out_.str());
    std::string line;
    std::getline(lines, line);
    EXPECT_TRUE(line.starts_with("Record,Category,First Name")) << line;
    std::vector<std::string> numbers;
    while (std::getline(lines, line)) numbers.push_back(line.substr(0, line.find(',')));
    EXPECT_EQ(numbers, c.numbers) << c.args[0] << " " << c.args.back();
  }
}

TEST_F(ExchangeVerbsTest, VerbsRefuseBadUsageAndMissingBooks) {
  struct Case {
    std::string_view verb;
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {"list", {"--field", "size=9"}, 2, "names no field"},
      {"list", {"--field"}, 2, "--field needs NAME=TEXT"},
      {"list", {"A", "B"}, 2, "more than one BOOK"},
      {"list", {"OTHER"}, 1, "File not found: OTHER.ORK"},
      {"export", {"WORK"}, 2, "BOOK and FILE are needed"},
      {"export", {"WORK", "out.txt"}, 2, "extension must be .asc, .csv, .tsv or .vcf"},
      {"import", {"WORK", "missing.csv"}, 1, "File not found: missing.csv"},
      {"import", {"OTHER", "missing.csv"}, 1, "File not found: OTHER.ORK"},
      {"import", {"-x", "WORK", "a.csv"}, 2, "unknown option '-x'"},
      {"export", {"WORK", "-", "--format", "txt"}, 2, "--format 'txt': not asc, csv, tsv or vcf"},
      {"export", {"WORK", "out.csv", "--format=.csv"}, 2, "not asc, csv, tsv or vcf"},
      {"export", {"WORK", "out.csv", "--format"}, 2, "--format needs asc, csv, tsv or vcf"},
      {"export", {"WORK", "-"}, 2, "FILE '-' needs --format"},
      {"export", {"WORK", "cards/", "--format", "csv"}, 2, "a folder holds vCards"},
      {"export", {"--create", "WORK", "out.csv"}, 2, "unknown option '--create'"},
      {"import", {"OTHER", "in.csv"}, 1, "File not found: OTHER.ORK"},
      {"list", {"--", "WORK", "OTHER"}, 2, "more than one BOOK"},
      {"sync", {"WORK"}, 2, "BOOK and DIR are wanted"},
      {"sync", {"--fast", "WORK", "cards/"}, 2, "unknown option '--fast'"},
      {"sync", {"OTHER", "cards/"}, 1, "File not found: OTHER.ORK"},
      {"sync", {"WORK", "cards/"}, 1, "no such folder"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.verb, c.args), c.status) << c.verb << " " << c.args[0];
    EXPECT_NE(err_.str().find(c.message), std::string::npos) << err_.str();
  }
  EXPECT_FALSE(std::filesystem::exists("OTHER.ORK"));
  EXPECT_FALSE(std::filesystem::exists("out.txt"));
  EXPECT_FALSE(std::filesystem::exists("out.csv"));
  EXPECT_FALSE(std::filesystem::exists("cards"));
}

// FILE "-" is standard output and input, in the format --format names (which also overrides
// an extension): the same bytes as the file, and the same book after an import.
TEST_F(ExchangeVerbsTest, PipesCarryEachFormatByteForByteAsTheFileForms) {
  for (const char* format : {"asc", "csv", "vcf"}) {
    SCOPED_TRACE(format);
    const std::string file = std::string("out.") + format;
    ASSERT_EQ(Run("export", {"WORK", file}), 0) << err_.str();
    ASSERT_EQ(Run("export", {"--format", format, "WORK", "-"}), 0) << err_.str();
    EXPECT_EQ(out_.str(), ReadFile(file));
    ASSERT_EQ(Run("export", {"WORK", "other.txt", "--format=" + std::string(format)}), 0);
    EXPECT_EQ(ReadFile("other.txt"), ReadFile(file));

    WriteFile("FROMFILE.ORK", "");
    WriteFile("FROMPIPE.ORK", "");
    ASSERT_EQ(Run("import", {"FROMFILE", file}), 0) << err_.str();
    InputFrom(file);
    ASSERT_EQ(Run("import", {"FROMPIPE", "-", "--format", format}), 0) << err_.str();
    EXPECT_EQ(err_.str(), "orbeck: 2 records imported into FROMPIPE.ORK\n");
    EXPECT_EQ(ReadFile("FROMPIPE.ORK"), ReadFile("FROMFILE.ORK"));
    EXPECT_EQ(ReadFile("FROMPIPE.ORK").size(), 2u * kRecordSize);
  }
}

// A book is created only with --create: a mistyped name still fails and makes nothing.
TEST_F(ExchangeVerbsTest, ImportCreatesAMissingBookOnlyWhenAsked) {
  WriteFile("one.csv", "First Name,Last Name\nAnn,Lee\n");
  EXPECT_EQ(Run("import", {"NEW", "one.csv"}), 1);
  EXPECT_FALSE(std::filesystem::exists("NEW.ORK"));
  EXPECT_EQ(Run("import", {"--create", "NEW", "one.csv"}), 0) << err_.str();
  EXPECT_EQ(err_.str(), "orbeck: 1 record imported into NEW.ORK\n");
  EXPECT_EQ(ReadFile("NEW.ORK").size(), 1u * kRecordSize);
  ASSERT_EQ(Run("list", {"--csv", "--", "NEW"}), 0) << err_.str();
  EXPECT_NE(out_.str().find("1,,Ann,Lee"), std::string::npos) << out_.str();
}

// A path ending in "/", or an existing folder, is a folder of cards, one file a record.
TEST_F(ExchangeVerbsTest, AFolderIsOneCardAFile) {
  ASSERT_EQ(Run("export", {"WORK", "cards/"}), 0) << err_.str();
  ASSERT_EQ(Run("export", {"WORK", "cards"}), 0) << err_.str();
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator("cards")) {
    if (entry.path().filename() == ".orbeck.lock") continue;  // the folder's lock, no card
    ++files;
    EXPECT_EQ(entry.path().extension(), ".vcf");
  }
  EXPECT_EQ(files, 2);
  ASSERT_EQ(Run("import", {"WORK", "cards"}), 0) << err_.str();
  EXPECT_EQ(err_.str(), "orbeck: 0 records imported into WORK.ORK\n");
}

// The sync's one line on standard output, what --dry-run says it would do without doing it, and
// the folder verbs' refusal of a folder a sync keeps.
TEST_F(ExchangeVerbsTest, SyncSaysWhatItDidOnEachSide) {
  std::filesystem::create_directory("cards");
  ASSERT_EQ(Run("sync", {"WORK", "cards/"}), 0) << err_.str();
  EXPECT_EQ(out_.str(),
            "2 cards written, 0 deleted; 0 records added, 0 changed, 0 marked for deletion; "
            "0 conflicts\n");
  std::vector<std::filesystem::path> cards;
  for (const auto& entry : std::filesystem::directory_iterator("cards")) {
    if (entry.path().extension() == ".vcf") cards.push_back(entry.path());
  }
  ASSERT_EQ(cards.size(), 2u);
  std::filesystem::remove(cards[0]);
  const std::string book = ReadFile("WORK.ORK");
  ASSERT_EQ(Run("sync", {"--dry-run", "WORK", "cards/"}), 0) << err_.str();
  EXPECT_EQ(out_.str(),
            "would be done: 0 cards written, 0 deleted; 0 records added, 0 changed, "
            "1 marked for deletion; 0 conflicts\n");
  EXPECT_TRUE(ReadFile("WORK.ORK") == book);
  ASSERT_EQ(Run("sync", {"WORK", "cards/"}), 0) << err_.str();
  EXPECT_NE(out_.str().find("1 marked for deletion"), std::string::npos) << out_.str();
  EXPECT_EQ(Run("export", {"WORK", "cards/"}), 1);
  EXPECT_NE(err_.str().find("orbeck sync"), std::string::npos) << err_.str();
}

// A name in a script code page 437 lacks is stored in Latin letters, reported, and found by
// the name as the file wrote it.
TEST_F(ExchangeVerbsTest, ImportTransliteratesANameAndListFindsItByItsOwnScript) {
  WriteFile("in.csv", "First Name,Last Name\n\u0410\u043d\u043d\u0430,\u041f\u0435\u0442\u0440\u043e\u0432\u0430\n");
  ASSERT_EQ(Run("import", {"WORK", "in.csv"}), 0) << err_.str();
  EXPECT_EQ(err_.str(),
            "orbeck: in.csv: line 2: text transliterated to Latin letters: Anna (\u0410\u043d\u043d\u0430), "
            "Petrova (\u041f\u0435\u0442\u0440\u043e\u0432\u0430) (2 times)\n"
            "orbeck: 1 record imported into WORK.ORK\n");
  ASSERT_EQ(Run("list", {"--field", "Last Name=\u041f\u0435\u0442\u0440\u043e\u0432\u0430"}), 0) << err_.str();
  EXPECT_EQ(out_.str().substr(out_.str().find('\n') + 1), "3,,Anna,Petrova,,,,,,,,,\r\n");
}

TEST_F(ExchangeVerbsTest, ImportReportsLinesAndStopsWithStatusOneKeepingTheRecordsBefore) {
  WriteFile("in.asc", "\"a\",\"b\",\"c\"\n\"d\",\"e\",\"f\",\"g\",\"h\",\"i\",\"j\",\"k\",\"l\","
                      "\"m\",\"n\",\"o\",\"p\"\n\"q\",\"unclosed\n");
  EXPECT_EQ(Run("import", {"WORK", "in.asc"}), 1);
  EXPECT_EQ(err_.str(),
            "orbeck: in.asc: line 2: more items than the 12 fields: extra items ignored\n"
            "orbeck: in.asc: line 3: a quoted item runs to the end of the file: record not "
            "imported\n"
            "orbeck: 2 records imported into WORK.ORK\n");
  // Two records from SetUp and two imported ones.
  EXPECT_EQ(ReadFile("WORK.ORK").size(), 4u * kRecordSize);
}

// BOOK is a name, as the screen program takes it, or the path of a book's file; without
// ORBECK.CFG a verb works with the default settings and says so only for an .asc file, whose
// field set ORBECK.CFG gives.
TEST_F(ExchangeVerbsTest, ABookIsNamedByItsPathAndNeedsNoConfiguration) {
  std::filesystem::create_directories("books");
  std::filesystem::create_directories("elsewhere");
  std::filesystem::rename("WORK.ORK", "books/WORK.ORK");
  WriteFile("books/in.csv", "First Name\nAnn\n");
  std::filesystem::current_path("elsewhere");
  const std::string absolute = (dir_ / "books" / "WORK.ORK").string();
  const std::string asciiNote = "orbeck: no ORBECK.CFG here: the .asc file holds all twelve fields\n";
  const struct {
    std::string_view verb;
    std::vector<std::string> args;
    int status;
    std::string err;
  } kCases[] = {
      {"list", {"../books/WORK"}, 0, ""},
      {"list", {"../books/work"}, 0, ""},  // as the name work is: WORK.ORK, any letter case
      {"list", {"../books/work.ork"}, 0, ""},
      {"list", {absolute}, 0, ""},
      {"export", {"../books/WORK.ORK", "out.csv"}, 0, ""},
      {"export", {"../books/WORK.ORK", "out.vcf"}, 0, ""},
      {"export", {"../books/WORK.ORK", "out.asc"}, 0, asciiNote},
      {"import", {"--create", "../books/new", "../books/in.csv"}, 0,
       "orbeck: 1 record imported into ../books/NEW.ORK\n"},
      {"import", {"../books/NEW", "out.asc"}, 0,
       asciiNote + "orbeck: 2 records imported into ../books/NEW.ORK\n"},
      {"list", {"../books/in.csv"}, 1,
       "orbeck: '../books/in.csv' is no book: the name of a book's file ends in .ORK\n"},
      {"list", {"../books/"}, 1,
       "orbeck: '../books/' is no book: the name of a book's file ends in .ORK\n"},
      {"list", {"../books/OTHER"}, 1,
       "orbeck: File not found: ../books/OTHER.ORK (no such file)\n"},
      {"list", {"WORK"}, 1, "orbeck: File not found: WORK.ORK (no such file)\n"},
      {"list", {"TOOLONGNAME"}, 1,
       "orbeck: Name on command line was too long. 8 characters max!\n"},
      {"list", {}, 1, "orbeck: no BOOK given, and no ORBECK.CFG here to name one\n"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Run(c.verb, c.args), c.status) << c.verb << " " << c.args.size();
    EXPECT_EQ(err_.str(), c.err) << c.verb;
  }
  // The export with no ORBECK.CFG holds all twelve fields: thirteen quoted items a line.
  const std::string asc = ReadFile("out.asc");
  EXPECT_EQ(std::count(asc.begin(), asc.begin() + asc.find('\n'), '"'), 24) << asc;
  EXPECT_EQ(ReadFile("../books/NEW.ORK").size(), 3u * kRecordSize);

  // ORBECK.CFG where the verb runs is read, its field set kept, and a damaged one still fails.
  WriteFile("ORBECK.CFG", "305,COM1:,TOOLONGNAME,NO\r\n");
  EXPECT_EQ(Run("export", {"../books/WORK", "nine.asc"}), 0);
  EXPECT_EQ(err_.str(), "");
  const std::string nine = ReadFile("nine.asc");
  EXPECT_EQ(std::count(nine.begin(), nine.begin() + nine.find('\n'), '"'), 18) << nine;
  EXPECT_EQ(Run("list", {}), 1);
  EXPECT_EQ(err_.str(),
            "orbeck: Name of default address book in ORBECK.CFG entered incorrectly\n");
  WriteFile("ORBECK.CFG", "30,COM1:,WORK,YES\r\n");
  EXPECT_EQ(Run("list", {"../books/WORK"}), 1);
  EXPECT_EQ(err_.str(), "orbeck: First line in ORBECK.CFG should be 3 numbers\n");
}

// A verb whose data goes to standard output fails when it was closed at the start; the others
// run as usual.
TEST_F(ExchangeVerbsTest, ListAndExportToAClosedStandardOutputFail) {
  outClosed_ = true;
  const struct {
    std::string_view verb;
    std::vector<std::string> args;
    int status;
    std::string err;
  } kCases[] = {
      {"list", {"WORK"}, 1, "orbeck: standard output is closed\n"},
      {"list", {"--csv"}, 1, "orbeck: standard output is closed\n"},
      {"export", {"WORK", "-", "--format", "vcf"}, 1, "orbeck: standard output is closed\n"},
      {"export", {"WORK", "out.vcf"}, 0, ""},
      {"import", {"WORK", "out.vcf"}, 0, "orbeck: 2 records imported into WORK.ORK\n"},
      {"list", {"--bogus"}, 2, "orbeck list: unknown option '--bogus'\nTry 'orbeck list --help'.\n"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Run(c.verb, c.args), c.status) << c.verb << " " << c.args.back();
    EXPECT_EQ(err_.str(), c.err) << c.verb << " " << c.args.back();
    EXPECT_EQ(out_.str(), "") << c.verb << " " << c.args.back();
  }
}

// A book --create made is removed again when the import fails before its first record; one
// that existed, or one the import succeeded on with no record, stays.
TEST_F(ExchangeVerbsTest, ABookCreatedForAnImportThatFailsIsRemoved) {
  WriteFile("first.asc", "\"c\",\"d\n");
  WriteFile("blank.vcf", "\r\n\r\n");
  WriteFile("damaged.asc", "\"a\",\"b\"\n\"c\",\"d\n");
  const std::string removed =
      "orbeck: NEW.ORK removed: it was created for the import, which put no record in it\n";
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
    bool kept;  // NEW.ORK is there after it
  } kCases[] = {
      {{"--create", "NEW", "missing.vcf"}, 1,
       "orbeck: File not found: missing.vcf (no such file)\n"
       "orbeck: 0 records imported into NEW.ORK\n" + removed, false},
      {{"--create", "NEW", "first.asc"}, 1,
       "orbeck: first.asc: line 1: a quoted item runs to the end of the file: record not "
       "imported\norbeck: 0 records imported into NEW.ORK\n" + removed, false},
      {{"--create", "NEW", "blank.vcf"}, 0, "orbeck: 0 records imported into NEW.ORK\n", true},
      {{"NEW", "missing.vcf"}, 1,
       "orbeck: File not found: missing.vcf (no such file)\n"
       "orbeck: 0 records imported into NEW.ORK\n", true},
      {{"--create", "NEW", "damaged.asc"}, 1,
       "orbeck: damaged.asc: line 2: a quoted item runs to the end of the file: record not "
       "imported\norbeck: 1 record imported into NEW.ORK\n", true},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Run("import", c.args), c.status) << c.args[1];
    EXPECT_EQ(err_.str(), c.err) << c.args[1];
    EXPECT_EQ(std::filesystem::exists("NEW.ORK"), c.kept) << c.args[1];
  }
  // A directory on standard input is refused, and the book made for it removed.
  std::filesystem::create_directory("folder");
  InputFrom("folder");
  EXPECT_EQ(Run("import", {"--create", "FOLDER", "-", "--format", "vcf"}), 1);
  EXPECT_EQ(err_.str(), "orbeck: Path/File access error: standard input (a directory)\n"
                        "orbeck: FOLDER.ORK removed: it was created for the import, which put "
                        "no record in it\n");
  EXPECT_FALSE(std::filesystem::exists("FOLDER.ORK"));
}

}  // namespace
}  // namespace orbeck
