#include "platform/terminal/terminal_platform.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/text/codeset.h"
#include "platform/failure.h"
#include "platform/key_codes.h"
#include "platform/devices/serial_device.h"
#include "platform/devices/system_printer.h"

namespace orbeck {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// How long PollKey waits: short enough for the caller's loop, long enough that an idle
// ORBECK costs no measurable CPU.
constexpr milliseconds kPollWait{100};

// ESCDELAY in milliseconds, as ncurses programs read it; the decoder's own delay when it is
// unset or not a number.
int EscDelayFromEnvironment() {
  const char* text = std::getenv("ESCDELAY");
  if (text == nullptr) return KeyDecoder::kEscDelayMs;
  std::string_view value(text);
  int ms = 0;
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), ms);
  if (error != std::errc() || end != value.data() + value.size() || ms < 0) {
    return KeyDecoder::kEscDelayMs;
  }
  return std::min(ms, 60'000);
}

int MillisecondsUntil(Clock::time_point when) {
  auto left = std::chrono::ceil<milliseconds>(when - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

}  // namespace

TerminalPlatform::TerminalPlatform()
    : session_(std::make_unique<TerminalSession>()),
      presenter_([this](std::string_view bytes) { session_->Write(bytes); },
                 session_->terminfo().Controls(UserLocaleCodeset())),
      decoder_(session_->eraseChar(), EscDelayFromEnvironment(), session_->terminfo().Keys()),
      lastInput_(Clock::now()) {
  console().SetMonochrome(session_->terminfo().Colours() < 8);
  TerminalSize size = session_->Size();
  presenter_.Resize(size.rows, size.cols);
}

TerminalPlatform::~TerminalPlatform() {
  // The last screen is built while terminfo is loaded. On a terminal without an alternate
  // screen it replaces what ORBECK showed, from the top.
  const Terminfo& terminfo = session_->terminfo();
  std::string screen = terminfo.String("smcup").empty() ? terminfo.String("clear") : "";
  screen += presenter_.LastScreen(console().buffer());
  // A beep not yet rung (the fatal error screen's) is heard before ORBECK ends.
  try {
    session_->Write(presenter_.TakeBells(console().beepCount()));
  } catch (const std::runtime_error&) {
    // The terminal has gone (a failed write, a hangup); there is no one to hear it.
  }
  session_.reset();
  std::fwrite(screen.data(), 1, screen.size(), stdout);
  std::fflush(stdout);
}

void TerminalPlatform::Present() { presenter_.Present(console().buffer(), console().beepCount()); }

void TerminalPlatform::HandleSignals() {
  if (int signal = session_->terminationSignal()) throw TerminationSignal(signal, strsignal(signal));
  bool resized = session_->TakeResize();
  if (session_->TakeStopAndContinue()) {
    presenter_.Repaint();
    resized = true;  // the size may have changed while ORBECK was stopped
  }
  if (resized) {
    TerminalSize size = session_->Size();
    presenter_.Resize(size.rows, size.cols);
    Present();
  }
}

std::optional<int> TerminalPlatform::NextKey(std::optional<TimePoint> deadline) {
  for (;;) {
    while (decoder_.HasKey()) {
      int code = decoder_.TakeKey();
      if (code == key::kCtrlL) presenter_.Repaint();
      // Keys act on nothing the user cannot see: while the terminal is too small they beep.
      if (code != KeyDecoder::kRejected && !presenter_.tooSmall()) return code;
      console().Beep();
      Present();
    }
    HandleSignals();
    int timeout = -1;
    if (decoder_.HasPartial()) {
      // A lone Esc, or the start of a sequence: final once the input has been quiet a while.
      auto quiet = std::chrono::duration_cast<milliseconds>(Clock::now() - lastInput_);
      if (quiet.count() >= decoder_.escDelayMs()) {
        decoder_.Idle(static_cast<int>(quiet.count()));
        continue;
      }
      // The deadline waits for this: a sequence cut off by it would be lost.
      timeout = decoder_.escDelayMs() - static_cast<int>(quiet.count());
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

// As for the printer: while a dial command works, the screen is kept and signals are handled.
std::unique_ptr<SerialLine> TerminalPlatform::OpenSerial(const std::string& device) {
  return OpenSerialDevice(device, [this] { ShowProgress(); });
}

void TerminalPlatform::WritePortByte(int port, std::uint8_t value) {
  WriteSerialPortByte(port, value);
}

}  // namespace orbeck
