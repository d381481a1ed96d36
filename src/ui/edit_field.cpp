#include "ui/edit_field.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "platform/key_codes.h"
#include "platform/platform.h"

namespace orbeck {
namespace {

// The keys that may end an edit; the editor returns the index of the one pressed.
constexpr std::array<int, 51> kExitKeys = [] {
  std::array<int, 51> keys{key::kEsc,    key::kEnter, key::kCtrlEnter, key::kTab,
                           key::kShiftTab, key::kUp,  key::kDown,      key::kPgUp,
                           key::kPgDn,   key::kCtrlG, key::kCtrlA};
  for (int f = 0; f < 10; ++f) {
    keys[11 + f] = key::kF1 - f;
    keys[21 + f] = key::kShiftF1 - f;
    keys[31 + f] = key::kCtrlF1 - f;
    keys[41 + f] = key::kAltF1 - f;
  }
  return keys;
}();

struct CursorShape {
  int start;
  int end;
};

CursorShape ShapeFor(bool insert, bool monochrome) {
  if (monochrome) return insert ? CursorShape{9, 12} : CursorShape{11, 12};
  return insert ? CursorShape{4, 7} : CursorShape{6, 7};
}

// The field's cells show the reversed colours of attr, without blink.
std::uint8_t DisplayAttr(int attr) {
  return static_cast<std::uint8_t>(((attr & 15) * 16 + attr / 16) & 127);
}

// Edits buffer on screen; columns_[i] is the screen column of index i (0..width), the last one
// just after the field.
class FieldEditor {
 public:
  FieldEditor(Platform& platform, std::string_view allowedChars, std::string& buffer, int row,
              std::vector<int> columns, int exitKeys)
      : platform_(platform),
        console_(platform.console()),
        allowed_(allowedChars),
        buffer_(buffer),
        row_(row),
        columns_(std::move(columns)),
        exitCount_(exitKeys >= 1 ? std::min(exitKeys + 1, 51) : 51),
        saved_(console_.cursor()) {
    // The cursor is shown while the field is edited, whatever it was before; it is put back
    // as it was (position, shape, visibility) when the edit ends.
    Cursor editing = saved_;
    editing.visible = true;
    console_.SetCursor(editing);
    SetShape();
  }

  int Run() {
    const int width = static_cast<int>(buffer_.size());
    int i = 0;
    for (;;) {
      Place(i);
      int key = platform_.ReadKey();
      switch (key) {
        case key::kIns:
          insert_ = !insert_;
          SetShape();
          continue;
        case key::kDel:
          if (i < width) DeleteAt(i);
          continue;
        case key::kBackspace:
          if (i > 0) DeleteAt(--i);
          continue;
        case key::kLeft:
          if (i == 0) {
            console_.Beep();
          } else {
            --i;
          }
          continue;
        case key::kRight:
          if (i < width) {
            ++i;
          } else {
            console_.Beep();
          }
          continue;
        case key::kHome:
          i = 0;
          continue;
        case key::kEnd: {
          // Zero bytes count as characters, not blanks.
          auto last = buffer_.find_last_not_of(' ');
          i = last == std::string::npos ? 0 : static_cast<int>(last) + 1;
          continue;
        }
        case key::kCtrlHome:
          std::fill(buffer_.begin(), buffer_.end(), ' ');
          i = 0;
          Redraw();
          continue;
        case key::kCtrlEnd:
          std::fill(buffer_.begin() + i, buffer_.end(), ' ');
          Redraw();
          continue;
        case key::kCtrlBackspace:
          std::fill(buffer_.begin(), buffer_.begin() + std::min(i + 1, width), ' ');
          Redraw();
          continue;
        default:
          break;
      }
      for (int k = 0; k < exitCount_; ++k) {
        if (key == kExitKeys[k]) {
          console_.SetCursor(saved_);
          return k;
        }
      }
      if (key < 32 || key > 126 || allowed_.find(static_cast<char>(key)) == std::string::npos ||
          i == width) {
        console_.Beep();
        continue;
      }
      if (insert_) {
        if (buffer_.back() != ' ') {
          console_.Beep();
          continue;
        }
        std::copy_backward(buffer_.begin() + i, buffer_.end() - 1, buffer_.end());
        buffer_[i] = ' ';
        Redraw();
      }
      buffer_[i] = static_cast<char>(key);
      Place(i);
      console_.Teletype(static_cast<std::uint8_t>(key));
      ++i;
    }
  }

  // Draws every character of the buffer in its column; the template's own characters (masked
  // fields) are never written over.
  void Redraw() {
    for (std::size_t k = 0; k < buffer_.size(); ++k) {
      Place(static_cast<int>(k));
      console_.Teletype(static_cast<std::uint8_t>(buffer_[k]));
    }
  }

  void DrawTemplate(int col, std::string_view tmpl) {
    Cursor cursor = console_.cursor();
    cursor.row = row_;
    cursor.col = col;
    console_.SetCursor(cursor);
    for (char ch : tmpl) console_.Teletype(static_cast<std::uint8_t>(ch));
  }

  void Place(int index) {
    Cursor cursor = console_.cursor();
    cursor.row = row_;
    cursor.col = std::min(columns_[index], VideoBuffer::kCols);
    console_.SetCursor(cursor);
  }

 private:
  void SetShape() {
    CursorShape shape = ShapeFor(insert_, console_.IsMonochrome());
    console_.SetCursorShape(shape.start, shape.end);
  }

  void DeleteAt(int index) {
    std::copy(buffer_.begin() + index + 1, buffer_.end(), buffer_.begin() + index);
    buffer_.back() = ' ';
    Redraw();
  }

  Platform& platform_;
  Console& console_;
  std::string_view allowed_;
  std::string& buffer_;
  int row_;
  std::vector<int> columns_;
  int exitCount_;
  Cursor saved_;
  bool insert_ = false;
};

}  // namespace

int EditField(Platform& platform, std::string_view allowedChars, std::string& buffer, int row,
              int col, int attr, int exitKeys) {
  if (buffer.empty()) return 1;
  const int width = static_cast<int>(buffer.size());
  platform.console().ClearRect(row, col, row, col + width - 1, DisplayAttr(attr));
  std::vector<int> columns;
  for (int i = 0; i <= width; ++i) columns.push_back(col + i);
  FieldEditor editor(platform, allowedChars, buffer, row, std::move(columns), exitKeys);
  editor.Redraw();
  return editor.Run();
}

int EditMaskedField(Platform& platform, std::string_view allowedChars, std::string& buffer,
                    std::string_view tmpl, int row, int col, int attr, int exitKeys) {
  if (buffer.empty()) return 1;
  Console& console = platform.console();
  const int length = static_cast<int>(tmpl.size());
  console.ClearRect(row, col, row, col + length - 1, DisplayAttr(attr));
  // The slot table: the template's blanks in order, then the column after the template. A
  // buffer longer than the template has blanks continues after it.
  std::vector<int> columns;
  for (int k = 0; k < length && columns.size() < buffer.size(); ++k) {
    if (tmpl[k] == ' ') columns.push_back(col + k);
  }
  for (int extra = 0; columns.size() < buffer.size(); ++extra) columns.push_back(col + length + extra);
  columns.push_back(std::max(col + length, columns.back() + 1));

  FieldEditor editor(platform, allowedChars, buffer, row, std::move(columns), exitKeys);
  editor.DrawTemplate(col, tmpl);
  editor.Redraw();
  return editor.Run();
}

}  // namespace orbeck
