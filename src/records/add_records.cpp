#include "records/add_records.h"

#include <string>

#include "core/book_file.h"
#include "core/main_screen.h"
#include "core/program.h"
#include "platform/platform.h"
#include "records/record_form.h"
#include "ui/color_attr.h"
#include "ui/edit_field.h"

namespace orbeck {

void AddRecords(Program& program, Platform& platform) {
  Console& console = platform.console();
  // One form record for the whole call: a field left with Esc keeps what the previous form
  // put there, or zero bytes in the first form.
  AddressRecord form;
  std::string answer;
  do {
    // The counters are 16-bit: a full book takes no more records.
    if (program.totalRecords >= kMaxRecords) {
      ShowNotice(platform, kNotice, {{kNoticeBlink, "The address book is full"}});
      ClearWorkArea(console);
      return;
    }
    const int number = program.totalRecords + 1;
    ShowCounter(console, kCurrentRecordCounter, number);
    DrawRecordLabels(console);

    for (const RecordRow& row : kRecordRows) {
      std::string buffer(static_cast<std::size_t>(InfoOf(row.field).width), ' ');
      if (EditFormField(platform, row, buffer) > 0) {
        std::string text = TrimTrailingBlanks(buffer);
        form.Store(row.field, text);
        RedisplayFormField(console, row, text, form);
      }
    }

    program.currentRecord = number;
    program.book.Write(number, form);
    // On the disk before the next form: a crash while it is filled in loses only that one.
    program.book.Flush();
    program.totalRecords = number;

    // In whatever colours the form left set.
    console.PrintAt(18, 42, std::string(30, ' '));
    ShowCounter(console, kTotalRecordsCounter, program.totalRecords);

    console.SetColor(14, 0);
    console.PrintAt(18, 42, "Enter another? (Y/N) :");
    std::string reply = " ";
    if (EditField(platform, kAllowedChars, reply, 18, 64, ColorAttr(15, 4), 1) > 0) {
      answer = UpperAscii(TrimTrailingBlanks(reply));
    }
    ClearWorkArea(console);
  } while (answer != "N");
}

}  // namespace orbeck
