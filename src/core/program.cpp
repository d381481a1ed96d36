/*
 * Opens the book named in the program state and derives both record numbers from its file.
 */
#include "core/program.h"

namespace orbeck {

void OpenBook(Program& program) {
  program.book.Open(program.bookFileName);
  CountRecords(program);
}

void CountRecords(Program& program) {
  program.totalRecords = program.book.RecordCount();
  program.currentRecord = program.totalRecords > 0 ? 1 : 0;
}

}  // namespace orbeck
