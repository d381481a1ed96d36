#include "core/change_book.h"

#include "core/program.h"
#include "platform/platform.h"

namespace orbeck {

void ChangeAddressBook(Program&, Platform& platform) { platform.console().Beep(); }

}  // namespace orbeck
