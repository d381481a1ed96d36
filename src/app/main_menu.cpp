/*
 * Keeps the main menu as one constant table that pairs each item's text with the function it runs.
 * The main loop shows the texts, turns the menu's result into a row and calls that row's function.
 * The small functions above the table adapt single actions to the signature a row needs, and work
 * on the record buffer, book and current record number of the Program passed in. Texts and rows
 * come from the same table, so a menu position always matches its command.
 */
#include "app/main_menu.h"

#include <algorithm>
#include <array>

#include "core/change_book.h"
#include "core/main_screen.h"
#include "core/program.h"
#include "core/title_panel.h"
#include "output/exchange_commands.h"
#include "output/dialer.h"
#include "output/labels.h"
#include "output/listings.h"
#include "platform/platform.h"
#include "records/add_records.h"
#include "records/edit_record.h"
#include "records/locate_record.h"
#include "records/remove_deleted.h"
#include "records/sort_book.h"

namespace orbeck {
namespace {

void AddNewRecords(Program& program, Platform& platform) {
  ClearWorkArea(platform.console());
  AddRecords(program, platform);
}

// The whole buffer is written under the current number, so it must already hold that record.
// needsRecord in the table keeps this from running with number 0.
void MarkRecord(Program& program, Platform&) {
  program.recordBuffer.Store(Field::deleteMark, "***");
  program.book.Write(program.currentRecord, program.recordBuffer);
}

void UnmarkRecord(Program& program, Platform&) {
  // An empty text leaves the mark all blanks, since Store pads to the field's width.
  program.recordBuffer.Store(Field::deleteMark, "");
  program.book.Write(program.currentRecord, program.recordBuffer);
}

// Neither move reads or writes the book; the next refresh shows the new current record.
void MoveForward(Program& program, Platform&) {
  // Wraps past the end: of 5 records, 4 goes to 5 and 5 to 1.
  program.currentRecord = program.currentRecord >= program.totalRecords ? 1
                                                                        : program.currentRecord + 1;
}

void MoveBack(Program& program, Platform&) {
  // Wraps the other way: of 5 records, 1 goes to 5.
  program.currentRecord = program.currentRecord <= 1 ? program.totalRecords
                                                     : program.currentRecord - 1;
}

void DialPhone1(Program& program, Platform& platform) { DialPhoneNumber(program, platform, 1); }
void DialPhone2(Program& program, Platform& platform) { DialPhoneNumber(program, platform, 2); }

void Quit(Program&, Platform& platform) { ShowTitlePanel(platform); }

// The array size must equal the number of rows: a larger one still compiles and leaves rows with a
// null text and a null function.
constexpr std::array<MainMenuRow, 17> kMainMenu = {{
    {"A - Add a new record       ", AddNewRecords, false},
    {"B - Edit current record    ", EditCurrentRecord, true},
    {"C - Mark for deletion      ", MarkRecord, true},
    {"D - Remove deletion mark   ", UnmarkRecord, true},
    {"E - Search for a record    ", LocateRecord, false},
    {"F - Sort address book      ", ShowSortMenu, false},
    {"G - Move forward one record", MoveForward, true},
    {"H - Move back one record   ", MoveBack, true},
    {"I - Print general listings ", PrintGeneralListings, false},
    {"J - Print mailing labels   ", PrintMailingLabels, false},
    {"K - Dial phone number 1    ", DialPhone1, true},
    {"L - Dial phone number 2    ", DialPhone2, true},
    {"M - Export to ASCII file   ", ExportAscii, false},
    {"N - Import from ASCII file ", ImportAscii, false},
    {"O - Change address books   ", ChangeAddressBook, false},
    {"P - Remove deleted records ", RemoveDeletedRecords, false},
    // Esc leaves the program as Q does.
    {"Q - Quit to DOS            ", Quit, false, true, true},
}};

// EscMenuRow dereferences its search result without a check, which is sound only because a match
// is certain here.
static_assert(std::ranges::count(kMainMenu, true, &MainMenuRow::chosenByEsc) == 1,
              "Esc chooses one row");

}  // namespace

std::span<const MainMenuRow> MainMenuRows() { return kMainMenu; }

const MainMenuRow& EscMenuRow() {
  return *std::ranges::find(kMainMenu, true, &MainMenuRow::chosenByEsc);
}

const std::vector<std::string>& MainMenuTexts() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> built;
    for (const MainMenuRow& row : kMainMenu) built.emplace_back(row.text);
    return built;
  }();
  return texts;
}

}  // namespace orbeck
