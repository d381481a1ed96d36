#include "app/main_loop.h"

#include "app/main_menu.h"
#include "core/book_file.h"
#include "core/change_book.h"
#include "core/main_screen.h"
#include "core/program.h"
#include "platform/platform.h"
#include "ui/color_attr.h"
#include "ui/light_bar_menu.h"

namespace orbeck {

void RunMainLoop(Program& program, Platform& platform) {
  const std::span<const MainMenuRow> rows = MainMenuRows();
  for (;;) {
    RefreshMainScreen(program, platform.console());
    const int choice = LightBarMenu(platform, MainMenuTexts(), 1, 1, ColorAttr(14, 1),
                                    ColorAttr(15, 1), ColorAttr(1, 3));
    const MainMenuRow& row =
        choice == 0 ? EscMenuRow() : rows[static_cast<std::size_t>(choice - 1)];
    if (row.needsRecord && program.currentRecord == 0) {
      platform.console().Beep();
      continue;
    }
    try {
      row.run(program, platform);
    } catch (const BookChanged& changed) {
      // Another program deleted, truncated, renamed over or added to the book: the change went
      // nowhere, and the book is taken again as it now is.
      ReopenChangedBook(program, platform, changed.what());
      continue;
    }
    if (row.endsProgram) return;
    // Every change a command made is on the disk when it ends, not only in the system's cache.
    program.book.Flush();
  }
}

}  // namespace orbeck
