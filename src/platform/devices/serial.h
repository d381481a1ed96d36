#pragma once

#include <string_view>

#include "platform/failure.h"

namespace orbeck {

// The data register of the PC's second serial port (2F8h), the port the dialer writes to.
inline constexpr int kSecondSerialPortData = 0x2F8;

// A serial device opened for output by its configured name ("COM1:" ...). Lines end with a
// carriage return alone. Nothing is read from it. Destroying it closes the device.
class SerialLine {
 public:
  virtual ~SerialLine() = default;
  // A device that does not take the line is a PlatformFailure; a dial command that does not
  // is a DialCommandFailure.
  virtual void WriteLine(std::string_view text) = 0;
};

// A dial command (a command set up in place of the serial device) that could not be started or
// failed. The dialer shows it and the program goes on: the user can redial once the command's
// cause is mended, where a failing device ends the program as it does on the PC.
class DialCommandFailure : public PlatformFailure {
 public:
  using PlatformFailure::PlatformFailure;
};

}  // namespace orbeck
