#include "records/sort_book.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <numeric>
#include <span>
#include <string>
#include <utility>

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

struct FreeRecords {
  void operator()(AddressRecord* records) const {
    ::operator delete(records, std::align_val_t{alignof(AddressRecord)});
  }
};

// Room for count records, not filled: the read that follows fills it, and filling a book's
// worth of memory first would cost as much again as the read.
std::unique_ptr<AddressRecord[], FreeRecords> UnfilledRecords(std::size_t count) {
  return std::unique_ptr<AddressRecord[], FreeRecords>(static_cast<AddressRecord*>(
      ::operator new(count * sizeof(AddressRecord), std::align_val_t{alignof(AddressRecord)})));
}

// Moves the records where order puts them (order[i] points at the record that goes to place i),
// in place, each record once: a cycle of places is followed from its first, whose record waits
// aside until the last place of the cycle takes it.
void PutInOrder(std::span<AddressRecord> records, const std::vector<const AddressRecord*>& order) {
  std::vector<bool> placed(records.size());
  for (std::size_t first = 0; first < records.size(); ++first) {
    if (placed[first]) continue;
    const AddressRecord aside = records[first];
    std::size_t at = first;
    for (;;) {
      placed[at] = true;
      const auto from = static_cast<std::size_t>(order[at] - records.data());
      if (from == first) {
        records[at] = aside;
        break;
      }
      records[at] = records[from];
      at = from;
    }
  }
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

std::vector<const AddressRecord*> SortedOrder(std::span<const AddressRecord> records, Field key) {
  if (records.empty()) return {};
  const FieldInfo& info = InfoOf(key);
  const auto width = static_cast<std::size_t>(info.width);
  const std::size_t count = records.size();
  // A radix sort, the key's last byte first: each pass orders the records by one byte of the
  // key, read as an unsigned value, keeping the order of the records whose bytes are equal. After
  // the pass on the first byte the records are in the order of their whole keys compared as
  // memcmp compares them, and records with equal keys in their previous order, the order an
  // insertion sort that stops at an equal key gives. The keys are copied out side by side, so
  // that a pass touches no scattered 256-byte record, and the bytes at every position of the key
  // are counted in that same walk.
  const auto keys = std::make_unique_for_overwrite<unsigned char[]>(count * width);
  std::vector<std::array<std::uint32_t, 256>> counts(width);
  for (std::size_t i = 0; i < count; ++i) {
    const auto* field = reinterpret_cast<const unsigned char*>(records[i].bytes.data() + info.offset);
    std::memcpy(&keys[i * width], field, width);
    for (std::size_t at = 0; at < width; ++at) ++counts[at][field[at]];
  }
  std::vector<std::uint32_t> order(count);
  std::iota(order.begin(), order.end(), 0);
  std::vector<std::uint32_t> next(count);
  for (std::size_t at = width; at-- > 0;) {
    std::array<std::uint32_t, 256>& places = counts[at];
    // A position that holds the same byte in every key changes no order.
    if (places[keys[at]] == count) continue;
    // Each byte value's count becomes the place of the first record that has it.
    std::uint32_t place = 0;
    for (std::uint32_t& n : places) place += std::exchange(n, place);
    for (std::uint32_t index : order) next[places[keys[index * width + at]]++] = index;
    order.swap(next);
  }
  std::vector<const AddressRecord*> sorted;
  sorted.reserve(count);
  for (std::uint32_t index : order) sorted.push_back(&records[index]);
  return sorted;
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
      const auto memory = UnfilledRecords(static_cast<std::size_t>(count));
      const std::span<AddressRecord> records(memory.get(), static_cast<std::size_t>(count));
      program.book.ReadBlock(1, records);
      platform.ShowProgress();
      PutInOrder(records, SortedOrder(records, SortKeyField(sortKey)));
      platform.ShowProgress();
      // The sorted records go out in one write, to a new file that takes the book's place.
      BookRewrite rewrite(program.bookFileName);
      rewrite.AppendBlock(records);
      rewrite.Commit(program.book);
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
