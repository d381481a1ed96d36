/*
 * Applies text output to the cells and cursor of a VideoBuffer. Print copies short text straight
 * into a row and sends the rest through PutGlyph, which wraps by calling LineEnd, and that scrolls
 * on row 24. They share pendingWrap_: filling column 80 only sets it, and the next glyph makes the
 * move, unless Locate, LineEnd or Teletype clears it first.
 */
#include "platform/screen/console.h"

#include <algorithm>
#include <string>

namespace orbeck {

void Console::SetColor(int foreground, int background) {
  // Bits 0-3 hold the foreground, 4-6 the background and 7 the blink: foreground 17 on background
  // 1 gives 0x91.
  attr_ = static_cast<std::uint8_t>((foreground & 15) | ((background & 7) << 4) |
                                    (foreground >= 16 ? 0x80 : 0));
}

void Console::Locate(int row, int col) {
  buffer_.cursor.row = std::clamp(row, 1, VideoBuffer::kRows);
  buffer_.cursor.col = std::clamp(col, 1, VideoBuffer::kCols);
  pendingWrap_ = false;
}

void Console::ShowCursor(bool visible) { buffer_.cursor.visible = visible; }

void Console::ScrollTextWindow() {
  auto& cells = buffer_.cells;
  constexpr int kCols = VideoBuffer::kCols;
  // Source and destination overlap, which std::copy allows here because the destination starts
  // first.
  std::copy(cells.begin() + kCols, cells.begin() + 24 * kCols, cells.begin());
  std::fill(cells.begin() + 23 * kCols, cells.begin() + 24 * kCols, Cell{' ', attr_});
}

void Console::LineEnd() {
  pendingWrap_ = false;
  buffer_.cursor.col = 1;
  if (buffer_.cursor.row == 24) {
    ScrollTextWindow();
  } else if (buffer_.cursor.row < 24) {
    ++buffer_.cursor.row;
  }
  // Row 25 is outside the text window: the cursor stays on it.
}

void Console::PutGlyph(std::uint8_t ch, std::uint8_t attr) {
  // The delayed wrap comes before the cell is chosen, as it changes the row or scrolls.
  if (pendingWrap_) LineEnd();
  Cursor& c = buffer_.cursor;
  buffer_.at(c.row, c.col) = Cell{ch, attr};
  if (c.col == VideoBuffer::kCols) {
    pendingWrap_ = true;
  } else {
    ++c.col;
  }
}

void Console::Print(std::string_view text) {
  Cursor& c = buffer_.cursor;
  // Text that ends before column 80 neither wraps nor scrolls: its cells are copied in a row.
  if (!pendingWrap_ && static_cast<std::size_t>(c.col) + text.size() <= VideoBuffer::kCols) {
    // From column 70, ten characters fill columns 70-79 and leave the cursor on 80; an eleventh
    // takes the loop below.
    Cell* cell = &buffer_.at(c.row, c.col);
    for (char ch : text) *cell++ = Cell{static_cast<std::uint8_t>(ch), attr_};
    c.col += static_cast<int>(text.size());
    return;
  }
  for (char ch : text) PutGlyph(static_cast<std::uint8_t>(ch), attr_);
}

void Console::PrintAt(int row, int col, std::string_view text) {
  Locate(row, col);
  Print(text);
}

void Console::PrintLine(std::string_view text) {
  Print(text);
  // After exactly 80 characters from column 1 this clears the pending wrap and moves down once,
  // leaving no blank row.
  LineEnd();
}

void Console::PrintNumber(long value) {
  std::string text = value < 0 ? "-" : " ";
  text += std::to_string(value < 0 ? -value : value);
  text += ' ';
  Print(text);
}

void Console::ClearScreen() {
  buffer_.cells.fill(Cell{' ', attr_});
  Locate(1, 1);
}

void Console::SetCursorShape(int startLine, int endLine) {
  buffer_.cursor.startLine = startLine;
  buffer_.cursor.endLine = endLine;
}

void Console::Teletype(std::uint8_t ch) {
  Cursor& c = buffer_.cursor;
  buffer_.at(c.row, c.col).ch = ch;
  pendingWrap_ = false;
  // Nothing scrolls here: at row 25, column 80 the cursor stays put.
  if (c.col < VideoBuffer::kCols) {
    ++c.col;
  } else if (c.row < VideoBuffer::kRows) {
    c.col = 1;
    ++c.row;
  }
}

void Console::ClearRect(int top, int left, int bottom, int right, std::uint8_t attr) {
  // Parts outside the screen are cut off, and a rectangle with top below bottom draws nothing.
  for (int row = std::max(top, 1); row <= std::min(bottom, VideoBuffer::kRows); ++row) {
    for (int col = std::max(left, 1); col <= std::min(right, VideoBuffer::kCols); ++col) {
      buffer_.at(row, col) = Cell{' ', attr};
    }
  }
}

}  // namespace orbeck
