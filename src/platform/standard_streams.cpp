/*
 * Tests file descriptor 1 with isatty; a pipe or regular file gives false.
 */
#include "platform/standard_streams.h"

#include <unistd.h>

namespace orbeck {

bool StandardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

}  // namespace orbeck
