#include "records/edit_record.h"

#include <string>

#include "core/main_screen.h"
#include "core/program.h"
#include "platform/platform.h"
#include "records/record_form.h"
#include "ui/color_attr.h"
#include "ui/edit_field.h"

namespace orbeck {

void EditCurrentRecord(Program& program, Platform& platform) {
  Console& console = platform.console();
  AddressRecord record = program.book.Read(program.currentRecord);
  DrawRecordLabels(console);

  for (const RecordRow& row : kRecordRows) {
    // The whole stored field, zero bytes included; Esc keeps what was typed, like Enter.
    std::string buffer(record.Raw(row.field));
    int result = EditFormField(platform, row, buffer);
    record.Store(row.field, buffer);
    if (result > 0) RedisplayFormField(console, row, buffer, record);
  }

  // In whatever colours the form left set.
  console.PrintAt(18, 40, "Save your changes? (Y/N) :");
  std::string answer = " ";
  if (EditField(platform, "YyNn", answer, 18, 67, ColorAttr(15, 4), 1) > 0) {
    answer = UpperAscii(TrimTrailingBlanks(answer));
  }
  if (answer == "Y") program.book.Write(program.currentRecord, record);
  ClearWorkArea(console);
}

}  // namespace orbeck
