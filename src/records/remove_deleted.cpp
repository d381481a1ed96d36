#include "records/remove_deleted.h"

#include "core/program.h"

namespace orbeck {

// The kept records go to a fresh file that takes the book's place: there is no moment at which
// the book is gone, and no file left by an earlier run can add records to it.
void RemoveDeletedRecords(Program& program, Platform&) {
  BookRewrite rewrite(program.bookFileName);
  for (int number = 1; number <= program.totalRecords; ++number) {
    program.recordBuffer = program.book.Read(number);
    if (!program.recordBuffer.IsMarked()) rewrite.Append(program.recordBuffer);
  }
  rewrite.Commit(program.book);
  CountRecords(program);
}

}  // namespace orbeck
