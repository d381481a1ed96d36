#include "records/edit_record.h"

#include "core/program.h"
#include "platform/platform.h"

namespace orbeck {

void EditCurrentRecord(Program&, Platform& platform) { platform.console().Beep(); }

}  // namespace orbeck
