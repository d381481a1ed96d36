#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/address_record.h"

namespace orbeck {

class Console;
class Platform;
struct Program;

// One field of the add and edit forms. Its entry width is the field's width.
struct FormField {
  Field field;
  int row;
  int blankWidth;        // cells blanked before an entered value is shown again
  std::string_view tmpl;  // the display template of the zip and phone fields, else empty
};

inline constexpr int kFormCol = 43;

inline constexpr std::string_view kZipTemplate = "     -    ";
inline constexpr std::string_view kPhoneTemplate = "(   )   -    ";

// The twelve fields in the order they are edited.
inline constexpr std::array<FormField, 12> kFormFields = {{
    {Field::category, 2, 30, {}},
    {Field::firstName, 4, 30, {}},
    {Field::lastName, 5, 30, {}},
    {Field::middleInitial, 6, 30, {}},
    {Field::address, 7, 30, {}},
    {Field::city, 8, 30, {}},
    {Field::state, 9, 30, {}},
    {Field::zipCode, 10, 30, kZipTemplate},
    {Field::phone1, 12, 30, kPhoneTemplate},
    {Field::phone2, 13, 30, kPhoneTemplate},
    {Field::comment1, 15, 35, {}},
    {Field::comment2, 16, 35, {}},
}};

// Edits buffer with the field's editor at its row, column 43, in bright white on red, ended by
// Esc (0) or Enter (1).
int EditFormField(Program& program, Platform& platform, const FormField& field,
                  std::string& buffer);

// Shows an entered value again in bright white on black: blanks the field's blanking width,
// then writes text, or for the zip and phone fields the display form of the stored field.
void RedisplayFormField(Console& console, const FormField& field, std::string_view text,
                        const AddressRecord& record);

}  // namespace orbeck
