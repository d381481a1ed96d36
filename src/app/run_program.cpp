#include "app/run_program.h"

#include "app/main_loop.h"
#include "core/configuration.h"
#include "core/main_screen.h"
#include "core/program.h"
#include "core/title_panel.h"
#include "platform/platform.h"

namespace orbeck {

int RunProgram(Platform& platform, const std::vector<std::string>& args) {
  Program program;
  try {
    ReadConfiguration(program, CommandLineText(args));
  } catch (const ConfigurationError& error) {
    // The screen stays as it is when the program ends; the caller reports the error again
    // once the terminal is given back.
    FatalError(platform.console(), error.what());
    throw;
  }
  ShowTitlePanel(platform);
  DrawMainScreen(platform.console());
  OpenBook(program);
  RunMainLoop(program, platform);
  program.book.Close();
  return 0;
}

}  // namespace orbeck
