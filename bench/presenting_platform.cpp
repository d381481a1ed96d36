/*
 * Sends the console through a Presenter before each headless key read, key poll or pause, and
 * after each progress step; the byte sink notes the time and size of what it receives.
 */
#include "presenting_platform.h"

namespace orbeck::bench {

PresentingPlatform::PresentingPlatform()
    : presenter_([this](std::string_view bytes) {
        // frames_ is declared before presenter_, so it exists before this sink can run and is
        // destroyed after it.
        frames_.push_back({std::chrono::steady_clock::now(), bytes.size()});
      }, 256) {
  presenter_.Resize(VideoBuffer::kRows, VideoBuffer::kCols);
}

void PresentingPlatform::Present() { presenter_.Present(console().buffer(), console().beepCount()); }

int PresentingPlatform::ReadKey() {
  Present();
  return HeadlessPlatform::ReadKey();
}

std::optional<int> PresentingPlatform::PollKey() {
  Present();
  return HeadlessPlatform::PollKey();
}

void PresentingPlatform::Pause(int seconds) {
  Present();
  HeadlessPlatform::Pause(seconds);
}

void PresentingPlatform::ShowProgress() {
  HeadlessPlatform::ShowProgress();
  presenter_.PresentProgress(console().buffer(), console().beepCount());
}

}  // namespace orbeck::bench
