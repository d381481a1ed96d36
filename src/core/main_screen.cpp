#include "core/main_screen.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "core/program.h"
#include "platform/console.h"
#include "platform/platform.h"

namespace orbeck {
namespace {

// Code page 437 box drawing: 201 ╔ 187 ╗ 200 ╚ 188 ╝ 204 ╠ 185 ╣ 209 ╤ 207 ╧ 179 │, and 177 ▒.
constexpr char kHorizontal = '\xCD';  // ═
constexpr char kVertical = '\xBA';    // ║

std::string DoubleLine(int count) {
  return std::string(static_cast<std::size_t>(count), kHorizontal);
}

void PrintAt(Console& console, int row, int col, std::string_view text) {
  console.PrintAt(row, col, text);
}

// A never-filled field holds zero bytes; they show as blanks.
std::string Shown(std::string_view raw) {
  std::string text(raw);
  std::replace(text.begin(), text.end(), '\0', ' ');
  return text;
}

}  // namespace

void DrawMainScreen(Console& console) {
  console.ShowCursor(false);
  console.SetColor(7, 0);
  console.ClearScreen();

  console.SetColor(0, 1);
  PrintAt(console, 1, 1, '\xC9' + DoubleLine(28) + '\xBB');
  console.SetColor(7, 1);
  PrintAt(console, 1, 31, std::string(48, '\xB1'));
  console.SetColor(0, 7);
  PrintAt(console, 1, 44, " ORBECK  VERSION 6.1 ");

  console.SetColor(0, 1);
  const std::string side = kVertical + std::string(28, ' ') + kVertical;
  for (int row = 2; row <= 23; ++row) {
    PrintAt(console, row, 1, row == 19 ? '\xCC' + DoubleLine(28) + '\xB9' : side);
  }

  console.SetColor(0, 7);
  PrintAt(console, 19, 31, '\xC9' + DoubleLine(15) + '\xD1' + DoubleLine(30) + '\xBB');
  const std::string statusRow =
      kVertical + std::string(15, ' ') + '\xB3' + std::string(30, ' ') + kVertical;
  for (int row = 20; row <= 22; ++row) PrintAt(console, row, 31, statusRow);

  console.SetColor(0, 1);
  PrintAt(console, 23, 1, '\xC8' + DoubleLine(28) + '\xBC');
  console.SetColor(0, 7);
  PrintAt(console, 23, 31, '\xC8' + DoubleLine(15) + '\xCF' + DoubleLine(30) + '\xBC');

  PrintAt(console, 20, 32, "Current Record");
  PrintAt(console, 21, 32, "Total Records ");
  PrintAt(console, 22, 32, "Deleted Record");

  console.SetColor(10, 1);
  PrintAt(console, 20, 2, "  Press a letter, or move   ");
  PrintAt(console, 21, 2, "  the bar and press Enter.  ");
  PrintAt(console, 22, 2, "  Esc leaves the program.   ");
}

void DrawRecordLabels(Console& console) {
  static constexpr struct {
    int row;
    const char* label;
  } kLabels[] = {{2, "Category  :"}, {4, "First Name:"}, {5, "Last Name :"}, {6, "MI        :"},
                 {7, "Address   :"}, {8, "City      :"}, {9, "State     :"}, {10, "Zip Code  :"},
                 {12, "Phone #1  :"}, {13, "Phone #2  :"}, {15, "Comment 1 :"},
                 {16, "Comment 2 :"}};
  console.SetColor(0, 3);
  for (const auto& label : kLabels) PrintAt(console, label.row, 31, label.label);
}

void ClearWorkArea(Console& console) {
  console.SetColor(15, 0);
  for (int row = 2; row <= 18; ++row) PrintAt(console, row, 31, std::string(50, ' '));
}

void ShowCommandFailure(Platform& platform, std::string_view heading, std::string_view reason) {
  constexpr int kColumn = 40;
  constexpr std::size_t kWidth = 80 - kColumn + 1;
  Console& console = platform.console();
  ClearWorkArea(console);
  console.SetColor(28, 0);
  PrintAt(console, 10, kColumn, heading);
  console.SetColor(15, 0);
  for (int row = 11; row <= 13 && !reason.empty(); ++row) {
    std::size_t length = std::min(reason.size(), kWidth);
    // Break at a blank where the reason runs on.
    if (length < reason.size()) {
      std::size_t blank = reason.substr(0, length + 1).rfind(' ');
      if (blank != std::string_view::npos && blank > 0) length = blank;
    }
    PrintAt(console, row, kColumn, reason.substr(0, length));
    reason.remove_prefix(length);
    while (!reason.empty() && reason.front() == ' ') reason.remove_prefix(1);
  }
  platform.Pause(2);
  ClearWorkArea(console);
}

void RefreshMainScreen(Program& program, Console& console) {
  console.SetColor(0, 7);
  PrintAt(console, 20, 48, std::string(10, ' '));
  PrintAt(console, 21, 48, std::string(10, ' '));
  console.Locate(20, 48);
  console.PrintNumber(program.currentRecord);
  console.Locate(21, 48);
  console.PrintNumber(program.totalRecords);
  // Padded to its 20 cells, so a shorter name never leaves the tail of a longer one.
  std::string book = "Book: [" + program.bookFileName + "]";
  if (book.size() < 20) book.resize(20, ' ');
  PrintAt(console, 22, 58, book);

  if (program.currentRecord == 0) {
    PrintAt(console, 20, 48, "0    ");
    PrintAt(console, 21, 48, "0    ");
    // Nothing of a record removed or left behind stays beside counts of 0.
    PrintAt(console, 22, 48, "   ");
    ClearWorkArea(console);
    return;
  }

  program.recordBuffer = program.book.Read(program.currentRecord);
  const AddressRecord& record = program.recordBuffer;
  DrawRecordLabels(console);
  console.SetColor(0, 7);
  PrintAt(console, 22, 48, record.IsMarked() ? "Yes" : "No ");

  console.SetColor(11, 0);
  const struct {
    int row;
    std::string text;
  } values[] = {
      {2, Shown(record.Raw(Field::category))},
      {4, Shown(record.Raw(Field::firstName))},
      {5, Shown(record.Raw(Field::lastName))},
      {6, Shown(record.Raw(Field::middleInitial))},
      {7, Shown(record.Raw(Field::address))},
      {8, Shown(record.Raw(Field::city))},
      {9, Shown(record.Raw(Field::state))},
      {10, Shown(FormatZip(record.Raw(Field::zipCode)))},
      {12, Shown(FormatPhone(record.Raw(Field::phone1)))},
      {13, Shown(FormatPhone(record.Raw(Field::phone2)))},
      {15, Shown(record.Raw(Field::comment1))},
      {16, Shown(record.Raw(Field::comment2))},
  };
  for (const auto& value : values) PrintAt(console, value.row, 43, value.text);
}

}  // namespace orbeck
