#include "core/program.h"

#include "core/main_loop.h"
#include "platform/platform.h"

namespace orbeck {

int RunProgram(Platform& platform, const std::vector<std::string>&) {
  Program program = NewProgram();
  RunMainLoop(program, platform);
  return 0;
}

}  // namespace orbeck
