#include "core/title_panel.h"

#include <string>
#include <string_view>

#include "platform/text/cp437.h"
#include "platform/platform.h"

namespace orbeck {
namespace {

// The 19 lines of the panel, 75 characters each: the logo in columns 1-35, the box with its
// 38-column inside in columns 36-75. Written as Unicode so the picture reads as it shows; every
// character has its code page 437 byte.
constexpr std::u32string_view kPanel[19] = {
    U"                                   ╔══════════════════════════════════════╗",
    U"      ┌─────────────────────┐      ║          Velmar's Addrelle           ║",
    U"     ┌┴────────────────────┐│      ║             O R B E C K              ║",
    U"    ┌┴────────────────────┐││      ║  Address Book Manager, Version 6.1   ║",
    U"    │ ▄▀▀▄  Name ········ │││      ╟──────────────────────────────────────╢",
    U"    │ █  █  Street ······ │││      ║ Keeps names, addresses, telephone    ║",
    U"    │ ▀▄▄▀  City ········ │││      ║ numbers and notes, one record a      ║",
    U"    │       Phone ······· ││┘      ║ person, in books of your own.        ║",
    U"    │                     │┘       ║ Find, sort and step through them,    ║",
    U"    └──┬───────────────┬──┘        ║ print listings and mailing labels,   ║",
    U"    ▄▄▄█▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄█▄▄▄        ║ dial through your modem, and trade   ║",
    U"    ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀        ║ records with other programs in       ║",
    U"                                   ║ plain ASCII files.                   ║",
    U"   ▄▀▀▄ █▀▀▄ █▀▀▄ █▀▀▀ ▄▀▀▀ █ ▄▀   ╟──────────────────────────────────────╢",
    U"   █  █ █▄▄▀ █▀▀▄ █▀▀  █    ██▄    ║ Settings come from ORBECK.CFG.       ║",
    U"   ▀▄▄▀ █ ▀▄ █▄▄▀ █▄▄▄ ▀▄▄▄ █ ▀▄   ║ Open another book at start-up with   ║",
    U"                                   ║       ORBECK  bookname               ║",
    U"     The address book for your PC  ║ Esc or Q in the menu leaves ORBECK.  ║",
    U"                                   ╚══════════════════════════════════════╝",
};

std::string ToCp437(std::u32string_view line) {
  std::string bytes;
  for (char32_t c : line) bytes += static_cast<char>(UnicodeToCp437(c).value_or('?'));
  return bytes;
}

}  // namespace

void ShowTitlePanel(Platform& platform) {
  Console& console = platform.console();
  console.SetColor(14, 1);
  console.ClearScreen();
  // Every line ends with a line end, so the last one scrolls the text window once: the panel
  // ends on rows 3-21 and the prompt on row 23.
  for (int i = 0; i < 3; ++i) console.PrintLine();
  for (std::u32string_view line : kPanel) console.PrintLine(ToCp437(line));
  console.PrintLine();
  console.PrintLine(std::string(25, ' ') + "Press any key to continue" + std::string(25, ' '));
  while (!platform.PollKey()) {
  }
}

}  // namespace orbeck
