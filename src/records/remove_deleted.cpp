#include "records/remove_deleted.h"

#include "core/main_screen.h"
#include "core/program.h"
#include "platform/failure.h"
#include "platform/platform.h"

namespace orbeck {

// The kept records go to a fresh file that takes the book's place: there is no moment at which
// the book is gone, and no file left by an earlier run can add records to it.
void RemoveDeletedRecords(Program& program, Platform& platform) {
  try {
    BookRewrite rewrite(program.bookFileName);
    WalkBook(program.book, program.totalRecords, [&rewrite](int, const AddressRecord& record) {
      if (!record.IsMarked()) rewrite.Append(record);
      return true;
    });
    rewrite.Commit(program.book);
  } catch (const BookChanged&) {
    throw;  // the book itself is not what it was: the main loop opens it again
  } catch (const PlatformFailure& failure) {
    // The new book could not be written beside the old one (a directory ORBECK may not write
    // to, a full disk): the old book is whole and stays open, so the program goes on, as the
    // sort does.
    ClearWorkArea(platform.console());
    ShowNotice(platform, kNotice, {{kNoticeBlink, "The records cannot be removed:"}},
               failure.what());
    ClearWorkArea(platform.console());
  }
  CountRecords(program);
}

}  // namespace orbeck
