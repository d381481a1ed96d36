/*
 * Turns screen cells into UTF-8 text; row and whole-screen reads both go through Text.
 */
#include "platform/screen/video_buffer.h"

#include "platform/text/cp437.h"

namespace orbeck {

std::string VideoBuffer::Text(int row, int col, int width) const {
  std::string out;
  // Clipped at the right edge: col 78 with width 5 yields columns 78 to 80.
  for (int c = col; c < col + width && c <= kCols; ++c) out += Cp437ToUtf8(at(row, c).ch);
  return out;
}

std::string VideoBuffer::RowText(int row) const { return Text(row, 1, kCols); }

std::string VideoBuffer::ScreenText() const {
  std::string out;
  for (int row = 1; row <= kRows; ++row) out += RowText(row) + "\n";
  return out;
}

}  // namespace orbeck
