#include "core/remove_deleted.h"

#include "core/program.h"
#include "platform/file_system.h"
#include "platform/record_file.h"

namespace orbeck {

// The kept records go to a fresh file beside the book, which is flushed and renamed over it:
// there is no moment at which the book is gone, and no file left by an earlier run can add
// records to it. The new file is locked before it takes the book's place, so another ORBECK
// never finds the book unlocked.
void RemoveDeletedRecords(Program& program, Platform&) {
  ReplacementFile replacement(ResolveFileName(program.bookFileName));
  if (!replacement.TryLock()) throw BookUnavailable(program.bookFileName + " could not be locked");
  for (int number = 1; number <= program.totalRecords; ++number) {
    program.recordBuffer = program.book.Read(number);
    if (!program.recordBuffer.IsMarked()) {
      replacement.Write({program.recordBuffer.bytes.data(), program.recordBuffer.bytes.size()});
    }
  }
  program.book.Adopt(RecordFile(replacement.Commit()));
  program.totalRecords = program.book.RecordCount();
  program.currentRecord = program.totalRecords > 0 ? 1 : 0;
}

}  // namespace orbeck
