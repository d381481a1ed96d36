#include "output/dialer.h"

#include "core/program.h"
#include "platform/platform.h"

namespace orbeck {

void DialPhoneNumber(Program&, Platform& platform, int) { platform.console().Beep(); }

}  // namespace orbeck
