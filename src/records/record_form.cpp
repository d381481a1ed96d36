/*
 * Edits one row of the record form and redraws its value afterwards, for the add and edit forms
 * alike; the field's display form decides which editor runs and what is redrawn.
 */
#include "records/record_form.h"

#include <algorithm>

#include "core/program.h"
#include "platform/platform.h"
#include "ui/color_attr.h"
#include "ui/edit_field.h"

namespace orbeck {

int EditFormField(Platform& platform, const RecordRow& row, std::string& buffer) {
  const int attr = ColorAttr(15, 4);
  const std::string_view tmpl = DisplayFormOf(row.field).tmpl;
  if (tmpl.empty()) {
    return EditField(platform, kAllowedChars, buffer, row.row, kRecordValueColumn, attr, 1);
  }
  return EditMaskedField(platform, kAllowedChars, buffer, tmpl, row.row,
                         kRecordValueColumn, attr, 1);
}

void RedisplayFormField(Console& console, const RecordRow& row, std::string_view text,
                        const AddressRecord& record) {
  const auto blanks = static_cast<std::size_t>(std::max(30, InfoOf(row.field).width));
  console.SetColor(15, 0);
  console.PrintAt(row.row, kRecordValueColumn, std::string(blanks, ' '));
  console.Locate(row.row, kRecordValueColumn);
  // Without a display writer the entered text is printed as it is. Otherwise the value comes from
  // record and text is ignored, so the caller must Store the entry first.
  if (DisplayFormOf(row.field).write == nullptr) {
    console.Print(text);
  } else {
    DisplayRoom room;
    console.Print(ShownValue(record, row.field, room));
  }
}

}  // namespace orbeck
