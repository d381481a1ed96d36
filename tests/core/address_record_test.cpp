#include "core/address_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace orbeck {
namespace {

using namespace std::string_literals;

TEST(AddressRecord, OnlyThreeAsterisksMark) {
  // The s suffix matters for the zero bytes: a plain literal would end at the first of them and
  // become an empty string. A short text is padded, so "*" is stored as an asterisk and two blanks
  // and does not mark.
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
  // The fields lie end to end without gaps: each offset is the one before plus its width, as in 3
  // + 30 = 33, and the last ends at 221 + 35 = 256. Changing one width moves all the fields after
  // it.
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
    // The rest of the record is expected to stay zero, so a byte that spills into a neighbouring
    // field shows up.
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
  // City and zip code lie directly before and after the state, so they would be the first to
  // suffer from a store that went too far. Zero bytes here also show that Store pads only the
  // field it is given.
  EXPECT_EQ(record.Raw(Field::city), std::string(30, '\0'));
  EXPECT_EQ(record.Raw(Field::zipCode), std::string(9, '\0'));
  record.Store(Field::city, "Coral Bend");
  EXPECT_EQ(record.Trimmed(Field::city), "Coral Bend");
}

TEST(AddressRecord, DisplayFormsOfZipAndPhone) {
  // The dash and brackets keep their places however little is filled in: an empty zip is shown as
  // five blanks, the dash and four blanks.
  const struct {
    std::string zip, zipShown;
  } zips[] = {{"123456789", "12345-6789"}, {"12345    ", "12345-    "}, {"", "     -    "}};
  for (const auto& c : zips) EXPECT_EQ(FormatZip(c.zip), c.zipShown) << "zip " << c.zip;
  const struct {
    std::string phone, phoneShown;
  } phones[] = {{"1234567890", "(123)456-7890"}, {"          ", "(   )   -    "}};
  for (const auto& c : phones) EXPECT_EQ(FormatPhone(c.phone), c.phoneShown) << c.phone;
}

TEST(AddressRecord, TrimmingRemovesOnlyTrailingBlanksAtAnyLength) {
  // Lengths on both sides of the steps the trimming takes (8, 16 and 64 bytes), a last letter at
  // every place within a step, blanks inside the text, and zero bytes, which are not blanks.
  const struct {
    std::string text, trimmed;
  } cases[] = {{"", ""},
               {"       ", ""},
               {std::string(8, ' '), ""},
               {std::string(35, ' '), ""},
               {"A", "A"},
               {"A       ", "A"},
               {"A        ", "A"},
               {"Ann Lee " + std::string(22, ' '), "Ann Lee"},
               {"12345678", "12345678"},
               {"123456789" + std::string(21, ' '), "123456789"},
               {"1234567 " + std::string(8, ' '), "1234567"},
               {"a b c d e f g h i j", "a b c d e f g h i j"},
               {"x" + std::string(14, ' ') + "y" + std::string(19, ' '), "x" + std::string(14, ' ') + "y"},
               {"Lee\0     "s, "Lee\0"s},
               {std::string(9, '\0'), std::string(9, '\0')},
               {std::string(15, 'a') + " ", std::string(15, 'a')},
               {std::string(16, 'a'), std::string(16, 'a')},
               {std::string(17, 'a') + std::string(47, ' '), std::string(17, 'a')},
               {std::string(64, 'a'), std::string(64, 'a')},
               {std::string(64, ' ') + "b", std::string(64, ' ') + "b"},
               {"x" + std::string(100, ' '), "x"},
               {"x" + std::string(63, ' ') + "y" + std::string(130, ' '), "x" + std::string(63, ' ') + "y"},
               {std::string(130, ' '), ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(TrimTrailingBlanks(c.text), c.trimmed) << "text \"" << c.text << "\"";
  }
  // The address is 30 bytes wide, so the last letter falls on each of its positions in turn, from
  // 29 blanks behind it down to none.
  for (std::size_t last = 0; last < 30; ++last) {
    AddressRecord record;
    std::string text(last + 1, '.');
    record.Store(Field::address, text);
    EXPECT_EQ(record.TrimmedView(Field::address), text) << "last letter at " << last;
  }
}

TEST(AddressRecord, BlankBitsOfEveryFieldTrimItAsItsOwnBytesDo) {
  // A narrow field is looked at along with its neighbours: their bytes must not count. Records
  // of blanks, letters and zero bytes in every mix, so a field's last letter falls everywhere.
  // The oracle is the standard search for the field's last byte that is not a blank.
  std::minstd_rand random(7);
  const char alphabet[] = {' ', ' ', ' ', 'a', '\0'};
  for (int round = 0; round < 400; ++round) {
    AddressRecord record;
    for (char& c : record.bytes) c = alphabet[random() % sizeof alphabet];
    for (const FieldInfo& info : kFields) {
      SCOPED_TRACE(std::string(info.name) + " in round " + std::to_string(round));
      const auto width = static_cast<std::size_t>(info.width);
      const std::string_view field = record.Raw(info.field);
      const std::size_t trimmed = field.find_last_not_of(' ') + 1;  // npos + 1 is 0
      EXPECT_EQ(EndOfNonBlank(record.BlankBitsOf(info.field), width), trimmed);
      EXPECT_EQ(record.TrimmedLength(info.field), trimmed);
      EXPECT_EQ(LengthWithoutTrailingBlanks(field), trimmed);
    }
  }
}

TEST(BlankBits, CopyWithBlankBitsCopiesTheTextExactlyAndSeesTheSameBlanks) {
  std::minstd_rand random(11);
  for (std::size_t size = 1; size <= 64; ++size) {
    std::string text(size, ' ');
    for (char& c : text) c = random() % 2 ? ' ' : 'x';
    std::uint64_t blanks = 0;  // bit i set where text[i] is a blank, found by the search
    for (auto at = text.find(' '); at != std::string::npos; at = text.find(' ', at + 1)) {
      blanks |= std::uint64_t{1} << at;
    }
    std::string out(size + 16, '#');
    EXPECT_EQ(BlankBits(text), blanks) << "size " << size;
    EXPECT_EQ(CopyWithBlankBits(text, out.data()), blanks) << "size " << size;
    EXPECT_EQ(out, text + std::string(16, '#')) << "size " << size;
  }
}

TEST(AddressRecord, ComparisonKeyIsTellsWhatTheKeyMadeOfTheFieldTells) {
  // Every field of four bytes of blanks, zero bytes and letters of both cases, against every key
  // of up to four such bytes and some longer than the field: the search's comparison without a
  // key made, against the key.
  const std::string bytes = " \0aAb"s;
  std::vector<std::vector<std::string>> ofLength = {{""}};  // every text of each length
  for (std::size_t length = 1; length <= 5; ++length) {
    ofLength.emplace_back();
    for (const std::string& shorter : ofLength[length - 1]) {
      for (char c : bytes) ofLength[length].push_back(shorter + c);
    }
  }
  std::vector<std::string> keys;
  for (std::size_t length = 0; length <= 4; ++length) {
    keys.insert(keys.end(), ofLength[length].begin(), ofLength[length].end());
  }
  keys.insert(keys.end(), {"AAAAA"s, "A \0  "s, "     "s});
  int matches = 0;
  for (const std::string& field : ofLength[4]) {
    const std::optional<std::string> made = ComparisonKey(field);
    for (const std::string& key : keys) {
      const bool expected = made && *made == key;
      matches += expected;
      ASSERT_EQ(ComparisonKeyIs(field, key), expected)
          << "field \"" << field << "\" key \"" << key << "\"";
    }
  }
  EXPECT_GT(matches, 100);  // the table holds matches, not only differences
}

}  // namespace
}  // namespace orbeck
