#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace orbeck {

// One screen cell of the PC's text memory: a code page 437 byte and an attribute byte
// (foreground in bits 0-3, background in bits 4-6, blink in bit 7).
struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

// The cursor: position counted from 1, visibility and shape as start/end scan lines.
struct Cursor {
  int row = 1;
  int col = 1;
  bool visible = true;
  int startLine = 6;
  int endLine = 7;
  bool operator==(const Cursor&) const = default;
};

// The 80 x 25 screen as a plain value. The program draws into it; the Terminal presenter
// copies it to the terminal and tests read it back.
struct VideoBuffer {
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  std::array<Cell, kRows * kCols> cells{};
  Cursor cursor;

  Cell& at(int row, int col) { return cells[(row - 1) * kCols + (col - 1)]; }
  const Cell& at(int row, int col) const { return cells[(row - 1) * kCols + (col - 1)]; }

  // The characters of one row (1-25) as UTF-8, code page 437 glyphs included.
  std::string RowText(int row) const;
  // The same for columns [col, col + width) of a row.
  std::string Text(int row, int col, int width) const;
  // The whole screen, one row per line.
  std::string ScreenText() const;

  bool operator==(const VideoBuffer&) const = default;
};

}  // namespace orbeck
