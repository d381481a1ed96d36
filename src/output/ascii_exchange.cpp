/*
 * Answers both ASCII exchange commands with a beep alone, leaving the program's state untouched.
 */
#include "output/ascii_exchange.h"

#include "core/program.h"
#include "platform/platform.h"

namespace orbeck {

void ExportAscii(Program&, Platform& platform) { platform.console().Beep(); }
void ImportAscii(Program&, Platform& platform) { platform.console().Beep(); }

}  // namespace orbeck
