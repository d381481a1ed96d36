#include "platform/screen/presenter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

namespace orbeck {
namespace {

// The PC's colour order (blue, green, cyan, red, magenta, brown, grey) against ANSI's (red,
// green, yellow, blue, magenta, cyan, white).
constexpr std::array<int, 8> kAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};

// The VGA palette's RGB for each PC colour.
constexpr std::array<int, 16> kVgaPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// A PC colour on a direct-colour terminal. Some direct-colour entries keep the numbers below 8,
// 16 or 256 for their palette (xterm-direct256 all 256), so black and blue (0x0000AA), whose
// values lie there, go as the palette's black and blue.
int DirectColour(int pcColour) {
  const int rgb = kVgaPalette[static_cast<std::size_t>(pcColour)];
  return rgb < 256 ? kAnsiColour[static_cast<std::size_t>(pcColour & 7)] : rgb;
}

// The SGR parameters of a colour: 30-37, 90-97 and 40-47 for the palette, 38;2 and 48;2 with
// the red, green and blue for an RGB value.
std::string SgrColour(int colour, bool background) {
  if (colour >= 256) {
    return std::string(background ? "48;2;" : "38;2;") + std::to_string(colour >> 16) + ';' +
           std::to_string((colour >> 8) & 0xff) + ';' + std::to_string(colour & 0xff);
  }
  if (background) return std::to_string(40 + colour);
  return std::to_string(colour < 8 ? 30 + colour : 90 + colour - 8);
}

// DECSCUSR styles: the PC cursor blinks, as an underline in overwrite mode (two scan lines:
// 6-7 in colour, 11-12 in monochrome) and as a taller block in insert mode.
constexpr int kBlinkingBlock = 1;
constexpr int kBlinkingUnderline = 3;
constexpr int kUnderlineLines = 2;

// The backgrounds a monochrome terminal shows in normal video: black, and blue, on which the
// menu panel and the title panel stand.
bool IsDarkBackground(int pcColour) { return pcColour == 0 || pcColour == 1; }

static_assert(sizeof(Cell) == 2, "a cell compares as one 16-bit value, a row as plain bytes");
bool SameCell(Cell a, Cell b) {
  return std::bit_cast<std::uint16_t>(a) == std::bit_cast<std::uint16_t>(b);
}

// The first column, from col on (columns counted from 0), where the row now differs from what
// was sent, or kCols. A changed row is mostly unchanged cells: they are passed four at a time,
// eight bytes in one comparison, and the four that hold a change are looked at one by one.
int FirstChangedColumn(const Cell* now, const Cell* was, int col) {
  constexpr int kCellsPerWord = sizeof(std::uint64_t) / sizeof(Cell);
  for (; col + kCellsPerWord <= VideoBuffer::kCols; col += kCellsPerWord) {
    std::uint64_t nowWord;
    std::uint64_t wasWord;
    std::memcpy(&nowWord, now + col, sizeof nowWord);
    std::memcpy(&wasWord, was + col, sizeof wasWord);
    if (nowWord != wasWord) break;
  }
  while (col < VideoBuffer::kCols && SameCell(now[col], was[col])) ++col;
  return col;
}

}  // namespace

TerminalControls AnsiControls(int colours) {
  TerminalControls controls;
  controls.colours = colours;
  controls.moveTo = [](int row, int col) {
    return "\x1b[" + std::to_string(row) + ';' + std::to_string(col) + 'H';
  };
  controls.resetAttributes = "\x1b[0m";
  controls.rendition = [](const Rendition& r) {
    std::string out = "\x1b[0";
    if (r.bold) out += ";1";
    if (r.foreground >= 0) out += ';' + SgrColour(r.foreground, false);
    if (r.background >= 0) out += ';' + SgrColour(r.background, true);
    if (r.blink) out += ";5";
    if (r.reverse) out += ";7";
    return out + 'm';
  };
  controls.clearScreen = "\x1b[2J";
  controls.ringBell = "\a";
  controls.cursorHidden = "\x1b[?25l";
  controls.cursorShown = "\x1b[?25h";
  controls.cursorStyle = [](int style) { return "\x1b[" + std::to_string(style) + " q"; };
  controls.glyphs = Utf8Glyphs();
  return controls;
}

Presenter::Presenter(Sink sink, TerminalControls controls, Clock clock)
    : sink_(std::move(sink)), controls_(std::move(controls)), clock_(std::move(clock)) {}

Presenter::Presenter(Sink sink, int colours, Clock clock)
    : Presenter(std::move(sink), AnsiControls(colours), std::move(clock)) {}

void Presenter::Resize(int rows, int cols) {
  tooSmall_ = rows < VideoBuffer::kRows || cols < VideoBuffer::kCols;
  rows_ = rows;
  cols_ = cols;
  noticeShown_ = false;
  sent_.clear();
  attr_ = -1;
  lineDrawing_.reset();
  row_ = col_ = 0;
  cursorVisible_.reset();
  cursorStyle_ = -1;
}

void Presenter::PresentProgress(const VideoBuffer& buffer, long beepCount) {
  if (lastFrame_ && clock_() - *lastFrame_ < kProgressInterval) return;
  Present(buffer, beepCount);
}

std::string Presenter::TakeBells(long beepCount) {
  std::string out;
  AppendBells(out, beepCount);
  return out;
}

void Presenter::AppendBells(std::string& out, long beepCount) {
  for (; beepsRung_ < beepCount; ++beepsRung_) out += controls_.ringBell;
}

void Presenter::Present(const VideoBuffer& buffer, long beepCount) {
  lastFrame_ = clock_();
  // One buffer for every frame, so that a frame allocates nothing once the first has been sent.
  std::string& out = frame_;
  out.clear();
  AppendBells(out, beepCount);

  if (tooSmall_) {
    if (!noticeShown_) {
      std::string_view notice(kSizeNotice);
      out += controls_.resetAttributes + controls_.cursorHidden + controls_.clearScreen;
      if (controls_.moveTo) out += controls_.moveTo(1, 1);
      lineDrawing_.reset();
      SetLineDrawing(out, false);
      out += notice.substr(0, static_cast<std::size_t>(std::max(cols_, 0)));
      noticeShown_ = true;
    }
    if (!out.empty()) sink_(out);
    return;
  }

  bool repaint = sent_.empty();
  if (repaint) {
    out += controls_.resetAttributes + controls_.clearScreen;
    attr_ = -1;
    lineDrawing_.reset();
    sent_.resize(buffer.cells.size());
  }
  for (int row = 1; row <= VideoBuffer::kRows; ++row) {
    const std::size_t rowStart = static_cast<std::size_t>((row - 1) * VideoBuffer::kCols);
    const Cell* now = &buffer.cells[rowStart];
    Cell* was = &sent_[rowStart];
    // Most rows of most frames are as sent: one comparison of the row's bytes passes them by.
    if (!repaint && std::memcmp(now, was, VideoBuffer::kCols * sizeof(Cell)) == 0) continue;
    // Each run of changed cells goes out after one cursor move (a repaint is one run a row).
    for (int col = 0; col < VideoBuffer::kCols;) {
      const int start = repaint ? col : FirstChangedColumn(now, was, col);
      if (start == VideoBuffer::kCols) break;
      int end = repaint ? VideoBuffer::kCols : start + 1;
      while (end < VideoBuffer::kCols && !SameCell(now[end], was[end])) ++end;
      // On a terminal that wraps at once the bottom-right cell is written in a way of its own.
      const bool bottomRight = controls_.wrapsAtOnce && row == VideoBuffer::kRows &&
                               end == VideoBuffer::kCols;
      const int written = bottomRight ? end - 1 : end;
      if (start < written) {
        MoveTo(out, row, start + 1);
        for (int c = start; c < written; ++c) {
          AppendAttr(out, now[c].attr);
          AppendGlyph(out, now[c].ch);
        }
        col_ = written + 1;
      }
      if (bottomRight) AppendBottomRightCell(out, now[end - 2], now[end - 1]);
      std::copy(now + start, now + end, was + start);
      // After column 80 the terminal's cursor waits at the margin; its place is not known.
      col_ = end < VideoBuffer::kCols ? end + 1 : 0;
      col = end;
    }
  }
  AppendCursor(out, buffer.cursor);
  if (!out.empty()) sink_(out);
}

void Presenter::MoveTo(std::string& out, int row, int col) {
  if (row == row_ && col == col_) return;
  if (controls_.moveTo) {
    std::string& move = moves_[static_cast<std::size_t>((row - 1) * VideoBuffer::kCols + col - 1)];
    if (move.empty()) move = controls_.moveTo(row, col);
    out += move;
  }
  row_ = row;
  col_ = col;
}

Rendition Presenter::RenditionOf(std::uint8_t attr) const {
  const int fg = attr & 0x0f;
  const int bg = (attr >> 4) & 0x07;
  Rendition r;
  r.blink = (attr & 0x80) != 0;
  if (controls_.colours < 8) {
    r.reverse = !IsDarkBackground(bg);
    r.bold = fg >= 8;
    return r;
  }
  if (controls_.colours >= kDirectColours) {
    r.foreground = DirectColour(fg);
    r.background = DirectColour(bg);
    return r;
  }
  r.background = kAnsiColour[bg];
  if (fg < 8) {
    r.foreground = kAnsiColour[fg];
  } else if (controls_.colours < 16) {
    r.foreground = kAnsiColour[fg - 8];
    r.bold = true;
  } else {
    r.foreground = 8 + kAnsiColour[fg - 8];
  }
  return r;
}

void Presenter::AppendAttr(std::string& out, std::uint8_t attr) {
  if (attr == attr_) return;
  std::string& rendition = renditions_[attr];
  if (rendition.empty()) rendition = controls_.rendition(RenditionOf(attr));
  out += rendition;
  attr_ = attr;
  lineDrawing_.reset();  // a rendition starts from the attributes reset, which may end it
}

void Presenter::SetLineDrawing(std::string& out, bool on) {
  if (controls_.lineDrawingOn.empty() || lineDrawing_ == on) return;
  out += on ? controls_.lineDrawingOn : controls_.lineDrawingOff;
  lineDrawing_ = on;
}

void Presenter::AppendGlyph(std::string& out, std::uint8_t ch) {
  const TerminalGlyph& glyph = controls_.glyphs[ch];
  SetLineDrawing(out, glyph.lineDrawing);
  out += glyph.text;
}

void Presenter::AppendBottomRightCell(std::string& out, Cell beforeLast, Cell last) {
  if (controls_.insertOn.empty()) return;
  // The last cell is written one column early and pushed into place by the one before it.
  constexpr int kRow = VideoBuffer::kRows;
  constexpr int kBeforeLast = VideoBuffer::kCols - 1;
  MoveTo(out, kRow, kBeforeLast);
  AppendAttr(out, last.attr);
  AppendGlyph(out, last.ch);
  col_ = kBeforeLast + 1;
  MoveTo(out, kRow, kBeforeLast);
  out += controls_.insertOn;
  AppendAttr(out, beforeLast.attr);
  AppendGlyph(out, beforeLast.ch);
  out += controls_.insertOff;
}

void Presenter::AppendCursor(std::string& out, const Cursor& cursor) {
  if (!cursor.visible && controls_.cursorHidden.empty()) MoveTo(out, VideoBuffer::kRows, 1);
  if (cursor.visible) {
    MoveTo(out, std::clamp(cursor.row, 1, VideoBuffer::kRows),
           std::clamp(cursor.col, 1, VideoBuffer::kCols));
    int lines = cursor.endLine - cursor.startLine + 1;
    int style = lines <= kUnderlineLines ? kBlinkingUnderline : kBlinkingBlock;
    if (style != cursorStyle_ && controls_.cursorStyle) {
      out += controls_.cursorStyle(style);
      cursorStyle_ = style;
    }
  }
  if (cursorVisible_ != cursor.visible) {
    out += cursor.visible ? controls_.cursorShown : controls_.cursorHidden;
    cursorVisible_ = cursor.visible;
  }
}

std::string Presenter::LastScreen(const VideoBuffer& buffer) {
  std::string out;
  const int width = std::clamp(cols_, 1, VideoBuffer::kCols);
  for (int row = 1; row <= VideoBuffer::kRows; ++row) {
    for (int col = 1; col <= width; ++col) {
      const Cell& cell = buffer.at(row, col);
      AppendAttr(out, cell.attr);
      AppendGlyph(out, cell.ch);
    }
    SetLineDrawing(out, false);
    out += controls_.resetAttributes;
    if (!controls_.wrapsAtOnce || width < cols_) out += "\r\n";
    attr_ = -1;
    lineDrawing_.reset();
  }
  return out;
}

}  // namespace orbeck
