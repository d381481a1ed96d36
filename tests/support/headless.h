#pragma once

#include <string>

#include "core/address_record.h"
#include "core/screen_layout.h"
#include "platform/headless/headless_platform.h"
#include "platform/screen/video_buffer.h"
#include "support/key_script.h"

namespace orbeck::test {

// Queues a key script on the Headless platform, one key per code.
inline void AddKeys(HeadlessPlatform& platform, const KeyScript& keys) {
  for (int key : keys) platform.AddKeys({key});
}

// Keeps the screen as it was at the last pause: the one a notice stands on in full.
class PausePlatform : public HeadlessPlatform {
 public:
  void Pause(int seconds) override {
    atPause = console().buffer();
    HeadlessPlatform::Pause(seconds);
  }
  VideoBuffer atPause;
};

// What the rows below a notice at `at` show, down to the work area's last row: the lines of its
// reason (and closing line), trailing blanks trimmed, joined by one blank.
inline std::string NoticeLines(const VideoBuffer& screen, ScreenPlace at) {
  std::string text;
  for (int row = at.row + 1; row <= kWorkArea.bottom; ++row) {
    const std::string line =
        TrimTrailingBlanks(screen.Text(row, at.col, VideoBuffer::kCols + 1 - at.col));
    if (line.empty()) break;
    text += (text.empty() ? "" : " ") + line;
  }
  return text;
}

}  // namespace orbeck::test
