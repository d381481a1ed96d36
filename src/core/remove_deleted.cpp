#include "core/remove_deleted.h"

#include "core/program.h"
#include "platform/platform.h"

namespace orbeck {

void RemoveDeletedRecords(Program&, Platform& platform) { platform.console().Beep(); }

}  // namespace orbeck
