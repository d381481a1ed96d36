#include "platform/system_printer.h"

#include "platform/failure.h"

namespace orbeck {

std::unique_ptr<PrinterJob> OpenSystemPrinter() { throw PlatformFailure("Device unavailable"); }

}  // namespace orbeck
