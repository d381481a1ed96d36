/*
 * Shows a list of texts as a vertical menu and turns key presses into an item's number or a leave
 * code. Both entry points build a Menu for one call and stay in its Run until the user is done: it
 * draws the items plain, then repeats bar on, read a key, bar off, act on the key. The variant
 * changes only what the arrow keys do. Item texts go out through WriteRun, which starts at the
 * console cursor, so each draw places the cursor first.
 */
#include "ui/light_bar_menu.h"

#include <algorithm>
#include <cstdint>

#include "platform/key_codes.h"
#include "platform/platform.h"

namespace orbeck {
namespace {

enum class Variant { kLightBar, kPopup };

// A bar given as a colour on black (0-15) is drawn reversed: black on that colour.
std::uint8_t AdjustedBarAttr(int barAttr) {
  int low = barAttr & 0xFF;
  // Bit 3 of the colour is dropped, as the top bit of an attribute can mean blink: 14 and 6 both
  // give 0x60. A value with a background, such as 0x1F, is kept.
  if ((low & 0xF0) == 0) return static_cast<std::uint8_t>((low & 7) << 4);
  return static_cast<std::uint8_t>(low);
}

// Writes each character of text at the cursor, stepping the cursor on after each one; at column
// 80 the cursor stays, and the rest of the text lands in that last cell.
void WriteRun(Console& console, std::string_view text, std::uint8_t firstAttr,
              std::uint8_t restAttr) {
  if (text.empty()) return;
  Cursor cursor = console.cursor();
  Cell* cells = &console.buffer().at(cursor.row, cursor.col);
  // Columns count from 1, so with 80 columns a text of five characters at column 78 has room for
  // 3: the first three are written, then the fifth replaces the third, and the cursor stops at 80.
  const std::size_t room = static_cast<std::size_t>(VideoBuffer::kCols - cursor.col + 1);
  const std::size_t written = std::min(text.size(), room);
  for (std::size_t i = 0; i < written; ++i) {
    cells[i] = Cell{static_cast<std::uint8_t>(text[i]), restAttr};
  }
  cells[0].attr = firstAttr;
  if (text.size() > room) {
    cells[room - 1] = Cell{static_cast<std::uint8_t>(text.back()), restAttr};
  }
  cursor.col = static_cast<int>(std::min(static_cast<std::size_t>(cursor.col) + text.size(),
                                         static_cast<std::size_t>(VideoBuffer::kCols)));
  console.SetCursor(cursor);
}

class Menu {
 public:
  Menu(Platform& platform, const std::vector<std::string>& items, int row, int col,
       int normalAttr, int hotkeyAttr, int barAttr)
      : platform_(platform),
        console_(platform.console()),
        items_(items),
        row_(row),
        col_(col),
        normalAttr_(static_cast<std::uint8_t>(normalAttr)),
        hotkeyAttr_(static_cast<std::uint8_t>(hotkeyAttr)),
        barAttr_(AdjustedBarAttr(barAttr)) {
    // Hot keys need a first character in every item, since the lookup reads items_[i][0]; one
    // empty item turns them off for the whole menu, and first letters then take the normal colour.
    hotkeysOn_ = hotkeyAttr != 0 && items.size() <= 25;
    for (const std::string& item : items) {
      if (item.empty()) {
        hotkeysOn_ = false;
        break;
      }
    }
  }

  // The first item sets the inner width, so a longer item would run over the right edge. The
  // inside is filled with blanks, so the box has to be drawn before Run writes the items.
  void DrawBox() {
    int width = items_.empty() ? 0 : static_cast<int>(items_[0].size());
    auto line = [&](int screenRow, std::uint8_t left, std::uint8_t fill, std::uint8_t right) {
      console_.Locate(screenRow, col_);
      console_.WriteCharAttr(left, normalAttr_);
      console_.Locate(screenRow, col_ + 1);
      console_.WriteCharAttr(fill, normalAttr_, width);
      console_.Locate(screenRow, col_ + 1 + width);
      console_.WriteCharAttr(right, normalAttr_);
    };
    int count = static_cast<int>(items_.size());
    line(row_, 218, 196, 191);  // ┌─┐
    for (int k = 1; k <= count; ++k) line(row_ + k, 179, ' ', 179);  // │ │
    line(row_ + count + 1, 192, 196, 217);  // └─┘
  }

  int Run(Variant variant) {
    for (std::size_t i = 0; i < items_.size(); ++i) DrawNormal(static_cast<int>(i));
    int last = static_cast<int>(items_.size()) - 1;
    int current = 0;
    int result = 0;
    for (;;) {
      DrawBar(current);
      // Zero means no choice yet, which works because items are numbered from 1. Testing after
      // DrawBar leaves the bar on the chosen item; Esc, and Left or Right in a pop-up, return with
      // it taken off.
      if (result != 0) return result;
      int key = platform_.ReadKey();
      DrawNormal(current);
      switch (key) {
        case key::kEsc:
          return 0;
        case key::kLeft:
          if (variant == Variant::kPopup) return -1;
          SelectByHotKeyOrBeep(key, current, result);
          break;
        case key::kRight:
          if (variant == Variant::kPopup) return -2;
          SelectByHotKeyOrBeep(key, current, result);
          break;
        case key::kUp:
          if (current > 0) {
            --current;
          } else if (variant == Variant::kPopup) {
            current = last;
          } else {
            console_.Beep();
          }
          break;
        case key::kDown:
          if (current < last) {
            ++current;
          } else if (variant == Variant::kPopup) {
            current = 0;
          } else {
            console_.Beep();
          }
          break;
        case key::kHome:
          if (current == 0) console_.Beep();
          current = 0;
          break;
        case key::kEnd:
          if (current == last) console_.Beep();
          current = last;
          break;
        case key::kEnter:
          result = current + 1;
          break;
        default:
          SelectByHotKeyOrBeep(key, current, result);
          break;
      }
    }
  }

 private:
  // Any other key: a hot key selects its item; everything else beeps. Only ordinary keys take
  // part in the lookup, so an extended key (whose low byte could equal a letter) never selects.
  void SelectByHotKeyOrBeep(int key, int& current, int& result) {
    if (hotkeysOn_ && key >= 1 && key <= 255) {
      // Setting bit 0x20 folds ASCII case: Q (0x51) and q (0x71) both become 0x71. When several
      // items share a first letter, the first of them is chosen.
      int wanted = (key & 0xFF) | 0x20;
      for (std::size_t i = 0; i < items_.size(); ++i) {
        if ((static_cast<unsigned char>(items_[i][0]) | 0x20) == wanted) {
          current = static_cast<int>(i);
          result = current + 1;
          return;
        }
      }
    }
    console_.Beep();
  }

  void DrawNormal(int index) {
    console_.Locate(row_ + index + 1, col_ + 1);
    WriteRun(console_, items_[index], hotkeysOn_ ? hotkeyAttr_ : normalAttr_, normalAttr_);
  }

  void DrawBar(int index) {
    console_.Locate(row_ + index + 1, col_ + 1);
    WriteRun(console_, items_[index], barAttr_, barAttr_);
  }

  Platform& platform_;
  Console& console_;
  const std::vector<std::string>& items_;
  int row_;
  int col_;
  std::uint8_t normalAttr_;
  std::uint8_t hotkeyAttr_;
  std::uint8_t barAttr_;
  bool hotkeysOn_ = false;
};

}  // namespace

int LightBarMenu(Platform& platform, const std::vector<std::string>& items, int row, int col,
                 int normalAttr, int hotkeyAttr, int barAttr) {
  // Run puts the bar on item 0 before it reads a key, so an empty list must not get that far.
  if (items.empty()) return 0;
  Menu menu(platform, items, row, col, normalAttr, hotkeyAttr, barAttr);
  return menu.Run(Variant::kLightBar);
}

int PopupMenu(Platform& platform, const std::vector<std::string>& items, int row, int col,
              int normalAttr, int hotkeyAttr, int barAttr) {
  if (items.empty()) return 0;
  Menu menu(platform, items, row, col, normalAttr, hotkeyAttr, barAttr);
  menu.DrawBox();
  return menu.Run(Variant::kPopup);
}

}  // namespace orbeck
