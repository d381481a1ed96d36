#include "app/main_loop.h"

#include <array>

#include "core/change_book.h"
#include "core/main_screen.h"
#include "core/program.h"
#include "core/remove_deleted.h"
#include "output/ascii_exchange.h"
#include "output/dialer.h"
#include "output/labels.h"
#include "output/listings.h"
#include "platform/platform.h"
#include "records/add_records.h"
#include "records/edit_record.h"
#include "records/locate_record.h"
#include "records/sort_book.h"
#include "ui/color_attr.h"
#include "ui/light_bar_menu.h"

namespace orbeck {
namespace {

void MarkRecord(Program& program, Platform&) {
  program.recordBuffer.Store(Field::deleteMark, "***");
  program.book.Write(program.currentRecord, program.recordBuffer);
}

void UnmarkRecord(Program& program, Platform&) {
  program.recordBuffer.Store(Field::deleteMark, "");
  program.book.Write(program.currentRecord, program.recordBuffer);
}

void MoveForward(Program& program, Platform&) {
  program.currentRecord = program.currentRecord >= program.totalRecords ? 1
                                                                        : program.currentRecord + 1;
}

void MoveBack(Program& program, Platform&) {
  program.currentRecord = program.currentRecord <= 1 ? program.totalRecords
                                                     : program.currentRecord - 1;
}

void AddNewRecords(Program& program, Platform& platform) {
  ClearWorkArea(platform.console());
  AddRecords(program, platform);
}

void DialPhone1(Program& program, Platform& platform) { DialPhoneNumber(program, platform, 1); }
void DialPhone2(Program& program, Platform& platform) { DialPhoneNumber(program, platform, 2); }

struct MenuCommand {
  void (*run)(Program&, Platform&);
  // Commands that act on the current record beep and touch nothing on an empty book, where
  // there is no record to act on (record numbers start at 1).
  bool needsRecord;
};

// Indexed by the main menu's result - 1; "Q - Quit to DOS" is handled by the loop.
constexpr std::array<MenuCommand, 16> kCommands = {{
    {AddNewRecords, false},         // A
    {EditCurrentRecord, true},      // B
    {MarkRecord, true},             // C
    {UnmarkRecord, true},           // D
    {LocateRecord, false},          // E
    {ShowSortMenu, false},          // F
    {MoveForward, true},            // G
    {MoveBack, true},               // H
    {PrintGeneralListings, false},  // I
    {PrintMailingLabels, false},    // J
    {DialPhone1, true},             // K
    {DialPhone2, true},             // L
    {ExportAscii, false},           // M
    {ImportAscii, false},           // N
    {ChangeAddressBook, false},     // O
    {RemoveDeletedRecords, false},  // P
}};

constexpr int kQuit = 17;

}  // namespace

void RunMainLoop(Program& program, Platform& platform) {
  for (;;) {
    RefreshMainScreen(program, platform.console());
    int choice = LightBarMenu(platform, program.mainMenuItems, 1, 1, ColorAttr(14, 1),
                              ColorAttr(15, 1), ColorAttr(1, 3));
    if (choice == 0 || choice == kQuit) {
      ShowTitlePanel(platform);
      return;
    }
    if (choice < 1 || choice > static_cast<int>(kCommands.size())) {
      platform.console().Beep();
      continue;
    }
    const MenuCommand& command = kCommands[choice - 1];
    if (command.needsRecord && program.currentRecord == 0) {
      platform.console().Beep();
      continue;
    }
    command.run(program, platform);
    // Every change a command made is on the disk when it ends, not only in the system's cache.
    program.book.Flush();
  }
}

}  // namespace orbeck
