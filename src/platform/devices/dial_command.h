#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/devices/serial.h"

namespace orbeck {

// A dial device that is a command ("|command" in ORBECK_COMn): each line written to it runs
// the command through /bin/sh -c, with the line and a line feed on its standard input and the
// line's digits (the number an ATDT line dials) in ORBECK_DIAL_NUMBER, and waits for it to
// end. A command that cannot be started or does not end with exit status 0 is a
// DialCommandFailure: the command and what it wrote first on its standard error, or how it
// ended. While the command works, whileWaiting is called every 50 ms (see ShellCommand).
std::unique_ptr<SerialLine> OpenDialCommand(std::string command,
                                            std::function<void()> whileWaiting = {});

}  // namespace orbeck
