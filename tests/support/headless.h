#pragma once

#include "platform/headless_platform.h"
#include "platform/video_buffer.h"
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

}  // namespace orbeck::test
