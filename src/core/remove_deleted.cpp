#include "core/remove_deleted.h"

#include "core/main_screen.h"
#include "core/program.h"
#include "platform/failure.h"

namespace orbeck {

// The kept records go to a fresh file that takes the book's place: there is no moment at which
// the book is gone, and no file left by an earlier run can add records to it.
void RemoveDeletedRecords(Program& program, Platform& platform) {
  try {
    BookRewrite rewrite(program.bookFileName);
    for (int number = 1; number <= program.totalRecords; ++number) {
      program.recordBuffer = program.book.Read(number);
      if (!program.recordBuffer.IsMarked()) rewrite.Append(program.recordBuffer);
    }
    rewrite.Commit(program.book);
  } catch (const PlatformFailure& failure) {
    // The new book could not be written beside the old one (a directory ORBECK may not write
    // to, a full disk): the old book is whole and stays open, so the program goes on, as the
    // sort does.
    ShowCommandFailure(platform, "The records cannot be removed:", failure.what());
  }
  CountRecords(program);
}

}  // namespace orbeck
