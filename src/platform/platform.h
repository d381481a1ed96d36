#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/screen/console.h"
#include "platform/devices/printer.h"
#include "platform/devices/serial.h"

namespace orbeck {

// Everything the program shows, reads, prints or dials passes through this seam. The Terminal
// platform (ncursesw, POSIX) is the real one; the Headless platform runs tests from a key
// script. Files are the same POSIX services on both (platform/files/record_file.h, text_reader.h,
// file_system.h): tests run them in a temporary directory.
//
// The platform owns the console; the program draws into its VideoBuffer and the platform
// shows it whenever the program waits for a key.
class Platform {
 public:
  virtual ~Platform() = default;

  Console& console() { return console_; }

  // Waits for a key and returns its code (platform/key_codes.h).
  virtual int ReadKey() = 0;
  // A key when one is waiting, else nothing. May wait briefly for one, so that a loop over it
  // does not spin.
  virtual std::optional<int> PollKey() = 0;
  // Waits the given seconds; a key press ends the wait at once and stays to be read.
  virtual void Pause(int seconds) = 0;
  // Called often during long work (sorting, importing, scanning): shows the screen at most
  // every 50 ms so that messages and counters are seen.
  virtual void ShowProgress() = 0;

  virtual std::unique_ptr<PrinterJob> OpenPrinter() = 0;
  // Opens the configured serial device ("COMn:" or a name ending in ":") for output.
  virtual std::unique_ptr<SerialLine> OpenSerial(const std::string& device) = 0;
  // The PC's port write; the dialer writes 0 to 2F8h, the second serial port's data register.
  virtual void WritePortByte(int port, std::uint8_t value) = 0;

 private:
  Console console_;
};

}  // namespace orbeck
