#include "app/run_program.h"

#include "app/main_loop.h"
#include "core/configuration.h"
#include "core/main_screen.h"
#include "core/program.h"
#include "platform/platform.h"

namespace orbeck {

int RunProgram(Platform& platform, const std::vector<std::string>& args) {
  Program program = NewProgram();
  try {
    ReadConfiguration(program, CommandLineText(args));
  } catch (const ConfigurationError& error) {
    FatalError(platform.console(), error.what());
    return 1;
  }
  ShowTitlePanel(platform);
  DrawMainScreen(platform.console());
  OpenBook(program);
  RunMainLoop(program, platform);
  program.book.Close();
  return 0;
}

}  // namespace orbeck
