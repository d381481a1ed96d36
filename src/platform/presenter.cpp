/*
 * Builds each frame as one string of escape sequences and UTF-8 text and hands it to the sink. The
 * helpers append a sequence only when it differs from the remembered terminal state, and update
 * that state as they append. Code that adds sequences of its own must therefore correct the state
 * too. Resize marks all of it unknown, which makes the next frame a full repaint.
 */
#include "platform/presenter.h"

#include <algorithm>
#include <array>

#include "platform/cp437.h"

namespace orbeck {
namespace {

// The PC's colour order (blue, green, cyan, red, magenta, brown, grey) against ANSI's (red,
// green, yellow, blue, magenta, cyan, white).
constexpr std::array<int, 8> kAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};

// DECSCUSR styles: the PC cursor blinks, as an underline (start line 6 or 7) in overwrite
// mode and as a taller block (start line 4 or less) in insert mode.
constexpr int kBlinkingBlock = 1;
constexpr int kBlinkingUnderline = 3;
constexpr int kUnderlineStartLine = 5;

}  // namespace

Presenter::Presenter(Sink sink, int colours, Clock clock)
    : sink_(std::move(sink)), boldForBright_(colours < 16), clock_(std::move(clock)) {}

void Presenter::Resize(int rows, int cols) {
  tooSmall_ = rows < VideoBuffer::kRows || cols < VideoBuffer::kCols;
  cols_ = cols;
  noticeShown_ = false;
  sent_.clear();
  attr_ = -1;
  row_ = col_ = 0;
  cursorVisible_.reset();
  cursorStyle_ = -1;
}

void Presenter::PresentProgress(const VideoBuffer& buffer, long beepCount) {
  // A skipped frame loses nothing: its changed cells and beeps are still found by the next one.
  // Frames from Present also restart the interval.
  if (lastFrame_ && clock_() - *lastFrame_ < kProgressInterval) return;
  Present(buffer, beepCount);
}

void Presenter::Present(const VideoBuffer& buffer, long beepCount) {
  lastFrame_ = clock_();
  std::string out;
  for (; beepsRung_ < beepCount; ++beepsRung_) out += '\a';

  if (tooSmall_) {
    // The notice is sent once until the next Resize, cut to the terminal's width; beeps still go
    // out meanwhile.
    if (!noticeShown_) {
      std::string_view notice(kSizeNotice);
      out += "\x1b[0m\x1b[?25l\x1b[2J\x1b[H";
      out += notice.substr(0, static_cast<std::size_t>(std::max(cols_, 0)));
      noticeShown_ = true;
    }
    if (!out.empty()) sink_(out);
    return;
  }

  // Resize empties sent_, so its old contents are not compared. Colours are reset before the
  // clear, which on many terminals fills with the current background.
  bool repaint = sent_.empty();
  if (repaint) {
    out += "\x1b[0m\x1b[2J";
    attr_ = -1;
    sent_.resize(buffer.cells.size());
  }
  for (int row = 1; row <= VideoBuffer::kRows; ++row) {
    for (int col = 1; col <= VideoBuffer::kCols; ++col) {
      std::size_t i = static_cast<std::size_t>((row - 1) * VideoBuffer::kCols + (col - 1));
      const Cell& cell = buffer.cells[i];
      if (!repaint && cell == sent_[i]) continue;
      MoveTo(out, row, col);
      AppendAttr(out, cell.attr);
      out += Cp437ToUtf8(cell.ch);
      sent_[i] = cell;
      // After column 80 the terminal's cursor waits at the margin; its place is not known.
      col_ = col < VideoBuffer::kCols ? col + 1 : 0;
    }
  }
  AppendCursor(out, buffer.cursor);
  if (!out.empty()) sink_(out);
}

void Presenter::MoveTo(std::string& out, int row, int col) {
  if (row == row_ && col == col_) return;
  out += "\x1b[" + std::to_string(row) + ';' + std::to_string(col) + 'H';
  row_ = row;
  col_ = col;
}

void Presenter::AppendAttr(std::string& out, std::uint8_t attr) {
  if (attr == attr_) return;
  int fg = attr & 0x0f;
  int bg = (attr >> 4) & 0x07;
  // The leading 0 drops bold and blink left from the previous attribute. For 0x1E, fg is 14 and bg
  // is 1: this gives 0;1;33;44 with bold, or 0;93;44 with 16 colours.
  out += "\x1b[0;";
  if (fg < 8) {
    out += std::to_string(30 + kAnsiColour[fg]);
  } else if (boldForBright_) {
    out += "1;" + std::to_string(30 + kAnsiColour[fg - 8]);
  } else {
    out += std::to_string(90 + kAnsiColour[fg - 8]);
  }
  out += ';' + std::to_string(40 + kAnsiColour[bg]);
  if (attr & 0x80) out += ";5";
  out += 'm';
  attr_ = attr;
}

void Presenter::AppendCursor(std::string& out, const Cursor& cursor) {
  if (cursor.visible) {
    MoveTo(out, std::clamp(cursor.row, 1, VideoBuffer::kRows),
           std::clamp(cursor.col, 1, VideoBuffer::kCols));
    int style = cursor.startLine >= kUnderlineStartLine ? kBlinkingUnderline : kBlinkingBlock;
    if (style != cursorStyle_) {
      out += "\x1b[" + std::to_string(style) + " q";
      cursorStyle_ = style;
    }
  }
  // An unset cursorVisible_ differs from both true and false, so the first frame after Resize
  // states the visibility.
  if (cursorVisible_ != cursor.visible) {
    out += cursor.visible ? "\x1b[?25h" : "\x1b[?25l";
    cursorVisible_ = cursor.visible;
  }
}

std::string Presenter::LastScreen(const VideoBuffer& buffer) {
  std::string out;
  for (int row = 1; row <= VideoBuffer::kRows; ++row) {
    for (int col = 1; col <= VideoBuffer::kCols; ++col) {
      const Cell& cell = buffer.at(row, col);
      AppendAttr(out, cell.attr);
      out += Cp437ToUtf8(cell.ch);
    }
    out += "\x1b[0m\r\n";
    // The reset above bypassed AppendAttr, so the next row must state its colours again.
    attr_ = -1;
  }
  return out;
}

}  // namespace orbeck
