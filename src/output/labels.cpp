#include "output/labels.h"

#include "core/program.h"
#include "platform/platform.h"

namespace orbeck {

void PrintMailingLabels(Program&, Platform& platform) { platform.console().Beep(); }

}  // namespace orbeck
