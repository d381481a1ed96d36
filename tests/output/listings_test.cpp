/*
 * Prints listings of various lengths and checks where each record and each gap falls, then checks
 * that a listing without records never reaches the printer. The tests compare line positions, so a
 * single extra or missing line shows up.
 */
#include "output/listings.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "output/print_fixture.h"

namespace orbeck {
namespace {

using test::PrintTest;

using Listings = PrintTest;

struct ListingSize {
  int records;
  std::size_t lines;
};
// GoogleTest finds this through the namespace of ListingSize and uses it to show the parameter
// readably.
void PrintTo(const ListingSize& size, std::ostream* out) { *out << size.records << " records"; }

class ListingGaps : public PrintTest, public ::testing::WithParamInterface<ListingSize> {};

TEST_P(ListingGaps, ThreeEmptyLinesFollowEvery30thRecord) {
  const ListingSize size = GetParam();
  for (int i = 1; i <= size.records; ++i) Append(PersonIn("P" + std::to_string(i), "X"));
  PrintListing(program_, platform, "");
  std::vector<std::string> lines = PrintedLines();
  ASSERT_EQ(lines.size(), size.lines);
  // Every 30 records take 93 lines: 90 of records, then the gap.
  for (int i = 1; i <= size.records; ++i) {
    // Record 31 starts at index 1 * 93 + 0 = 93, and record 32 at 93 + 3 = 96.
    std::size_t lineA = static_cast<std::size_t>((i - 1) / 30 * 93 + (i - 1) % 30 * 3);
    std::string name = "P" + std::to_string(i) + " ";
    EXPECT_EQ(lines[lineA].substr(0, name.size()), name) << "record " << i;
    EXPECT_EQ(lines[lineA + 2], "") << "record " << i;
  }
  // With 61 records the gaps start at 90 and 183; with 29 there is none.
  for (std::size_t gap = 90; gap + 3 <= lines.size(); gap += 93) {
    EXPECT_EQ(lines[gap] + lines[gap + 1] + lines[gap + 2], "") << "gap at line " << gap + 1;
  }
  EXPECT_EQ(platform.printerJobsFinished, 1);
}

INSTANTIATE_TEST_SUITE_P(Listings, ListingGaps,
                         ::testing::Values(ListingSize{1, 3}, ListingSize{29, 87},
                                           ListingSize{30, 93}, ListingSize{31, 96},
                                           ListingSize{61, 189}));

TEST_F(Listings, NothingSelectedOpensNoPrinterJob) {
  Append(PersonIn("Ann", "WORK"));
  platform.printerFails = true;
  PrintListing(program_, platform, "FAMILY");
  // The record is still in the file, so the listing must go by the program's count.
  program_.totalRecords = 0;
  PrintListing(program_, platform, "");
  EXPECT_EQ(platform.printed, "");
  EXPECT_EQ(platform.printerJobsFinished, 0);
}

}  // namespace
}  // namespace orbeck
