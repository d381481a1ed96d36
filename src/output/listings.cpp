#include "output/listings.h"

#include "core/program.h"
#include "platform/platform.h"

namespace orbeck {

void PrintGeneralListings(Program&, Platform& platform) { platform.console().Beep(); }

}  // namespace orbeck
