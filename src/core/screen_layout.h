#pragma once

#include <array>
#include <string_view>

#include "core/address_record.h"
#include "ui/color_attr.h"

namespace orbeck {

// A cell of the screen: row 1-25, column 1-80.
struct ScreenPlace {
  int row;
  int col;
};

// A rectangle of the screen, its edges included.
struct ScreenRegion {
  int top;
  int left;
  int bottom;
  int right;
};

// The fixed regions of the main screen. Commands draw in the work area only, and clear it when
// they end.
inline constexpr ScreenRegion kMenuPanel{1, 1, 23, 30};
inline constexpr ScreenRegion kTitleBar{1, 31, 1, 78};
inline constexpr ScreenRegion kWorkArea{2, 31, 18, 80};
inline constexpr ScreenRegion kStatusPanel{19, 31, 23, 78};

// The record's rows of the work area, in the order the add and edit forms go through them: the
// field, its screen row and its label, drawn black on cyan at kRecordLabelColumn. The value
// stands at kRecordValueColumn: on the main screen, in the forms and when a form shows it again.
struct RecordRow {
  Field field;
  int row;
  std::string_view label;
};
inline constexpr int kRecordLabelColumn = 31;
inline constexpr int kRecordValueColumn = 43;
inline constexpr std::array<RecordRow, 12> kRecordRows = {{
    {Field::category, 2, "Category  :"},
    {Field::firstName, 4, "First Name:"},
    {Field::lastName, 5, "Last Name :"},
    {Field::middleInitial, 6, "MI        :"},
    {Field::address, 7, "Address   :"},
    {Field::city, 8, "City      :"},
    {Field::state, 9, "State     :"},
    {Field::zipCode, 10, "Zip Code  :"},
    {Field::phone1, 12, "Phone #1  :"},
    {Field::phone2, 13, "Phone #2  :"},
    {Field::comment1, 15, "Comment 1 :"},
    {Field::comment2, 16, "Comment 2 :"},
}};

// How a field shows in its row. The zip and the phones show in their display forms, 12345-6789
// and (123)456-7890, written from the stored field by write, and the forms edit them in tmpl;
// every other field shows as it is stored (no template, no writer).
struct DisplayForm {
  std::string_view tmpl;
  char* (*write)(std::string_view raw, char* out) = nullptr;
};
constexpr DisplayForm DisplayFormOf(Field field) {
  switch (field) {
    case Field::zipCode:
      return {"     -    ", WriteFormattedZip};
    case Field::phone1:
    case Field::phone2:
      return {"(   )   -    ", WriteFormattedPhone};
    default:
      return {};
  }
}

// Room for the longest display form.
using DisplayRoom = std::array<char, kFormattedPhoneSize>;

// The field's value as its row shows it: its display form, written in room, or the stored
// field at full width (trailing blanks and zero bytes included).
inline std::string_view ShownValue(const AddressRecord& record, Field field, DisplayRoom& room) {
  const DisplayForm form = DisplayFormOf(field);
  if (form.write == nullptr) return record.Raw(field);
  return {room.data(), form.write(record.Raw(field), room.data())};
}

// The values of the status panel, drawn black on white.
inline constexpr ScreenPlace kCurrentRecordCounter{20, 48};
inline constexpr ScreenPlace kTotalRecordsCounter{21, 48};
inline constexpr ScreenPlace kDeletedFlag{22, 48};
inline constexpr ScreenPlace kBookName{22, 58};

// Where a command's notice stands in the work area, and its colours on black: what went wrong
// blinks in light red, plain words are bright white.
inline constexpr ScreenPlace kNotice{10, 40};
inline constexpr int kNoticeBlink = 28;
inline constexpr int kNoticePlain = 15;

// The pop-up menus of the work area (the sort fields, the print choices): the row and column
// PopupMenu takes, and its colours.
inline constexpr ScreenPlace kPopupMenu{4, 44};
inline constexpr int kPopupNormalAttr = ColorAttr(0, 3);
inline constexpr int kPopupHotkeyAttr = ColorAttr(0, 0);
inline constexpr int kPopupBarAttr = ColorAttr(12, 0);

}  // namespace orbeck
