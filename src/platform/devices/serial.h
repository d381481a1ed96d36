#pragma once

#include <string_view>

namespace orbeck {

// The data register of the PC's second serial port (2F8h), the port the dialer writes to.
inline constexpr int kSecondSerialPortData = 0x2F8;

// A serial device opened for output by its configured name ("COM1:" ...). Lines end with a
// carriage return alone. Nothing is read from it. Destroying it closes the device.
class SerialLine {
 public:
  virtual ~SerialLine() = default;
  virtual void WriteLine(std::string_view text) = 0;
};

}  // namespace orbeck
