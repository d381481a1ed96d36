#include "core/main_screen.h"

#include <string>

#include "core/program.h"
#include "platform/platform.h"

namespace orbeck {

void DrawMainScreen(Console&) {}

void DrawRecordLabels(Console& console) {
  static constexpr struct {
    int row;
    const char* label;
  } kLabels[] = {{2, "Category  :"}, {4, "First Name:"}, {5, "Last Name :"}, {6, "MI        :"},
                 {7, "Address   :"}, {8, "City      :"}, {9, "State     :"}, {10, "Zip Code  :"},
                 {12, "Phone #1  :"}, {13, "Phone #2  :"}, {15, "Comment 1 :"},
                 {16, "Comment 2 :"}};
  console.SetColor(0, 3);
  for (const auto& label : kLabels) {
    console.Locate(label.row, 31);
    console.Print(label.label);
  }
}

void ClearWorkArea(Console& console) {
  console.SetColor(15, 0);
  for (int row = 2; row <= 18; ++row) {
    console.Locate(row, 31);
    console.Print(std::string(50, ' '));
  }
}

void RefreshMainScreen(Program&, Console&) {}

void ShowTitlePanel(Platform&) {}

}  // namespace orbeck
