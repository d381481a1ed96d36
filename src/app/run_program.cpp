#include "app/run_program.h"

#include "app/main_loop.h"
#include "app/main_menu.h"
#include "core/configuration.h"
#include "core/main_screen.h"
#include "core/program.h"
#include "platform/platform.h"
#include "records/sort_book.h"

namespace orbeck {

Program NewProgram() {
  Program program;
  program.allowedChars = std::string("1234567890abcdefghijklmnopqrstuvwxyz") +
                         "ABCDEFGHIJKLMNOPQRSTUVWXYZ" + " ()" + " ,.<>;:[]{}-_=+*&^%$#@!/?\\";
  program.mainMenuItems = MainMenuTexts();
  program.sortMenuItems = SortMenuTexts();
  return program;
}

int RunProgram(Platform& platform, const std::vector<std::string>& args) {
  Program program = NewProgram();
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
