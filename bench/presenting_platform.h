#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "platform/screen/presenter.h"

namespace orbeck::bench {

// The Headless platform with the Terminal platform's presenting: the screen goes through the
// real Presenter whenever the program waits for a key and, at most every 50 ms, during long
// work. Its bytes go to a sink that only notes each frame's size and time, so terminal bytes,
// frame rates and the cost of presenting are measured without a terminal.
class PresentingPlatform : public HeadlessPlatform {
 public:
  struct Frame {
    std::chrono::steady_clock::time_point at;
    std::size_t bytes;
  };

  PresentingPlatform();

  int ReadKey() override;
  std::optional<int> PollKey() override;
  void Pause(int seconds) override;
  void ShowProgress() override;

  // Every frame sent since the start, in order. A frame that would change nothing is not sent.
  const std::vector<Frame>& frames() const { return frames_; }

 private:
  void Present();

  std::vector<Frame> frames_;
  Presenter presenter_;
};

}  // namespace orbeck::bench
