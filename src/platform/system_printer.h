#pragma once

#include <memory>

#include "platform/printer.h"

namespace orbeck {

// The printer of the Terminal platform, as ORBECK_PRINTER names it: a path (it contains a "/")
// is a file or device opened for appending; "|command" pipes each run to that command; unset
// means the system print spooler, one job per run.
std::unique_ptr<PrinterJob> OpenSystemPrinter();

}  // namespace orbeck
