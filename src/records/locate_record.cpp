/*
 * Asks for a first and a last name, then walks the book and makes the first record that matches
 * both the current one. The names are kept in the program, so they carry over from one search to
 * the next. A search without a match leaves the current record as it was and ends in a notice.
 */
#include "records/locate_record.h"

#include <string>

#include "core/main_screen.h"
#include "core/program.h"
#include "platform/platform.h"
#include "ui/color_attr.h"
#include "ui/edit_field.h"

namespace orbeck {
namespace {

void DrawSearchScreen(Console& console) {
  console.SetColor(11, 0);
  console.PrintAt(3, 47, "Locate a record");
  console.SetColor(14, 0);
  console.PrintAt(5, 35, "Please enter the first and  last name");
  console.PrintAt(6, 35, "of the person you wish to find in the");
  console.PrintAt(7, 35, "spaces provided below");
  console.SetColor(15, 0);
  console.PrintAt(10, 32, "First Name :");
  console.PrintAt(11, 32, "Last  Name :");
}

// A term changes only when its entry ends with Enter.
void AskForTerm(Platform& platform, int row, std::string& term) {
  // The entry starts blank, not with the old term: Enter on an untouched field stores an empty
  // term.
  std::string buffer(30, ' ');
  if (EditField(platform, kAllowedChars, buffer, row, 45, ColorAttr(4, 15), 1) > 0) {
    term = UpperAscii(TrimTrailingBlanks(buffer));
  }
}

}  // namespace

void LocateRecord(Program& program, Platform& platform) {
  Console& console = platform.console();
  ClearWorkArea(console);
  DrawSearchScreen(console);
  AskForTerm(platform, 10, program.searchFirstName);
  AskForTerm(platform, 11, program.searchLastName);

  bool found = false;
  int searched = 0;  // the number of the record looked at last
  WalkBook(program.book, program.totalRecords, [&](int number, const AddressRecord& record) {
    searched = number;
    if (number % kCounterStep == 0) {
      ShowCounter(console, kCurrentRecordCounter, number);
      platform.ShowProgress();
    }
    found = ComparisonKeyIs(record.Raw(Field::firstName), program.searchFirstName) &&
            ComparisonKeyIs(record.Raw(Field::lastName), program.searchLastName);
    if (found) program.currentRecord = number;
    // False ends the walk, so no later record can overwrite found.
    return !found;
  });
  // The walk draws only multiples of kCounterStep, so the number it stopped at is drawn here; with
  // no records the counter stays untouched.
  if (searched > 0) ShowCounter(console, kCurrentRecordCounter, searched);
  ClearWorkArea(console);
  if (found) return;

  ShowNotice(platform, {kNotice.row, 47}, {{kNoticeBlink, "Record not found"}});
  ClearWorkArea(console);
}

}  // namespace orbeck
