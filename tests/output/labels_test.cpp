#include "output/labels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/print_fixture.h"
#include "platform/failure.h"

namespace orbeck {
namespace {

using test::PrintTest;

using Labels = PrintTest;

TEST_F(Labels, PrintsNameStreetAndCityThenThreeEmptyLines) {
  Append(Person("John", "FRIENDS"));
  PrintLabels(program, platform, "");
  EXPECT_EQ(platform.printed,
            "John Q Public\r\n"
            "12 Main St\r\n"
            "Springfield, IL. 62701-1234\r\n"
            "\r\n\r\n\r\n");
  EXPECT_EQ(platform.printerJobsFinished, 1);
}

TEST_F(Labels, FortyLabelsTakeExactly240LinesInOneJob) {
  for (int i = 1; i <= 40; ++i) Append(Person("P" + std::to_string(i), "X"));
  PrintLabels(program, platform, "");
  std::vector<std::string> lines = PrintedLines();
  ASSERT_EQ(lines.size(), 240u);
  for (std::size_t i = 0; i < 40; ++i) {
    EXPECT_EQ(lines[6 * i], "P" + std::to_string(i + 1) + " Q Public") << "label " << i + 1;
    EXPECT_EQ(lines[6 * i + 3] + lines[6 * i + 4] + lines[6 * i + 5], "") << "label " << i + 1;
  }
  EXPECT_EQ(platform.printerJobsFinished, 1);
}

TEST_F(Labels, BlankFieldsKeepTheSixLines) {
  AddressRecord record = Person("Ann", "X");
  // The empty initial leaves just the two blanks around it, and the empty street is still a line.
  // The zip code is not trimmed: five blanks, the hyphen and four blanks.
  record.Store(Field::middleInitial, "");
  record.Store(Field::address, "");
  record.Store(Field::state, "");
  record.Store(Field::zipCode, "");
  Append(record);
  PrintLabels(program, platform, "");
  EXPECT_EQ(platform.printed,
            "Ann  Public\r\n"
            "\r\n"
            "Springfield, .      -    \r\n"
            "\r\n\r\n\r\n");
}

TEST_F(Labels, FullWidthNameLineStaysOnOnePrinterLine) {
  AddressRecord record;
  // Each value is cut to its field's width, so the longest name line is 30 + 3 + 30 = 63
  // characters.
  for (const FieldInfo& info : kFields) record.Store(info.field, std::string(200, 'W'));
  Append(record);
  PrintLabels(program, platform, "");
  std::vector<std::string> lines = PrintedLines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], std::string(30, 'W') + " W " + std::string(30, 'W'));
  EXPECT_EQ(lines[2], std::string(30, 'W') + ", WWW. WWWWW-WWWW");
}

TEST_F(Labels, LabelsMarkedRecordsOfTheSelectedCategoryOnly) {
  // A delete mark does not keep a record from being printed, and "family" matches FAMILY. The
  // leading blank in " FAMILY" does make it another category.
  AddressRecord marked = Person("Marked", "family");
  marked.Store(Field::deleteMark, "***");
  Append(marked);
  Append(Person("Other", "WORK"));
  Append(Person("Spaced", " FAMILY"));
  PrintLabels(program, platform, "FAMILY");
  std::vector<std::string> lines = PrintedLines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "Marked Q Public");
}

TEST_F(Labels, FailingPrinterIsReportedAndTheBookIsUntouched) {
  Append(Person("Ann", "WORK"));
  const std::string before = BookBytes();
  platform.printerFails = true;
  // The failure has to reach the caller as an exception; the book's bytes are compared afterwards.
  EXPECT_THROW(PrintLabels(program, platform, ""), PlatformFailure);
  EXPECT_EQ(BookBytes(), before);
}

}  // namespace
}  // namespace orbeck
