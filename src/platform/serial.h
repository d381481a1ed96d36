#pragma once

#include <string_view>

namespace orbeck {

// A serial device opened for output by its configured name ("COM1:" ...). Lines end with a
// carriage return alone. Nothing is read from it. Destroying it closes the device.
class SerialLine {
 public:
  virtual ~SerialLine() = default;
  virtual void WriteLine(std::string_view text) = 0;
};

}  // namespace orbeck
