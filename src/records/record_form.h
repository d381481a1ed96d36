#pragma once

#include <string>
#include <string_view>

#include "core/address_record.h"
#include "core/screen_layout.h"

namespace orbeck {

class Console;
class Platform;

// The add and edit forms go through the record's rows (kRecordRows) in their order. Each field
// is edited at its row's value column, its entry as wide as the field, the zip and the phones
// in their display templates (DisplayFormOf).

// Edits buffer with the row's editor, in bright white on red, ended by Esc (0) or Enter (1).
int EditFormField(Platform& platform, const RecordRow& row, std::string& buffer);

// Shows an entered value again in bright white on black: blanks 30 cells (a comment's 35), then
// writes text, or for the zip and phone fields the display form of the stored field.
void RedisplayFormField(Console& console, const RecordRow& row, std::string_view text,
                        const AddressRecord& record);

}  // namespace orbeck
