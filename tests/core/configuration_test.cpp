/*
 * Checks the way from ORBECK.CFG and the command line to the program's settings and book name, and
 * the errors that stop it. The larger tests are tables run in a loop; for the configuration,
 * values are joined into one string so that they compare the same way as an error message. The
 * remaining tests cover joining arguments into the command-line text, the fatal error screen, and
 * telling a book's path from a plain name.
 */
#include "core/configuration.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/program.h"
#include "platform/failure.h"
#include "platform/headless/headless_platform.h"
#include "support/failure_of.h"
#include "support/temp_dir.h"

namespace orbeck {
namespace {

// Four items in a fixed order: area code, comm device, book name, export setting. The name stands
// without its extension, which reading adds.
constexpr const char* kGood = "305\r\nCOM1:\r\nFRIENDS\r\nYES\r\n";

struct ConfigCase {
  std::optional<std::string> file;  // ORBECK.CFG's bytes; nothing when it is missing
  std::string commandLine;
  std::string expected;  // the fatal error's message, or "areaCode|commDevice|book|export"
};

class Configuration : public test::InTempDir {};

// A command-line name is checked before the file's items: with 30, COM1 and ABCDEFGHI all wrong,
// the message is about the name. A good one replaces the file's book, which is then not checked,
// so SUB/X in the file passes when WORK is given.
TEST_F(Configuration, FilesAndCommandLinesGiveValuesOrTheFirstFailingMessage) {
  // A comma ends an item as a line end does, and items after the fourth are ignored. Blanks around
  // a bare item are dropped but quotes keep them, so "FR " gives FR .ORK. The area code is judged
  // by length: abc passes, 30 and 3055 do not.
  const ConfigCase cases[] = {
      {std::nullopt, "FRIENDS", "Unable to locate config file ORBECK.CFG"},
      {kGood, "", "305|COM1:|FRIENDS.ORK|YES"},
      {"305\nCOM1:\nFRIENDS\nYES\n", "", "305|COM1:|FRIENDS.ORK|YES"},
      {"305,COM1:\r\nFRIENDS\r\nYES", "", "305|COM1:|FRIENDS.ORK|YES"},
      {"  305 , COM1: ,friends,NO,ignored", "", "305|COM1:|FRIENDS.ORK|NO"},
      {kGood, "WORK", "305|COM1:|WORK.ORK|YES"},
      {kGood, "ABCDEFGH", "305|COM1:|ABCDEFGH.ORK|YES"},
      {"30\r\nCOM1\r\nX\r\nYES\r\n", "ABCDEFGHI",
       "Name on command line was too long. 8 characters max!"},
      {kGood, "A.B", "Name on command line can't have a period"},
      {"3055\r\nCOM1:\r\nFRIENDS\r\nYES\r\n", "", "First line in ORBECK.CFG should be 3 numbers"},
      {"30\r\nCOM1\r\nFRIENDS\r\nYES\r\n", "", "First line in ORBECK.CFG should be 3 numbers"},
      {"abc\r\nCOM1:\r\nFRIENDS\r\nYES\r\n", "", "abc|COM1:|FRIENDS.ORK|YES"},
      {"305\r\nCOM1\r\nFRIENDS\r\nYES\r\n", "", "Comm Port parameter in ORBECK.CFG missing colen"},
      {"305\r\n\r\nFRIENDS\r\nYES\r\n", "", "Comm Port parameter in ORBECK.CFG missing colen"},
      {"305\r\nCOM1:\r\nNINECHARS\r\nYES\r\n", "",
       "Name of default address book in ORBECK.CFG entered incorrectly"},
      {"305\r\nCOM1:\r\nMY.BOOK\r\nYES\r\n", "",
       "Name of address book in ORBECK.CFG can't have a period"},
      {"305\r\nCOM1:\r\n\r\nYES\r\n", "", "305|COM1:|.ORK|YES"},
      {"305\nCOM1:\n\nYES\n", "", "305|COM1:|.ORK|YES"},
      {"305\r\nCOM1:\r\n\"FR \"\r\nYES\r\n", "", "305|COM1:|FR .ORK|YES"},
      {"305\r\n\"COM1:\"\r\nbook\r\nmaybe", "", "305|COM1:|BOOK.ORK|maybe"},
      // A UTF-8 byte-order mark that an editor put at the start is not part of the area code.
      {"\xEF\xBB\xBF" "305\nCOM1:\nFRIENDS\nYES\n", "", "305|COM1:|FRIENDS.ORK|YES"},
      {"\xEF\xBB\xBF\"305\"\r\nCOM1:\r\nFRIENDS\r\nYES\r\n", "", "305|COM1:|FRIENDS.ORK|YES"},
      {"305\nCOM1:\n\xEF\xBB\xBF\nYES\n", "", "305|COM1:|\xEF\xBB\xBF.ORK|YES"},  // only at the start
      // Control characters and line ends never reach a book's file name.
      {kGood, "A\nB", "Name on command line holds a control character"},
      {kGood, "BOOK\r", "Name on command line holds a control character"},
      {kGood, "\x1b[2J", "Name on command line holds a control character"},
      {kGood, "A\x7f", "Name on command line holds a control character"},
      {kGood, "A B", "305|COM1:|A B.ORK|YES"},
      // A name is a file name in the current directory, from either place.
      {kGood, "SUB/X", "Name on command line can't have a /"},
      {kGood, "/X", "Name on command line can't have a /"},
      {"305\r\nCOM1:\r\nSUB/X\r\nYES\r\n", "", "Name of address book in ORBECK.CFG can't have a /"},
      {"305\r\nCOM1:\r\n\x1b]0;PW\a\r\nYES\r\n", "",
       "Name of address book in ORBECK.CFG holds a control character"},
      {"305\r\nCOM1:\r\nA\x7f\r\nYES\r\n", "",
       "Name of address book in ORBECK.CFG holds a control character"},
      {"305\r\nCOM1:\r\nSUB/X\r\nYES\r\n", "WORK", "305|COM1:|WORK.ORK|YES"},
  };
  for (const ConfigCase& c : cases) {
    SCOPED_TRACE("ORBECK.CFG " + (c.file ? "\"" + *c.file + "\"" : "missing") +
                 ", command line \"" + c.commandLine + "\"");
    // Without this the missing-file case would depend on its place in the table. Removing an
    // absent file is no error, so the first case passes here too.
    std::filesystem::remove("ORBECK.CFG");
    if (c.file) WriteFile("ORBECK.CFG", *c.file);
    Program program;
    std::string result;
    try {
      ReadConfiguration(program, c.commandLine);
      result = program.config.areaCode + "|" + program.config.commDevice + "|" +
               program.bookFileName + "|" + program.config.exportAllFields;
    } catch (const ConfigurationError& error) {
      // ConfigurationMissing derives from ConfigurationError, so the missing file's message
      // arrives here as well. An exception of another kind escapes and fails the test.
      result = error.what();
    }
    EXPECT_EQ(result, c.expected);
  }
}

TEST_F(Configuration, FewerThanFourItemsOrAnUnreadableFileArePlatformFailures) {
  // The file ends where the fourth item is due, which is reported as an end-of-file failure and
  // not as a wrong item.
  WriteFile("ORBECK.CFG", "305\r\nCOM1:\r\nFRIENDS\r\n");
  Program program;
  EXPECT_EQ(test::FailureOf([&] { ReadConfiguration(program, ""); }),
            "Input past end of file: ORBECK.CFG")
      << "three items are not enough";
  std::filesystem::remove("ORBECK.CFG");
  // A directory can be found under this name but not read as a file, which gives an unreadable
  // file without relying on permissions that a root user would bypass.
  std::filesystem::create_directory("ORBECK.CFG");
  EXPECT_THROW(ReadConfiguration(program, ""), PlatformFailure);
}

TEST_F(Configuration, OnlyAMissingFileIsConfigurationMissing) {
  Program program;
  EXPECT_THROW(ReadConfiguration(program, ""), ConfigurationMissing);
  WriteFile("ORBECK.CFG", "30\r\nCOM1:\r\nFRIENDS\r\nYES\r\n");
  // EXPECT_THROW with ConfigurationError would accept ConfigurationMissing too, so the handlers
  // tell them apart. The derived type must be caught first, or the base handler would take it; the
  // empty handler is the passing path.
  try {
    ReadConfiguration(program, "");
    ADD_FAILURE() << "a two-character area code was taken";
  } catch (const ConfigurationMissing&) {
    ADD_FAILURE() << "an existing file was reported missing";
  } catch (const ConfigurationError&) {
  }
}

TEST_F(Configuration, LowerCaseFileNameIsFound) {
  // On a case-sensitive file system this is a different name from ORBECK.CFG, so finding it takes
  // a search that ignores case.
  WriteFile("orbeck.cfg", kGood);
  Program program;
  ReadConfiguration(program, "");
  EXPECT_EQ(program.bookFileName, "FRIENDS.ORK");
}

// One blank goes between arguments and only leading blanks are dropped: "  my" and "book " give
// "MY BOOK ", with the trailing blank kept. An empty first argument leaves just a leading blank,
// so "" and "x" give "X".
TEST(CommandLineText, JoinsArgumentsDropsLeadingBlanksAndUpperCases) {
  const struct {
    std::vector<std::string> args;
    std::string text;
  } cases[] = {
      {{}, ""},
      {{"friends"}, "FRIENDS"},
      {{"  my", "book "}, "MY BOOK "},
      {{"", "x"}, "X"},
      {{"   "}, ""},
      {{"a.b"}, "A.B"},
      {{"\xe9t\xe9"}, "\xe9T\xe9"},  // only a to z are upper-cased
  };
  for (const auto& c : cases) {
    std::string shown;
    // Brackets make blanks and empty arguments visible in a failure message.
    for (const std::string& arg : c.args) shown += "[" + arg + "]";
    EXPECT_EQ(CommandLineText(c.args), c.text) << "arguments " << shown;
  }
}

TEST(FatalErrorScreen, ClearsBeepsAndShowsTheMessageAtRow10Column10) {
  HeadlessPlatform platform;
  Console& console = platform.console();
  // Text left on row 3 makes the check of the other rows prove that the screen was cleared.
  console.Locate(3, 3);
  console.Print("left over");
  FatalError(console, "Comm Port parameter in ORBECK.CFG missing colen");

  const VideoBuffer& screen = console.buffer();
  EXPECT_EQ(console.beepCount(), 1);
  // 9 blanks, 54 characters of text and 17 blanks fill the 80 columns, so the text spans columns
  // 10 to 63.
  EXPECT_EQ(screen.RowText(10), std::string(9, ' ') +
                                    "ERROR: Comm Port parameter in ORBECK.CFG missing colen" +
                                    std::string(17, ' '));
  // Attributes are checked where they change: "ERROR: " takes columns 10 to 16, the 47 characters
  // of the message 17 to 63, and column 64 is untouched by either.
  EXPECT_EQ(screen.at(10, 10).attr, 4);
  EXPECT_EQ(screen.at(10, 16).attr, 4);
  EXPECT_EQ(screen.at(10, 17).attr, 11);
  EXPECT_EQ(screen.at(10, 63).attr, 11);
  EXPECT_EQ(screen.at(10, 64).attr, 7);
  for (int row = 1; row <= 25; ++row) {
    if (row == 10) continue;
    EXPECT_EQ(screen.RowText(row), std::string(80, ' ')) << "row " << row;
  }
  EXPECT_EQ(screen.cursor.row, 11);
  EXPECT_EQ(screen.cursor.col, 1);
}

// A verb's BOOK with a "/" or an .ORK ending is the path of a book's file; any other is a name.
TEST(BookFileOfPath, TakesPathsAndLeavesNames) {
  // A path's folder part is kept as typed. A last part without an extension is upper-cased and
  // given .ORK, so ../books/work becomes ../books/WORK.ORK, while one already ending in .ORK, in
  // either case, is left alone. The eight-character limit on names does not hold for paths, as A
  // LONG NAME shows.
  const struct {
    std::string book;
    std::optional<std::string> file;  // none: a name
    std::string failure;              // for a path that names no book's file
  } kCases[] = {
      {"WORK", std::nullopt, ""},
      {"work", std::nullopt, ""},
      {"", std::nullopt, ""},
      {"WORK.ORK", "WORK.ORK", ""},
      {"work.ork", "work.ork", ""},
      {"../books/WORK.ORK", "../books/WORK.ORK", ""},
      {"/home/ann/Work.Ork", "/home/ann/Work.Ork", ""},
      {"../books/work", "../books/WORK.ORK", ""},
      {"./a long name", "./A LONG NAME.ORK", ""},
      {"../books/", std::nullopt,
       "'../books/' is no book: the name of a book's file ends in .ORK"},
      {"../notes.csv", std::nullopt,
       "'../notes.csv' is no book: the name of a book's file ends in .ORK"},
      {"dir/..", std::nullopt, "'dir/..' is no book: the name of a book's file ends in .ORK"},
      {".ORK", std::nullopt, ""},  // no name before the extension: a name, refused as one is
  };
  for (const auto& c : kCases) {
    // A failure text means the call must throw, so the value check is skipped; calling again there
    // would throw out of the test.
    if (!c.failure.empty()) {
      EXPECT_EQ(test::FailureOf<ConfigurationError>([&] { BookFileOfPath(c.book); }), c.failure)
          << c.book;
      continue;
    }
    EXPECT_EQ(BookFileOfPath(c.book), c.file) << c.book;
  }
}

}  // namespace
}  // namespace orbeck
