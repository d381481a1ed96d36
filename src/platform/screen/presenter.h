#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/cp437.h"
#include "platform/screen/video_buffer.h"

namespace orbeck {

// The colour count of a direct-colour terminal, whose colour numbers are 0xRRGGBB values.
inline constexpr int kDirectColours = 1 << 24;

// How one cell is rendered: the colours as the terminal's setaf and setab take them (ANSI
// colours 0-15, 8-15 the bright ones; on a direct-colour terminal 0xRRGGBB values), or -1 where
// the terminal has no colours, and the attributes.
struct Rendition {
  int foreground = -1;
  int background = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
};

// What a terminal is sent for each thing the presenter does. The Terminal platform fills it from
// the terminal's terminfo entry; an empty string or function is a capability the terminal lacks,
// and the presenter does without it.
struct TerminalControls {
  // Below 16, bright foregrounds are sent as bold; below 8 the terminal counts as monochrome;
  // kDirectColours or more, the colours go as RGB values.
  int colours = 256;
  std::function<std::string(int row, int col)> moveTo;  // rows and columns counted from 1
  std::string resetAttributes;
  // Everything a rendition needs, from the attributes reset.
  std::function<std::string(const Rendition&)> rendition;
  std::string clearScreen;
  std::string ringBell;
  std::string cursorHidden;
  std::string cursorShown;
  // DECSCUSR styles (1 blinking block, 3 blinking underline).
  std::function<std::string(int style)> cursorStyle;
  std::string lineDrawingOn;
  std::string lineDrawingOff;
  GlyphTable glyphs;
  // The terminal moves to the next row as soon as a row's last column is written (terminfo's
  // am without xenl), so that writing the bottom-right cell scrolls the screen.
  bool wrapsAtOnce = false;
  // What makes the next character written push the rest of its row right: a blank cell opened
  // before it (ich1), or insert mode around it (smir, rmir). Empty where the terminal has none.
  std::string insertOn;
  std::string insertOff;
};

// The controls of an ANSI (xterm-compatible) terminal in UTF-8 with the given colours: what the
// presenter sends when it knows nothing else, and what its tests read.
TerminalControls AnsiControls(int colours);

// Copies the VideoBuffer to a terminal. It keeps a copy of what it last sent and sends only the
// cells that changed, moving the cursor only where the next cell is not where it stands and
// changing colours only when they differ; each frame goes out in one write.
//
// The PC's colours map onto the terminal's: on a direct-colour terminal as the VGA palette's
// RGB values, 16 or more colours as they are, fewer than 16 with bright foregrounds as bold,
// fewer than 8 (monochrome) as attributes: a background other than black or blue in reverse
// video (the light bars, the entry fields, the status panel's headings), a bright foreground
// in bold, blink as blink.
//
// On a terminal that wraps at once the bottom-right cell is written through insertOn, or left
// unwritten where the terminal cannot insert. A cursor the terminal cannot hide rests in the
// bottom-left corner, which no screen uses, after each frame that hides it.
class Presenter {
 public:
  using Sink = std::function<void(std::string_view bytes)>;
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  static constexpr std::chrono::milliseconds kProgressInterval{50};
  static constexpr const char* kSizeNotice =
      "ORBECK needs a terminal of 80 x 25. Please resize it.";

  Presenter(Sink sink, TerminalControls controls, Clock clock = std::chrono::steady_clock::now);
  // An ANSI terminal in UTF-8 with the given number of colours.
  Presenter(Sink sink, int colours, Clock clock = std::chrono::steady_clock::now);

  // Shows the buffer, and rings the bell once for each beep since the last frame.
  void Present(const VideoBuffer& buffer, long beepCount);
  // The same during long work, at most once every kProgressInterval.
  void PresentProgress(const VideoBuffer& buffer, long beepCount);
  // The terminal's size, at start and after each resize: what was sent is forgotten and the
  // next frame repaints the whole buffer, or shows kSizeNotice while the terminal is too small.
  void Resize(int rows, int cols);
  // Forgets what the terminal shows, so that the next frame repaints it all.
  void Repaint() { Resize(rows_, cols_); }
  // True while the terminal is smaller than 80 x 25 and shows the notice.
  bool tooSmall() const { return tooSmall_; }

  // The bells still owed for the beeps up to beepCount; they count as rung.
  std::string TakeBells(long beepCount);
  // The screen for the normal screen after ORBECK ends, so that the title panel or the fatal
  // error screen stays in view in its colours: every row cut to the terminal's width, in the
  // cells' colours, then the attributes reset and CR LF (none after a row as wide as a terminal
  // that wraps at once, which has moved to the next line already).
  std::string LastScreen(const VideoBuffer& buffer);

 private:
  Rendition RenditionOf(std::uint8_t attr) const;
  void AppendAttr(std::string& out, std::uint8_t attr);
  void AppendGlyph(std::string& out, std::uint8_t ch);
  // Switches the terminal into its line-drawing set or out of it, where it has one.
  void SetLineDrawing(std::string& out, bool on);
  // The bottom-right cell and the one before it, on a terminal that wraps at once.
  void AppendBottomRightCell(std::string& out, Cell beforeLast, Cell last);
  void AppendCursor(std::string& out, const Cursor& cursor);
  void MoveTo(std::string& out, int row, int col);
  void AppendBells(std::string& out, long beepCount);

  Sink sink_;
  TerminalControls controls_;
  // The controls' cursor moves (one per cell) and renditions (one per attribute), each made on
  // its first use: they never change, and terminfo takes far longer to make them than to send.
  std::array<std::string, VideoBuffer::kRows * VideoBuffer::kCols> moves_;
  std::array<std::string, 256> renditions_;
  std::string frame_;
  Clock clock_;
  std::optional<std::chrono::steady_clock::time_point> lastFrame_;
  long beepsRung_ = 0;

  bool tooSmall_ = false;
  int rows_ = VideoBuffer::kRows;
  int cols_ = VideoBuffer::kCols;
  bool noticeShown_ = false;

  // What the terminal shows; empty, -1 or nullopt where it is not known.
  std::vector<Cell> sent_;
  int attr_ = -1;
  std::optional<bool> lineDrawing_;
  int row_ = 0;  // where the terminal's cursor stands, 0 when not known
  int col_ = 0;
  std::optional<bool> cursorVisible_;
  int cursorStyle_ = -1;
};

}  // namespace orbeck
