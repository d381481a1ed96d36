#pragma once

#include <string>
#include <string_view>

namespace orbeck {

class Platform;

// One-line field editors that edit buffer in place; its length is the field's width and never
// changes. Rows and columns are counted from 1. The field is shown in the reversed colours of
// attr. exitKeys n from 1 up lets the first n + 1 keys of the exit-key table end the edit (1:
// Esc and Enter); 0 or less lets all 51. Returns the index in that table of the key that ended
// the edit: with exitKeys 1, 0 for Esc and 1 for Enter. Esc does not undo.
int EditField(Platform& platform, std::string_view allowedChars, std::string& buffer, int row,
              int col, int attr, int exitKeys);

// The same through a display template: each blank of tmpl is a slot for one character of
// buffer, in order; the other characters are shown and skipped by the cursor.
int EditMaskedField(Platform& platform, std::string_view allowedChars, std::string& buffer,
                    std::string_view tmpl, int row, int col, int attr, int exitKeys);

}  // namespace orbeck
