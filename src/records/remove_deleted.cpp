#include "records/remove_deleted.h"

#include "core/main_screen.h"
#include "core/program.h"
#include "platform/platform.h"
#include "records/rewrite_book.h"

namespace orbeck {

// The kept records go to a fresh file that takes the book's place: there is no moment at which
// the book is gone, and no file left by an earlier run can add records to it.
void RemoveDeletedRecords(Program& program, Platform& platform) {
  const bool removed = RewriteBook(platform, "The records cannot be removed:", [&program] {
    BookRewrite rewrite(program.bookFileName);
    WalkBook(program.book, program.totalRecords, [&rewrite](int, const AddressRecord& record) {
      if (!record.IsMarked()) rewrite.Append(record);
      return true;
    });
    rewrite.Commit(program.book);
  });
  if (!removed) ClearWorkArea(platform.console());
  CountRecords(program);
}

}  // namespace orbeck
