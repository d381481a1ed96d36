#pragma once

#include <functional>
#include <memory>

#include "platform/devices/printer.h"

namespace orbeck {

// The printer of the Terminal platform, as ORBECK_PRINTER names it, read afresh for every run:
// - "|command" pipes each run to that command (through /bin/sh -c), one command per run; a "|"
//   without a command is refused;
// - any other text is a path (a name without "/" is taken in the current directory) of a file
//   or device, opened for appending; a FIFO that nobody reads is refused at once;
// - unset or empty means the system print spooler, "lp -o raw", one job per run.
// The bytes are exactly what the PC printer would get. A printer that cannot be opened or
// written, or a command that fails or exits non-zero, is the PlatformFailure "Device fault: "
// followed by the file and the system's reason, or by the command and the first line of its
// messages (its exit status when it wrote none), for the spooler with a hint to set
// ORBECK_PRINTER. The command's failure shows at Finish().
// While a run waits on its command (a full input, the command still working at Finish()),
// whileWaiting is called every 50 ms, so that the screen is kept and a signal or a resize is
// handled within a frame; what it throws abandons the run.
std::unique_ptr<PrinterJob> OpenSystemPrinter(std::function<void()> whileWaiting = {});

}  // namespace orbeck
