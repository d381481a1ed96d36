#include "core/program.h"

namespace orbeck {

Program NewProgram() {
  Program program;
  program.allowedChars = std::string("1234567890abcdefghijklmnopqrstuvwxyz") +
                         "ABCDEFGHIJKLMNOPQRSTUVWXYZ" + " ()" + " ,.<>;:[]{}-_=+*&^%$#@!/?\\";
  program.mainMenuItems = {
      "A - Add a new record       ", "B - Edit current record    ", "C - Mark for deletion      ",
      "D - Remove deletion mark   ", "E - Search for a record    ", "F - Sort address book      ",
      "G - Move forward one record", "H - Move back one record   ", "I - Print general listings ",
      "J - Print mailing labels   ", "K - Dial phone number 1    ", "L - Dial phone number 2    ",
      "M - Export to ASCII file   ", "N - Import from ASCII file ", "O - Change address books   ",
      "P - Remove deleted records ", "Q - Quit to DOS            ",
  };
  program.sortMenuItems = {
      " Sort by FIRST NAME ", " Sort by LAST NAME  ", " Sort by MIDDLE INI ",
      " Sort by CATEGORY   ", " Sort by ADDRESS    ", " Sort by CITY       ",
      " Sort by STATE      ", " Sort by ZIP CODE   ", " Sort by PHONE #1   ",
      " Sort by PHONE #2   ", " Sort by COMMENT #1 ", " Sort by COMMENT #2 ",
  };
  return program;
}

void OpenBook(Program& program) {
  program.book.Open(program.bookFileName);
  CountRecords(program);
}

void CountRecords(Program& program) {
  program.totalRecords = program.book.RecordCount();
  program.currentRecord = program.totalRecords > 0 ? 1 : 0;
}

}  // namespace orbeck
