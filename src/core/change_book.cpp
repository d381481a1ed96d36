#include "core/change_book.h"

#include <string>

#include "core/main_screen.h"
#include "core/program.h"
#include "platform/failure.h"
#include "platform/platform.h"
#include "ui/color_attr.h"
#include "ui/edit_field.h"

namespace orbeck {
namespace {

// Changes bookFileName only when the entry ends with Enter.
void ChangeBookPrompt(Program& program, Platform& platform) {
  Console& console = platform.console();
  console.SetColor(14, 0);
  console.PrintAt(3, 35, "Velmar's Addrelle - Version 6.1");
  console.PrintAt(4, 35, "Change address books");
  console.SetColor(11, 0);
  console.PrintAt(6, 35, "Please enter the eight character file name");
  console.PrintAt(7, 35, "of the address file you would like to use.");
  console.PrintAt(11, 35, "Please note that the  .ORK  extension will");
  console.PrintAt(12, 35, "be added to the file name that you enter.");

  std::string entry(8, ' ');
  if (EditField(platform, kAllowedChars, entry, 9, 50, ColorAttr(4, 15), 1) > 0) {
    program.bookFileName = TrimTrailingBlanks(UpperAscii(entry));
  }
}

}  // namespace

// The open book stays open, and locked, until the new one is: no other ORBECK can take it while
// the user types, and a name that cannot be opened leaves the user on the previous book.
void ChangeAddressBook(Program& program, Platform& platform) {
  ClearWorkArea(platform.console());
  const std::string previous = program.bookFileName;
  ChangeBookPrompt(program, platform);
  const std::string extension = ".ORK";
  if (!program.bookFileName.ends_with(extension)) program.bookFileName += extension;

  if (!program.book.Holds(program.bookFileName)) {
    try {
      BookFile next;
      next.Open(program.bookFileName);
      program.book = std::move(next);
    } catch (const PlatformFailure& failure) {
      // A name the file system refuses, or a book another ORBECK holds: said below the
      // prompt, which stays in view.
      ShowNotice(platform, {14, 35}, {{kNoticeBlink, "That address book cannot be opened:"}},
                 failure.what());
      program.bookFileName = previous;
    }
  }
  CountRecords(program);
  ClearWorkArea(platform.console());
}

void ReopenChangedBook(Program& program, Platform& platform, const std::string& reason) {
  Console& console = platform.console();
  ClearWorkArea(console);
  ShowNotice(platform, kNotice, {{kNoticeBlink, "Nothing was written:"}}, reason,
             "The book is opened again.");
  ClearWorkArea(console);
  // The lost file's lock goes first: a lock on the same file through a second descriptor
  // would fail against it.
  program.book.Close();
  OpenBook(program);
}

}  // namespace orbeck
