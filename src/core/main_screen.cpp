#include "core/main_screen.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/program.h"
#include "platform/platform.h"
#include "ui/light_bar_menu.h"

namespace orbeck {
namespace {

// Code page 437 box drawing: 201 ╔ 187 ╗ 200 ╚ 188 ╝ 204 ╠ 185 ╣ 209 ╤ 207 ╧ 179 │, and 177 ▒.
constexpr char kHorizontal = '\xCD';  // ═
constexpr char kVertical = '\xBA';    // ║

std::string DoubleLine(int count) {
  return std::string(static_cast<std::size_t>(count), kHorizontal);
}

// A record's value at the value column of its row. A never-filled field holds zero bytes; they
// show as blanks. The widest value (35) ends before column 80, so a buffer on the stack holds it.
void ShowValue(Console& console, int row, std::string_view raw) {
  std::array<char, VideoBuffer::kCols + 1 - kRecordValueColumn> text;
  const std::size_t size = std::min(raw.size(), text.size());
  std::replace_copy(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(size), text.begin(),
                    '\0', ' ');
  console.PrintAt(row, kRecordValueColumn, std::string_view(text.data(), size));
}

// A word wider than a notice's line, such as a file's path: its last component (what follows
// the last "/"), and when that is still too wide its start and end around "...".
std::string ShortenedWord(std::string_view word, std::size_t width) {
  const std::size_t slash = word.find_last_of('/', word.size() > 1 ? word.size() - 2 : 0);
  if (slash != std::string_view::npos) word.remove_prefix(slash + 1);
  if (word.size() <= width) return std::string(word);
  constexpr std::string_view kEllipsis = "...";
  if (width <= kEllipsis.size()) return std::string(word.substr(0, width));
  const std::size_t head = (width - kEllipsis.size()) / 2;
  const std::size_t tail = width - kEllipsis.size() - head;
  return std::string(word.substr(0, head)) + std::string(kEllipsis) +
         std::string(word.substr(word.size() - tail));
}

// text in lines of at most width characters, broken at blanks.
std::vector<std::string> WrappedLines(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    std::string word = std::string(text.substr(start, end - start));
    if (word.size() > width) word = ShortenedWord(word, width);
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    line += line.empty() ? word : " " + word;
    start = end + 1;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

void DrawMainScreen(Console& console) {
  console.ShowCursor(false);
  // Set before the clear, which fills the screen in the colours in force.
  console.SetColor(7, 0);
  console.ClearScreen();

  console.SetColor(7, 1);
  // 78 - 31 + 1 = 48 shaded cells; the 21-character title then covers columns 44 to 64.
  console.PrintAt(kTitleBar.top, kTitleBar.left,
                  std::string(kTitleBar.right - kTitleBar.left + 1, '\xB1'));
  console.SetColor(0, 7);
  console.PrintAt(kTitleBar.top, 44, " ORBECK  VERSION 6.1 ");

  // The status panel: labels in a 15-column box, the values beside them.
  const ScreenRegion& status = kStatusPanel;
  // The parts must add up to the panel's width: 1 + 15 + 1 + 30 + 1 = 48. The divider falls on
  // column 47, so the values at column 48 start right after it.
  console.PrintAt(status.top, status.left,
                  '\xC9' + DoubleLine(15) + '\xD1' + DoubleLine(30) + '\xBB');
  const std::string statusRow =
      kVertical + std::string(15, ' ') + '\xB3' + std::string(30, ' ') + kVertical;
  for (int row = status.top + 1; row < status.bottom; ++row) {
    console.PrintAt(row, status.left, statusRow);
  }
  console.PrintAt(status.bottom, status.left,
                  '\xC8' + DoubleLine(15) + '\xCF' + DoubleLine(30) + '\xBC');
  console.PrintAt(kCurrentRecordCounter.row, status.left + 1, "Current Record");
  console.PrintAt(kTotalRecordsCounter.row, status.left + 1, "Total Records ");
  console.PrintAt(kDeletedFlag.row, status.left + 1, "Deleted Record");

  // The menu panel: a double-line box, divided above its three message rows.
  const ScreenRegion& menu = kMenuPanel;
  const int menuInside = menu.right - menu.left - 1;
  // The divider shares row 19 with the status panel's top edge, so the boxes line up. Each message
  // below is exactly 28 characters, the width of the inside.
  const int messageTop = kStatusPanel.top;
  console.SetColor(0, 1);
  console.PrintAt(menu.top, menu.left, '\xC9' + DoubleLine(menuInside) + '\xBB');
  const std::string side = kVertical + std::string(menuInside, ' ') + kVertical;
  for (int row = menu.top + 1; row < menu.bottom; ++row) {
    console.PrintAt(row, menu.left,
                    row == messageTop ? '\xCC' + DoubleLine(menuInside) + '\xB9' : side);
  }
  console.PrintAt(menu.bottom, menu.left, '\xC8' + DoubleLine(menuInside) + '\xBC');
  console.SetColor(10, 1);
  console.PrintAt(messageTop + 1, menu.left + 1, "  Press a letter, or move   ");
  console.PrintAt(messageTop + 2, menu.left + 1, "  the bar and press Enter.  ");
  console.PrintAt(messageTop + 3, menu.left + 1, "  Esc leaves the program.   ");
}

void DrawRecordLabels(Console& console) {
  console.SetColor(0, 3);
  for (const RecordRow& row : kRecordRows) console.PrintAt(row.row, kRecordLabelColumn, row.label);
}

void ClearWorkArea(Console& console) {
  console.SetColor(15, 0);
  const std::string blanks(kWorkArea.right - kWorkArea.left + 1, ' ');
  for (int row = kWorkArea.top; row <= kWorkArea.bottom; ++row) {
    console.PrintAt(row, kWorkArea.left, blanks);
  }
}

void ShowCounter(Console& console, ScreenPlace counter, int value) {
  console.SetColor(0, 7);
  console.Locate(counter.row, counter.col);
  console.PrintNumber(value);
}

void ShowNotice(Platform& platform, ScreenPlace at, std::initializer_list<NoticeText> texts,
                std::string_view reason, std::string_view closing) {
  Console& console = platform.console();
  console.Locate(at.row, at.col);
  for (const NoticeText& text : texts) {
    console.SetColor(text.foreground, 0);
    console.Print(text.text);
  }
  const std::size_t width = static_cast<std::size_t>(VideoBuffer::kCols + 1 - at.col);
  std::vector<std::string> lines = WrappedLines(reason, width);
  // The reason has the rows of the work area below the notice, less the closing line's.
  const int room = kWorkArea.bottom - at.row - (closing.empty() ? 0 : 1);
  lines.resize(std::min(lines.size(), static_cast<std::size_t>(std::max(room, 0))));
  if (!closing.empty()) lines.emplace_back(closing.substr(0, width));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    console.PrintAt(at.row + 1 + static_cast<int>(i), at.col, lines[i]);
  }
  platform.Pause(2);
}

int ShowWorkAreaPopup(Platform& platform, const std::vector<std::string>& items) {
  return PopupMenu(platform, items, kPopupMenu.row, kPopupMenu.col, kPopupNormalAttr,
                   kPopupHotkeyAttr, kPopupBarAttr);
}

void RefreshMainScreen(Program& program, Console& console) {
  console.SetColor(0, 7);
  for (ScreenPlace counter : {kCurrentRecordCounter, kTotalRecordsCounter}) {
    console.PrintAt(counter.row, counter.col, std::string(10, ' '));
  }
  ShowCounter(console, kCurrentRecordCounter, program.currentRecord);
  ShowCounter(console, kTotalRecordsCounter, program.totalRecords);
  // Padded to its 20 cells, so a shorter name never leaves the tail of a longer one.
  std::string book = "Book: [" + program.bookFileName + "]";
  if (book.size() < 20) book.resize(20, ' ');
  console.PrintAt(kBookName.row, kBookName.col, book);

  if (program.currentRecord == 0) {
    for (ScreenPlace counter : {kCurrentRecordCounter, kTotalRecordsCounter}) {
      console.PrintAt(counter.row, counter.col, "0    ");
    }
    // Nothing of a record removed or left behind stays beside counts of 0.
    console.PrintAt(kDeletedFlag.row, kDeletedFlag.col, "   ");
    ClearWorkArea(console);
    return;
  }

  program.recordBuffer = program.book.Read(program.currentRecord);
  const AddressRecord& record = program.recordBuffer;
  DrawRecordLabels(console);
  console.SetColor(0, 7);
  console.PrintAt(kDeletedFlag.row, kDeletedFlag.col, record.IsMarked() ? "Yes" : "No ");

  console.SetColor(11, 0);
  DisplayRoom room;
  for (const RecordRow& row : kRecordRows) {
    ShowValue(console, row.row, ShownValue(record, row.field, room));
  }
}

}  // namespace orbeck
