#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "platform/screen/video_buffer.h"

namespace orbeck {

// The console operations of the PC text screen, as rules about the VideoBuffer. Both the
// Terminal and the Headless platform own one; only the presenter differs.
//
// Two families of writes:
// - coloured output (Print, PrintLine, PrintNumber, ClearScreen) uses the current colour, which
//   only SetColor changes;
// - the cell-level BIOS writes of the menus and editors (WriteCharAttr, Teletype, ClearRect)
//   never change the current colour.
class Console {
 public:
  VideoBuffer& buffer() { return buffer_; }
  const VideoBuffer& buffer() const { return buffer_; }

  // Foreground 0-15, plus 16 to blink; background 0-7.
  void SetColor(int foreground, int background);
  std::uint8_t currentAttr() const { return attr_; }

  // Moves the cursor to row 1-25, column 1-80.
  void Locate(int row, int col);
  void ShowCursor(bool visible);

  // Writes text at the cursor in the current colour; every byte is drawn as its glyph. Text
  // running past column 80 continues on the next row. The text window is rows 1-24: a line end
  // (or a wrap) on row 24 scrolls rows 1-24 up one row; row 25 never scrolls.
  void Print(std::string_view text);
  void PrintLine(std::string_view text = {});
  // Locate, then Print.
  void PrintAt(int row, int col, std::string_view text);
  // The whole-number form: a blank or "-", the digits, one blank.
  void PrintNumber(long value);
  // Blanks the screen in the current colour; cursor to row 1, column 1.
  void ClearScreen();

  void Beep() { ++beeps_; }
  // How many beeps have sounded so far; the Terminal rings the bell for each new one.
  long beepCount() const { return beeps_; }

  // BIOS-like cell operations (rows and columns counted from 1).
  void SetCursorShape(int startLine, int endLine);
  const Cursor& cursor() const { return buffer_.cursor; }
  void SetCursor(const Cursor& cursor) { buffer_.cursor = cursor; }
  // Writes ch in attr count times from the cursor on, without moving the cursor. Inline: the
  // menus write each of their cells with it.
  void WriteCharAttr(std::uint8_t ch, std::uint8_t attr, int count = 1) {
    const Cursor& c = buffer_.cursor;
    const int index = (c.row - 1) * VideoBuffer::kCols + (c.col - 1);
    const int end = std::min<int>(index + std::max(count, 0), VideoBuffer::kRows * VideoBuffer::kCols);
    for (int i = index; i < end; ++i) buffer_.cells[static_cast<std::size_t>(i)] = Cell{ch, attr};
  }
  // Writes ch at the cursor keeping the cell's attribute, and moves the cursor on.
  void Teletype(std::uint8_t ch);
  // Blanks the rectangle in attr.
  void ClearRect(int top, int left, int bottom, int right, std::uint8_t attr);
  // A monochrome display (the Terminal platform's, when the terminal has fewer than 8
  // colours): the editors then use the monochrome cursor shapes.
  bool IsMonochrome() const { return monochrome_; }
  void SetMonochrome(bool monochrome) { monochrome_ = monochrome; }

 private:
  void PutGlyph(std::uint8_t ch, std::uint8_t attr);
  void LineEnd();
  void ScrollTextWindow();

  VideoBuffer buffer_;
  std::uint8_t attr_ = 0x07;
  // A write into column 80 leaves the cursor "past" the row; the next glyph or line end then
  // moves it down, so an 80-character write does not scroll on its own.
  bool pendingWrap_ = false;
  long beeps_ = 0;
  bool monochrome_ = false;
};

}  // namespace orbeck
