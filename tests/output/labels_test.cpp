/*
 * Prints labels for forty people and checks that they come out as six lines each, in book order,
 * within a single printer job.
 */
#include "output/labels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/print_fixture.h"

namespace orbeck {
namespace {

using test::PrintTest;

using Labels = PrintTest;

TEST_F(Labels, FortyLabelsTakeExactly240LinesInOneJob) {
  for (int i = 1; i <= 40; ++i) Append(PersonIn("P" + std::to_string(i), "X"));
  PrintLabels(program_, platform, "");
  std::vector<std::string> lines = PrintedLines();
  ASSERT_EQ(lines.size(), 240u);
  for (std::size_t i = 0; i < 40; ++i) {
    EXPECT_EQ(lines[6 * i], "P" + std::to_string(i + 1) + " Q Public") << "label " << i + 1;
    // Joining the last three lines tests them together: label 2 starts at index 6, so indexes 9 to
    // 11 must be empty.
    EXPECT_EQ(lines[6 * i + 3] + lines[6 * i + 4] + lines[6 * i + 5], "") << "label " << i + 1;
  }
  EXPECT_EQ(platform.printerJobsFinished, 1);
}

}  // namespace
}  // namespace orbeck
