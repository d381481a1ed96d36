#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/serial.h"

namespace orbeck {

// The serial device of the Terminal platform: "COMn:" (n 1-4) is ORBECK_COMn when set, else
// /dev/ttyS(n-1); any other name ending in ":" is a path without the colon.
std::unique_ptr<SerialLine> OpenSerialDevice(const std::string& device);

// The port write: a zero byte to 2F8h goes out on the COM2 device, and is dropped when that
// device cannot be opened.
void WriteSerialPortByte(int port, std::uint8_t value);

}  // namespace orbeck
