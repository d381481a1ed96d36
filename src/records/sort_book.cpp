#include "records/sort_book.h"

#include "core/program.h"
#include "platform/platform.h"

namespace orbeck {

void ShowSortMenu(Program&, Platform& platform) { platform.console().Beep(); }

}  // namespace orbeck
