#include "platform/terminal/terminal_platform.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/failure.h"
#include "platform/serial_device.h"
#include "platform/system_printer.h"

namespace orbeck {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// How long PollKey waits: short enough for the caller's loop, long enough that an idle
// ORBECK costs no measurable CPU.
constexpr milliseconds kPollWait{100};

int MillisecondsUntil(Clock::time_point when) {
  auto left = std::chrono::ceil<milliseconds>(when - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

}  // namespace

TerminalPlatform::TerminalPlatform()
    : session_(std::make_unique<TerminalSession>()),
      presenter_([this](std::string_view bytes) { session_->Write(bytes); }, session_->colours()),
      decoder_(session_->eraseChar()),
      lastInput_(Clock::now()) {
  TerminalSize size = session_->Size();
  presenter_.Resize(size.rows, size.cols);
}

TerminalPlatform::~TerminalPlatform() {
  session_.reset();
  std::string screen = presenter_.LastScreen(console().buffer());
  std::fwrite(screen.data(), 1, screen.size(), stdout);
  std::fflush(stdout);
}

void TerminalPlatform::Present() { presenter_.Present(console().buffer(), console().beepCount()); }

void TerminalPlatform::HandleSignals() {
  if (int signal = session_->terminationSignal()) throw PlatformFailure(strsignal(signal));
  if (session_->TakeResize()) {
    TerminalSize size = session_->Size();
    presenter_.Resize(size.rows, size.cols);
    Present();
  }
}

std::optional<int> TerminalPlatform::NextKey(std::optional<TimePoint> deadline) {
  for (;;) {
    while (decoder_.HasKey()) {
      int code = decoder_.TakeKey();
      if (code != KeyDecoder::kRejected) return code;
      console().Beep();
      Present();
    }
    HandleSignals();
    int timeout = -1;
    if (decoder_.HasPartial()) {
      // A lone Esc, or the start of a sequence: final once the input has been quiet a while.
      auto quiet = std::chrono::duration_cast<milliseconds>(Clock::now() - lastInput_);
      if (quiet.count() >= KeyDecoder::kEscDelayMs) {
        decoder_.Idle(static_cast<int>(quiet.count()));
        continue;
      }
      // The deadline waits for this: a sequence cut off by it would be lost.
      timeout = KeyDecoder::kEscDelayMs - static_cast<int>(quiet.count());
    } else if (deadline) {
      if (Clock::now() >= *deadline) return std::nullopt;
      timeout = MillisecondsUntil(*deadline);
    }
    std::string bytes = session_->Wait(timeout);
    if (!bytes.empty()) {
      lastInput_ = Clock::now();
      decoder_.Add(bytes);
    }
  }
}

int TerminalPlatform::ReadKey() {
  Present();
  if (heldKey_) return *std::exchange(heldKey_, std::nullopt);
  return *NextKey(std::nullopt);
}

std::optional<int> TerminalPlatform::PollKey() {
  Present();
  if (heldKey_) return std::exchange(heldKey_, std::nullopt);
  return NextKey(Clock::now() + kPollWait);
}

void TerminalPlatform::Pause(int seconds) {
  Present();
  if (!heldKey_) heldKey_ = NextKey(Clock::now() + std::chrono::seconds(seconds));
}

void TerminalPlatform::ShowProgress() {
  HandleSignals();
  presenter_.PresentProgress(console().buffer(), console().beepCount());
}

// While the printer command works, the unchanged screen is still presented, so that SIGTERM
// or a resize is handled within a frame instead of when the command ends.
std::unique_ptr<PrinterJob> TerminalPlatform::OpenPrinter() {
  return OpenSystemPrinter([this] { ShowProgress(); });
}

std::unique_ptr<SerialLine> TerminalPlatform::OpenSerial(const std::string& device) {
  return OpenSerialDevice(device);
}

void TerminalPlatform::WritePortByte(int port, std::uint8_t value) {
  WriteSerialPortByte(port, value);
}

}  // namespace orbeck
