#include "records/locate_record.h"

#include "core/program.h"
#include "platform/platform.h"

namespace orbeck {

void LocateRecord(Program&, Platform& platform) { platform.console().Beep(); }

}  // namespace orbeck
