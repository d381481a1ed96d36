/*
 * Opening throws PlatformFailure whatever the device name, and port writes are discarded.
 */
#include "platform/serial_device.h"

#include "platform/failure.h"

namespace orbeck {

std::unique_ptr<SerialLine> OpenSerialDevice(const std::string&) {
  throw PlatformFailure("Device unavailable");
}

void WriteSerialPortByte(int, std::uint8_t) {}

}  // namespace orbeck
