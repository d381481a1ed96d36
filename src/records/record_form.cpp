/*
 * Runs one form field at a time: EditFormField picks the plain or the masked editor by whether the
 * field has a template, and RedisplayFormField replaces the editor's colours with the finished
 * value.
 */
#include "records/record_form.h"

#include "core/program.h"
#include "platform/platform.h"
#include "ui/color_attr.h"
#include "ui/edit_field.h"

namespace orbeck {

int EditFormField(Program& program, Platform& platform, const FormField& field,
                  std::string& buffer) {
  const int attr = ColorAttr(15, 4);
  if (field.tmpl.empty()) {
    return EditField(platform, program.allowedChars, buffer, field.row, kFormCol, attr, 1);
  }
  return EditMaskedField(platform, program.allowedChars, buffer, field.tmpl, field.row, kFormCol,
                         attr, 1);
}

void RedisplayFormField(Console& console, const FormField& form, std::string_view text,
                        const AddressRecord& record) {
  console.SetColor(15, 0);
  console.PrintAt(form.row, kFormCol, std::string(static_cast<std::size_t>(form.blankWidth), ' '));
  console.Locate(form.row, kFormCol);
  // Tested before the template, which the zip field has too. Both formatted kinds read record and
  // ignore text, so the caller must store the entry first.
  if (form.field == Field::zipCode) {
    console.Print(FormatZip(record.Raw(form.field)));
  } else if (!form.tmpl.empty()) {
    console.Print(FormatPhone(record.Raw(form.field)));
  } else {
    console.Print(text);
  }
}

}  // namespace orbeck
