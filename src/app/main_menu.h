#pragma once

#include <span>
#include <string>
#include <vector>

namespace orbeck {

class Platform;
struct Program;

// One item of the main menu: its text (the first character is its hot key), the command it
// runs, and whether the command needs a current record. Commands that act on the current
// record beep and touch nothing on an empty book, where there is none (numbers start at 1).
// One row is the one Esc chooses.
struct MainMenuRow {
  const char* text;
  void (*run)(Program&, Platform&);
  bool needsRecord;
  bool endsProgram = false;
  bool chosenByEsc = false;
};

// The seventeen items in the menu's order; the menu's result r selects row r - 1.
std::span<const MainMenuRow> MainMenuRows();

// The row the menu's result 0, Esc, selects.
const MainMenuRow& EscMenuRow();

// The texts of MainMenuRows(), in their order, as the menu shows them.
const std::vector<std::string>& MainMenuTexts();

}  // namespace orbeck
