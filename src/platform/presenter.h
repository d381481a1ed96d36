#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/video_buffer.h"

namespace orbeck {

// Copies the VideoBuffer to an ANSI terminal. It keeps a copy of what it last sent and sends
// only the cells that changed, moving the cursor only where the next cell is not where it
// stands and changing colours only when they differ; each frame goes out in one write.
class Presenter {
 public:
  using Sink = std::function<void(std::string_view bytes)>;
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  static constexpr std::chrono::milliseconds kProgressInterval{50};
  static constexpr const char* kSizeNotice =
      "ORBECK needs a terminal of 80 x 25. Please resize it.";

  // colours is the terminal's number of colours: below 16, bright foregrounds are sent as bold.
  Presenter(Sink sink, int colours, Clock clock = std::chrono::steady_clock::now);

  // Shows the buffer, and rings the bell once for each beep since the last frame.
  void Present(const VideoBuffer& buffer, long beepCount);
  // The same during long work, at most once every kProgressInterval.
  void PresentProgress(const VideoBuffer& buffer, long beepCount);
  // The terminal's size, at start and after each resize: what was sent is forgotten and the
  // next frame repaints the whole buffer, or shows kSizeNotice while the terminal is too small.
  void Resize(int rows, int cols);

  // The screen for the normal screen after ORBECK ends, so that the title panel or the fatal
  // error screen stays in view in its colours: every row whole, in the cells' colours, then
  // the colours reset and CR LF.
  std::string LastScreen(const VideoBuffer& buffer);

 private:
  void AppendAttr(std::string& out, std::uint8_t attr);
  void AppendCursor(std::string& out, const Cursor& cursor);
  void MoveTo(std::string& out, int row, int col);

  Sink sink_;
  bool boldForBright_;
  Clock clock_;
  std::optional<std::chrono::steady_clock::time_point> lastFrame_;
  long beepsRung_ = 0;

  bool tooSmall_ = false;
  int cols_ = VideoBuffer::kCols;
  bool noticeShown_ = false;

  // What the terminal shows; empty, -1 or nullopt where it is not known.
  std::vector<Cell> sent_;
  int attr_ = -1;
  int row_ = 0;  // where the terminal's cursor stands, 0 when not known
  int col_ = 0;
  std::optional<bool> cursorVisible_;
  int cursorStyle_ = -1;
};

}  // namespace orbeck
