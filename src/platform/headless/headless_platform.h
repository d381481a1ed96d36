#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace orbeck {

// Raised when a test's key script runs out while the program waits for a key: the test fails
// with the step reached and the screen, instead of hanging.
class ScriptExhausted : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// The platform of the tests: keys come from a script; printer and serial output are kept in
// memory; files are the real ones, in the test's working directory.
class HeadlessPlatform : public Platform {
 public:
  // Each byte of text is one key (its character code).
  void AddKeys(std::string_view text);
  void AddKeys(std::initializer_list<int> codes);
  std::size_t keysLeft() const { return keys_.size(); }

  int ReadKey() override;
  std::optional<int> PollKey() override;
  void Pause(int seconds) override;
  void ShowProgress() override { ++progressCalls; }
  std::unique_ptr<PrinterJob> OpenPrinter() override;
  std::unique_ptr<SerialLine> OpenSerial(const std::string& device) override;
  void WritePortByte(int port, std::uint8_t value) override;

  // What the program did.
  std::string printed;            // every byte sent to the printer
  int printerJobsFinished = 0;
  std::string serialLog;          // "open NAME", "line TEXT\r", "close", "port 2F8=0", one a line
  std::vector<int> pauses;        // the seconds of each pause
  long progressCalls = 0;
  long keysRead = 0;

  // Failures to simulate.
  bool printerFails = false;      // Finish() reports "Device fault"

 private:
  int TakeKey(const char* waitingIn);

  std::deque<int> keys_;
};

}  // namespace orbeck
