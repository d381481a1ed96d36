#include "records/sort_book.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "core/book_file.h"
#include "platform/headless/headless_platform.h"
#include "support/book_test.h"

// Allocations of this many bytes or more fail while a test arms it, so that the sort's
// handling of a lack of memory can be shown without using up the machine's memory. Every form
// of plain and aligned new and delete is replaced, so that each block is freed by its own family.
namespace {
std::size_t failAllocationsFrom = std::numeric_limits<std::size_t>::max();

void* Allocate(std::size_t size) noexcept {
  return size >= failAllocationsFrom ? nullptr : std::malloc(size == 0 ? 1 : size);
}
}  // namespace

// The replacement pairs malloc with free on purpose; the compiler cannot see that.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (void* block = Allocate(size)) return block;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
// The aligned forms, which the book's records are allocated with.
void* operator new(std::size_t size, std::align_val_t alignment) {
  if (size >= failAllocationsFrom) throw std::bad_alloc();
  const auto align = static_cast<std::size_t>(alignment);
  if (void* block = std::aligned_alloc(align, (size + align - 1) / align * align)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }

namespace orbeck {
namespace {

using test::BookBytes;
using test::PersonRecord;
using test::RecordsOf;
using test::operator+;

// The order the book's insertion sort gives: each record moves left past the records whose
// key is greater, stopping at an equal one.
std::vector<int> InsertionSortOrder(const std::vector<AddressRecord>& records, Field key) {
  auto keyLess = [&](int a, int b) {
    std::string_view ka = records[a].Raw(key), kb = records[b].Raw(key);
    return std::lexicographical_compare(
        ka.begin(), ka.end(), kb.begin(), kb.end(), [](char x, char y) {
          return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        });
  };
  std::vector<int> order(records.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  for (std::size_t i = 1; i < order.size(); ++i) {
    int held = order[i];
    std::size_t j = i;
    while (j > 0 && keyLess(held, order[j - 1])) {
      order[j] = order[j - 1];
      --j;
    }
    order[j] = held;
  }
  return order;
}

// Records whose fields take a few values each, so that many keys are equal and others differ
// only in a blank, a zero byte, letter case or a byte above 127.
std::vector<AddressRecord> VariedRecords(std::size_t count) {
  // Short values, and long ones that agree on their first eight bytes and differ after them.
  const std::vector<std::string> values = {"",         " ",          "A",          "AB",
                                           "Ab",       "a",          "1",          " A",
                                           "\x80",     "\xff",       "ABCDEFGH",   "ABCDEFGHIJ",
                                           "ABCDEFGHIK", "ABCDEFGH\x82", "ABCDEFGHIJ K"};
  std::mt19937 random(20240611);
  std::vector<AddressRecord> records(count);
  for (AddressRecord& record : records) {
    for (const FieldInfo& info : kFields) {
      auto pick = random() % (values.size() + 2);
      if (pick == values.size()) continue;  // never filled: zero bytes
      if (pick == values.size() + 1) {
        record.bytes[info.offset] = 'A';  // text followed by zero bytes
        continue;
      }
      record.Store(info.field, values[pick]);
    }
  }
  return records;
}

TEST(SortOrder, IsTheInsertionSortsOrderForEveryKey) {
  std::vector<AddressRecord> records = VariedRecords(600);
  for (int sortKey = 1; sortKey <= 12; ++sortKey) {
    Field key = SortKeyField(sortKey);
    std::vector<int> got;
    for (const AddressRecord* record : SortedOrder(records, key)) {
      got.push_back(static_cast<int>(record - records.data()));
    }
    EXPECT_EQ(got, InsertionSortOrder(records, key)) << "sort key " << sortKey;
  }
}

TEST(SortOrder, ComparesRawBytesAsUnsignedValues) {
  // Expected order: zero bytes first, a blank before anything visible, digits before letters,
  // upper case before lower, a prefix before a longer value, bytes above 127 last.
  std::vector<std::string> expected = {std::string(1, '\0'), " Z", "1", "A", "AB", "Ab", "a", "\x82"};
  std::vector<AddressRecord> records;
  for (auto it = expected.rbegin(); it != expected.rend(); ++it) {
    AddressRecord record;
    if (!it->empty() && (*it)[0] != '\0') record.Store(Field::lastName, *it);
    records.push_back(record);
  }
  std::vector<std::string> got;
  for (const AddressRecord* record : SortedOrder(records, Field::lastName)) {
    std::string value = record->Trimmed(Field::lastName);
    got.push_back(value.find_first_not_of('\0') == std::string::npos ? std::string(1, '\0') : value);
  }
  EXPECT_EQ(got, expected);
}

// Records what the screen showed each time the sort let the terminal see it.
class WatchedPlatform : public HeadlessPlatform {
 public:
  void ShowProgress() override { shownAtProgress.push_back(console().buffer().Text(18, 40, 33)); }
  std::vector<std::string> shownAtProgress;
};

class SortBookTest : public test::BookTest {};

TEST_F(SortBookTest, RewritesTheBookInKeyOrderAndKeepsItOpenAndLocked) {
  std::vector<AddressRecord> records = {PersonRecord("Ann", "Smith"), PersonRecord("Bob", "Adams"),
                                        PersonRecord("Cy", "smith"), PersonRecord("Dee", "Adams")};
  records[2].Store(Field::deleteMark, "***");
  OpenBook(records);
  program_.currentRecord = 3;
  WatchedPlatform platform;

  SortBook(program_, platform, 2);

  EXPECT_EQ(ReadFile("WORK.ORK"), BookBytes({records[1], records[3], records[0], records[2]}));
  EXPECT_EQ(program_.currentRecord, 3);
  EXPECT_EQ(program_.totalRecords, 4);
  // The terminal shows frames while the sort works, however many: each carries the message.
  EXPECT_FALSE(platform.shownAtProgress.empty()) << "the sort showed the terminal nothing";
  for (const std::string& shown : platform.shownAtProgress) {
    EXPECT_EQ(shown, "Sorting in memory... Please wait!");
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1) << "a file left over";

  // The open book is the new file, and it is still held against a second ORBECK.
  RecordFile other = RecordFile::Open("WORK.ORK");
  EXPECT_FALSE(other.TryLock());
  program_.book.Write(5, PersonRecord("Eve", "Zed"));
  EXPECT_EQ(RecordsOf(ReadFile("WORK.ORK")).back(), PersonRecord("Eve", "Zed"));
}

TEST_F(SortBookTest, WritesEveryRecordInTheInsertionSortsOrder) {
  // Many records, equal keys among them: the records move in long cycles of places.
  const std::vector<AddressRecord> records = VariedRecords(600);
  for (int sortKey : {2, 4, 8, 12}) {
    OpenBook(records);
    HeadlessPlatform platform;
    SortBook(program_, platform, sortKey);
    std::vector<AddressRecord> expected;
    for (int index : InsertionSortOrder(records, SortKeyField(sortKey))) {
      expected.push_back(records[static_cast<std::size_t>(index)]);
    }
    EXPECT_EQ(ReadFile("WORK.ORK"), BookBytes(expected)) << "sort key " << sortKey;
    program_.book.Close();
  }
}

TEST_F(SortBookTest, ReplacesTheFileFoundInAnotherCaseThroughItsLinkWithItsPermissions) {
  std::vector<AddressRecord> records = {PersonRecord("B", "x"), PersonRecord("A", "x")};
  std::filesystem::create_directory("books");
  WriteFile("books/work.ork", BookBytes(records));
  std::filesystem::permissions("books/work.ork", std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::owner_write);
  std::filesystem::create_symlink("books/work.ork", "work.ork");
  OpenBook("work.ork", records);
  HeadlessPlatform platform;

  SortBook(program_, platform, 1);

  EXPECT_TRUE(std::filesystem::is_symlink("work.ork"));
  EXPECT_FALSE(std::filesystem::exists("WORK.ORK"));
  EXPECT_EQ(ReadFile("books/work.ork"), BookBytes({records[1], records[0]}));
  EXPECT_EQ(std::filesystem::status("books/work.ork").permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(SortBookTest, LeavesAnEmptyBookAlone) {
  OpenBook({});
  HeadlessPlatform platform;
  SortBook(program_, platform, 1);
  EXPECT_EQ(ReadFile("WORK.ORK"), "");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1);
}

TEST_F(SortBookTest, WithoutMemoryLeavesTheBookWholeAndSaysSo) {
  std::vector<AddressRecord> records;
  for (int i = 200; i > 0; --i) records.push_back(PersonRecord(std::to_string(i), "x"));
  OpenBook(records);
  const std::string before = ReadFile("WORK.ORK");
  HeadlessPlatform platform;

  failAllocationsFrom = 40000;  // less than the 51,200 bytes the records need
  SortBook(program_, platform, 1);
  failAllocationsFrom = std::numeric_limits<std::size_t>::max();

  EXPECT_EQ(ReadFile("WORK.ORK"), before);
  EXPECT_EQ(platform.console().buffer().Text(10, 40, 34), "Not enough memory to sort the book");
  EXPECT_EQ(platform.pauses, std::vector<int>{2});
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1) << "a file left over";
}

TEST_F(SortBookTest, WhenTheSortedBookCannotBeWrittenLeavesTheBookWholeAndSaysSo) {
  std::filesystem::create_directory("books");
  std::vector<AddressRecord> records = {PersonRecord("B", "x"), PersonRecord("A", "x")};
  OpenBook("books/WORK.ORK", records, "books/WORK.ORK");
  // The book's directory is gone from under its name: no new file can be made beside it.
  std::filesystem::rename("books", "moved");
  HeadlessPlatform platform;

  SortBook(program_, platform, 1);

  EXPECT_EQ(ReadFile("moved/WORK.ORK"), BookBytes(records));
  EXPECT_EQ(platform.console().buffer().Text(10, 40, 26), "The book cannot be sorted:");
  EXPECT_EQ(platform.pauses, std::vector<int>{2});
  EXPECT_EQ(program_.book.Read(1), records[0]);  // the old book is still the open one
}

TEST_F(SortBookTest, MenuSortsByTheChosenItemOrLeavesTheBookAlone) {
  using test::KeyScript;
  using test::operator+;
  const std::vector<AddressRecord> records = {PersonRecord("Bob", "Cole"), PersonRecord("Ann", "Zed"),
                                              PersonRecord("Cy", "Adams")};
  const struct {
    const char* name;
    KeyScript keys;
    std::vector<AddressRecord> after;
    long beeps;
  } kCases[] = {
      {"first item, Enter", KeyScript{key::kEnter}, {records[1], records[0], records[2]}, 0},
      {"second item, Enter", KeyScript{key::kDown, key::kEnter}, {records[2], records[0], records[1]}, 0},
      {"Esc", KeyScript{key::kEsc}, records, 0},
      {"Left", KeyScript{key::kLeft}, records, 1},
      {"Right", KeyScript{key::kRight}, records, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    program_.book.Close();
    OpenBook(records);
    HeadlessPlatform platform;
    test::AddKeys(platform, c.keys);
    ShowSortMenu(program_, platform);
    EXPECT_EQ(ReadFile("WORK.ORK"), BookBytes(c.after));
    EXPECT_EQ(platform.console().beepCount(), c.beeps);
    EXPECT_EQ(platform.keysLeft(), 0u);
  }
}

TEST_F(SortBookTest, MenuStandsInTheWorkArea) {
  OpenBook({PersonRecord("A", "B")});
  HeadlessPlatform platform;
  test::RunUntilScriptEnds([&] { ShowSortMenu(program_, platform); });
  const VideoBuffer& screen = platform.console().buffer();
  EXPECT_EQ(screen.Text(2, 43, 23), "Select field to sort on");
  EXPECT_EQ(screen.Text(5, 45, 20), " Sort by FIRST NAME ");
  EXPECT_EQ(screen.Text(8, 45, 20), " Sort by CATEGORY   ");
  EXPECT_EQ(screen.Text(16, 45, 20), " Sort by COMMENT #2 ");
  EXPECT_EQ(screen.at(8, 45).attr, 0x30);  // black on cyan
}

// A book of four records whose order is different for each of the twelve fields; each menu
// item, chosen by the bar, must put the book in the order of the field its text names.
TEST_F(SortBookTest, EachMenuItemSortsByTheFieldItsTextNames) {
  const struct {
    const char* name;
    Field field;
  } kNamedFields[] = {
      {"FIRST NAME", Field::firstName}, {"LAST NAME", Field::lastName},
      {"MIDDLE INI", Field::middleInitial}, {"CATEGORY", Field::category},
      {"ADDRESS", Field::address},      {"CITY", Field::city},
      {"STATE", Field::state},          {"ZIP CODE", Field::zipCode},
      {"PHONE #1", Field::phone1},      {"PHONE #2", Field::phone2},
      {"COMMENT #1", Field::comment1},  {"COMMENT #2", Field::comment2},
  };
  // Field i takes the i-th permutation of the ranks 0-3 over the four records.
  std::vector<AddressRecord> records(4);
  std::vector<int> ranks = {0, 1, 2, 3};
  for (const auto& named : kNamedFields) {
    std::next_permutation(ranks.begin(), ranks.end());
    for (std::size_t r = 0; r < records.size(); ++r) {
      records[r].Store(named.field, std::string(1, static_cast<char>('1' + ranks[r])));
    }
  }
  const std::vector<std::string>& texts = SortMenuTexts();
  ASSERT_EQ(texts.size(), std::size(kNamedFields));
  for (std::size_t item = 0; item < texts.size(); ++item) {
    const std::string& text = texts[item];
    SCOPED_TRACE(text);
    const auto* named = std::find_if(std::begin(kNamedFields), std::end(kNamedFields),
                                     [&](const auto& n) {
                                       std::string shown = std::string(" Sort by ") + n.name;
                                       shown.resize(20, ' ');
                                       return text == shown;
                                     });
    ASSERT_NE(named, std::end(kNamedFields)) << "no field of that name";
    std::vector<AddressRecord> expected = records;
    std::stable_sort(expected.begin(), expected.end(),
                     [&](const AddressRecord& a, const AddressRecord& b) {
                       return a.Raw(named->field) < b.Raw(named->field);
                     });

    program_.book.Close();
    OpenBook(records);
    HeadlessPlatform platform;
    test::AddKeys(platform, test::Repeat(key::kDown, static_cast<int>(item)) + key::kEnter);
    ShowSortMenu(program_, platform);
    EXPECT_EQ(ReadFile("WORK.ORK"), BookBytes(expected));
  }
}

}  // namespace
}  // namespace orbeck
