#include "records/sort_book.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "core/main_screen.h"
#include "core/program.h"
#include "platform/platform.h"
#include "records/rewrite_book.h"

namespace orbeck {
namespace {

struct SortMenuRow {
  const char* text;
  Field key;
};

// The sort menu, one row per item in the menu's order: its text and the field it sorts on.
constexpr std::array<SortMenuRow, 12> kSortMenu = {{
    {" Sort by FIRST NAME ", Field::firstName},
    {" Sort by LAST NAME  ", Field::lastName},
    {" Sort by MIDDLE INI ", Field::middleInitial},
    {" Sort by CATEGORY   ", Field::category},
    {" Sort by ADDRESS    ", Field::address},
    {" Sort by CITY       ", Field::city},
    {" Sort by STATE      ", Field::state},
    {" Sort by ZIP CODE   ", Field::zipCode},
    {" Sort by PHONE #1   ", Field::phone1},
    {" Sort by PHONE #2   ", Field::phone2},
    {" Sort by COMMENT #1 ", Field::comment1},
    {" Sort by COMMENT #2 ", Field::comment2},
}};

// Writes the records in the given order to a new file that then takes the book's place.
void ReplaceBook(Program& program, Platform& platform,
                 const std::vector<const AddressRecord*>& order) {
  BookRewrite rewrite(program.bookFileName);
  for (const AddressRecord* record : order) {
    rewrite.Append(*record);
    platform.ShowProgress();
  }
  rewrite.Commit(program.book);
}

}  // namespace

const std::vector<std::string>& SortMenuTexts() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> built;
    for (const SortMenuRow& row : kSortMenu) built.emplace_back(row.text);
    return built;
  }();
  return texts;
}

Field SortKeyField(int sortKey) { return kSortMenu.at(static_cast<std::size_t>(sortKey - 1)).key; }

// The widest field, in 64-bit words.
constexpr std::size_t kMaxKeyWords = [] {
  int widest = 0;
  for (const FieldInfo& info : kFields) widest = std::max(widest, info.width);
  return static_cast<std::size_t>(widest + 7) / 8;
}();

std::vector<const AddressRecord*> SortedOrder(const std::vector<AddressRecord>& records,
                                              Field key) {
  const FieldInfo& info = InfoOf(key);
  const auto width = static_cast<std::size_t>(info.width);
  // Each key is read as big-endian 64-bit words, zero-padded: comparing the words as numbers
  // compares the bytes as unsigned values, as memcmp does. The words lie in the entry that is
  // sorted, so a comparison touches no scattered 256-byte record.
  const std::size_t words = (width + 7) / 8;
  struct Entry {
    std::array<std::uint64_t, kMaxKeyWords> key;
    std::uint32_t index;
  };
  std::vector<Entry> entries(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    std::array<unsigned char, kMaxKeyWords * 8> padded{};
    std::memcpy(padded.data(), records[i].bytes.data() + info.offset, width);
    Entry& entry = entries[i];
    for (std::size_t w = 0; w < words; ++w) {
      std::uint64_t word = 0;
      for (std::size_t b = 0; b < 8; ++b) word = word << 8 | padded[w * 8 + b];
      entry.key[w] = word;
    }
    entry.index = static_cast<std::uint32_t>(i);
  }
  // stable_sort keeps equal keys in their order, the order an insertion sort that stops at an
  // equal key gives.
  std::stable_sort(entries.begin(), entries.end(), [words](const Entry& a, const Entry& b) {
    for (std::size_t w = 0; w < words; ++w) {
      if (a.key[w] != b.key[w]) return a.key[w] < b.key[w];
    }
    return false;
  });
  std::vector<const AddressRecord*> order;
  order.reserve(records.size());
  for (const Entry& entry : entries) order.push_back(&records[entry.index]);
  return order;
}

void SortBook(Program& program, Platform& platform, int sortKey) {
  const int count = program.totalRecords;
  if (count == 0) return;
  Console& console = platform.console();
  // Drawn before the records are read: the terminal shows at most one frame every 50 ms during
  // long work, and the message must be up for one of them while a large book is processed.
  console.SetColor(kNoticeBlink, 0);
  console.PrintAt(18, 40, "Sorting in memory... Please wait!");
  try {
    RewriteBook(platform, "The book cannot be sorted:", [&] {
      // The whole book in one read: at most 8 MB, and the sort needs it all in memory anyway.
      std::vector<AddressRecord> records(static_cast<std::size_t>(count));
      program.book.ReadBlock(1, records);
      platform.ShowProgress();
      ReplaceBook(program, platform, SortedOrder(records, SortKeyField(sortKey)));
    });
  } catch (const std::bad_alloc&) {
    // Nothing has been written: the book is as it was.
    ClearWorkArea(console);
    ShowNotice(platform, kNotice, {{kNoticeBlink, "Not enough memory to sort the book"}});
  }
}

void ShowSortMenu(Program& program, Platform& platform) {
  Console& console = platform.console();
  ClearWorkArea(console);
  console.PrintAt(2, 43, "Select field to sort on");
  int choice = ShowWorkAreaPopup(platform, SortMenuTexts());
  if (choice >= 1 && choice <= static_cast<int>(kSortMenu.size())) {
    SortBook(program, platform, choice);
  } else if (choice != 0) {
    console.Beep();
  }
  ClearWorkArea(console);
}

}  // namespace orbeck
