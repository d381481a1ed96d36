/*
 * Stands in for keyboard, printer and serial hardware with a key queue and strings in memory. Keys
 * from AddKeys leave in order through TakeKey, which serves both ReadKey and PollKey. Printer jobs
 * and serial lines hold references into the platform that made them, so it must outlive them.
 */
#include "platform/headless/headless_platform.h"

#include <cstdio>

#include "platform/failure.h"

namespace orbeck {
namespace {

class MemoryPrinterJob : public PrinterJob {
 public:
  explicit MemoryPrinterJob(HeadlessPlatform& platform) : platform_(platform) {}
  // A failing job throws before it is counted, but bytes already sent stay in printed.
  void EndJob() override {
    if (platform_.printerFails) throw PlatformFailure("Device fault");
    ++platform_.printerJobsFinished;
  }

 protected:
  void Send(std::string_view bytes) override { platform_.printed.append(bytes); }

 private:
  HeadlessPlatform& platform_;
};

class MemorySerialLine : public SerialLine {
 public:
  explicit MemorySerialLine(std::string& log) : log_(log) {}
  ~MemorySerialLine() override { log_ += "close\n"; }
  void WriteLine(std::string_view text) override {
    log_ += "line ";
    log_.append(text);
    log_ += "\r\n";
  }

 private:
  std::string& log_;
};

}  // namespace

void HeadlessPlatform::AddKeys(std::string_view text) {
  // Where char is signed, byte 0x84 would become -124 without the cast and pass for an extended
  // key; it must be 132.
  for (char c : text) keys_.push_back(static_cast<unsigned char>(c));
}

void HeadlessPlatform::AddKeys(std::initializer_list<int> codes) {
  keys_.insert(keys_.end(), codes.begin(), codes.end());
}

int HeadlessPlatform::TakeKey(const char* waitingIn) {
  if (keys_.empty()) {
    throw ScriptExhausted("key script ran out after " + std::to_string(keysRead) +
                          " keys, in " + waitingIn + "; the screen was:\n" +
                          console().buffer().ScreenText());
  }
  int key = keys_.front();
  keys_.pop_front();
  ++keysRead;
  return key;
}

int HeadlessPlatform::ReadKey() { return TakeKey("ReadKey"); }

// Never returns an empty result: a poll uses up a scripted key as a read does, and throws when
// none is left.
std::optional<int> HeadlessPlatform::PollKey() { return TakeKey("PollKey"); }

void HeadlessPlatform::Pause(int seconds) { pauses.push_back(seconds); }

std::unique_ptr<PrinterJob> HeadlessPlatform::OpenPrinter() {
  return std::make_unique<MemoryPrinterJob>(*this);
}

std::unique_ptr<SerialLine> HeadlessPlatform::OpenSerial(const std::string& device) {
  serialLog += "open " + device + "\n";
  return std::make_unique<MemorySerialLine>(serialLog);
}

void HeadlessPlatform::WritePortByte(int port, std::uint8_t value) {
  char line[32];
  // Port 0x2F8 with value 0 gives "port 2F8=0".
  std::snprintf(line, sizeof line, "port %X=%d\n", port, value);
  serialLog += line;
}

}  // namespace orbeck
