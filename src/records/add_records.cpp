#include "records/add_records.h"

#include "core/program.h"
#include "platform/platform.h"

namespace orbeck {

void AddRecords(Program&, Platform& platform) { platform.console().Beep(); }

}  // namespace orbeck
