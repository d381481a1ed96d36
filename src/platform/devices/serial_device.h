#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/devices/serial.h"

struct termios;

namespace orbeck {

// How long a line may take to leave the device before the write is "Device timeout". At
// 300 bit/s a dial line needs about half a second.
inline constexpr std::chrono::milliseconds kSerialDrainLimit{5000};

// The path behind a configured device name: "COMn:" (n 1-4) is ORBECK_COMn when set, else
// /dev/ttyS(n-1); any other name ending in ":" is a path without the colon.
std::string SerialDevicePath(const std::string& device);

// 300 bit/s, 7 data bits, even parity, 1 stop bit, modem lines ignored (CLOCAL, so that a
// line without carrier does not hang), and raw output so that the CR ending a dial line
// reaches the modem as CR.
void SetSerialLineSettings(termios& settings);

// The serial device of the Terminal platform. It is opened without waiting for carrier and,
// when it is a terminal device, set to 300 bit/s, even parity, 7 data bits, 1 stop bit and raw
// output. A device that cannot be opened, or that is ORBECK's own controlling terminal, is the
// failure "Device unavailable"; a line that does not leave the device within drainLimit is
// "Device timeout"; each followed by the device's path and the reason.
// "COMn:" whose ORBECK_COMn is "|command" is that command instead (OpenDialCommand), with
// whileWaiting called while it works; a "|" without a command is a DialCommandFailure.
std::unique_ptr<SerialLine> OpenSerialDevice(const std::string& device,
                                             std::function<void()> whileWaiting = {},
                                             std::chrono::milliseconds drainLimit = kSerialDrainLimit);

// The port write: a byte to 2F8h goes out on the COM2 device. It never blocks and is dropped
// on any error, when that device is ORBECK's own terminal, or when COM2 is a command, as an
// absent adapter swallows it on a PC. Other ports are ignored.
void WriteSerialPortByte(int port, std::uint8_t value);

}  // namespace orbeck
