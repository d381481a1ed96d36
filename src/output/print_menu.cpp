/*
 * Asks which records to print and hands the answer to a print function as a category filter. No
 * value cancels the printing, while an empty filter is the all-records choice.
 */
#include "output/print_menu.h"

#include <vector>

#include "core/address_record.h"
#include "core/main_screen.h"
#include "core/program.h"
#include "platform/platform.h"
#include "ui/color_attr.h"
#include "ui/edit_field.h"

namespace orbeck {
namespace {

const std::vector<std::string> kPrintMenuItems = {
    " Print by category ",
    " Print all records ",
    " Quit to main menu ",
};

// Positions in kPrintMenuItems counted from 1, so reordering the items means changing these too.
constexpr int kByCategory = 1;
constexpr int kAllRecords = 2;
constexpr int kCategoryWidth = 30;

}  // namespace

std::optional<std::string> ShowPrintMenu(Platform& platform) {
  Console& console = platform.console();
  ClearWorkArea(console);
  int choice = ShowWorkAreaPopup(platform, kPrintMenuItems);
  if (choice == kAllRecords) return std::string();
  if (choice != kByCategory) return std::nullopt;

  console.SetColor(15, 0);
  console.Locate(18, 31);
  console.PrintLine("Category :");
  std::string entry(kCategoryWidth, ' ');
  if (EditField(platform, kAllowedChars, entry, 18, 41, ColorAttr(14, 1), 1) > 0) {
    // "work" and 26 blanks gives "WORK"; an entry left blank gives the same empty filter as all
    // records.
    return UpperAscii(TrimTrailingBlanks(entry));
  }
  // Without an accepted entry the text goes back untrimmed and in its own case, and printing still
  // follows.
  return entry;
}

void RunPrintCommand(Program& program, Platform& platform,
                     void (*printRun)(const Program&, Platform&, std::string_view categoryFilter)) {
  if (std::optional<std::string> filter = ShowPrintMenu(platform)) {
    printRun(program, platform, *filter);
  }
  ClearWorkArea(platform.console());
}

bool CategorySelects(std::string_view categoryFilter, const AddressRecord& record) {
  return CategorySelection(categoryFilter).Selects(record);
}

}  // namespace orbeck
