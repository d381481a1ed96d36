#include "core/address_record.h"

#include <gtest/gtest.h>

#include <string>

namespace orbeck {
namespace {

using namespace std::string_literals;

TEST(AddressRecord, OnlyThreeAsterisksMark) {
  const struct {
    std::string mark;
    bool marked;
  } cases[] = {{"***", true}, {"   ", false}, {"\0\0\0"s, false}, {"** ", false},
               {"*", false},  {"", false},     {"****", true}};  // a longer text is cut to 3
  for (const auto& c : cases) {
    AddressRecord record;
    record.Store(Field::deleteMark, c.mark);
    EXPECT_EQ(record.IsMarked(), c.marked) << "mark \"" << c.mark << "\"";
  }
  EXPECT_FALSE(AddressRecord{}.IsMarked());  // zero bytes, as the add form leaves them
}

TEST(AddressRecord, EachFieldHoldsItsOwnBytesOfTheRecord) {
  const struct {
    Field field;
    int offset;
    int width;
  } cases[] = {{Field::deleteMark, 0, 3},    {Field::category, 3, 30},   {Field::firstName, 33, 30},
               {Field::lastName, 63, 30},    {Field::middleInitial, 93, 1}, {Field::address, 94, 30},
               {Field::city, 124, 30},       {Field::state, 154, 3},     {Field::zipCode, 157, 9},
               {Field::phone1, 166, 10},     {Field::phone2, 176, 10},   {Field::comment1, 186, 35},
               {Field::comment2, 221, 35}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(InfoOf(c.field).name));
    AddressRecord record;
    record.Store(c.field, std::string(40, 'x'));  // longer than any field
    std::string expected(kRecordSize, '\0');
    expected.replace(c.offset, c.width, c.width, 'x');
    EXPECT_EQ(std::string(record.bytes.data(), record.bytes.size()), expected);
  }
}

TEST(AddressRecord, StorePadsOrCutsOnlyItsOwnField) {
  AddressRecord record;
  record.Store(Field::state, "FLORIDA");
  record.Store(Field::middleInitial, "");
  EXPECT_EQ(record.Raw(Field::state), "FLO");
  EXPECT_EQ(record.Raw(Field::middleInitial), " ");
  EXPECT_EQ(record.Raw(Field::city), std::string(30, '\0'));
  EXPECT_EQ(record.Raw(Field::zipCode), std::string(9, '\0'));
  record.Store(Field::city, "Coral Bend");
  EXPECT_EQ(record.Trimmed(Field::city), "Coral Bend");
}

TEST(AddressRecord, DisplayFormsOfZipAndPhone) {
  const struct {
    std::string zip, zipShown;
  } zips[] = {{"123456789", "12345-6789"}, {"12345    ", "12345-    "}, {"", "     -    "}};
  for (const auto& c : zips) EXPECT_EQ(FormatZip(c.zip), c.zipShown) << "zip " << c.zip;
  const struct {
    std::string phone, phoneShown;
  } phones[] = {{"1234567890", "(123)456-7890"}, {"          ", "(   )   -    "}};
  for (const auto& c : phones) EXPECT_EQ(FormatPhone(c.phone), c.phoneShown) << c.phone;
}

}  // namespace
}  // namespace orbeck
