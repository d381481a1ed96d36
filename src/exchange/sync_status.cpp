#include "exchange/sync_status.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <span>

#include "exchange/exchange_file.h"

namespace orbeck {
namespace {

constexpr std::string_view kStatusHeader = "ORBECK card sync status 1";
constexpr std::string_view kJournalHeader = "ORBECK card sync journal 1";
// A run of this many blanks or more (up to 255) is written "%_" and its length in two hex
// digits: a record's fields are padded with blanks, which are most of its bytes.
constexpr std::size_t kBlankRun = 4;
constexpr std::size_t kLongestRun = 255;
constexpr char kHex[] = "0123456789abcdef";

// Appends "<size>-<16 hex digits>"; nothing for no fingerprint.
void AppendFingerprint(std::string& out, const std::optional<Fingerprint>& fingerprint) {
  if (!fingerprint) return;
  char text[40];
  char* end = std::to_chars(text, text + 20, fingerprint->size).ptr;
  *end++ = '-';
  for (int shift = 60; shift >= 0; shift -= 4) *end++ = kHex[(fingerprint->hash >> shift) & 0xF];
  out.append(text, end);
}

template <typename Number>
void AppendNumber(std::string& out, Number value) {
  char text[24];
  out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

template <typename Number>
std::optional<Number> NumberOf(std::string_view text, int base = 10) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// An empty item is no fingerprint; a malformed one fails the whole text.
std::optional<std::optional<Fingerprint>> FingerprintFrom(std::string_view text) {
  if (text.empty()) return std::optional<Fingerprint>();
  const auto dash = text.find('-');
  if (dash == std::string_view::npos || text.size() - dash - 1 != 16) return std::nullopt;
  const auto size = NumberOf<std::uint64_t>(text.substr(0, dash));
  const auto hash = NumberOf<std::uint64_t>(text.substr(dash + 1), 16);
  if (!size || !hash) return std::nullopt;
  return std::optional(Fingerprint{*size, *hash});
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
unsigned HexValue(char c) { return c <= '9' ? unsigned(c - '0') : unsigned(c - 'a' + 10); }

// Whether every byte of text stands for itself in an item: none below 32, none from 127 up.
// Eight bytes at a time: a byte's high bit is set in below32 when the byte is below 32, and in
// from127 when it is 127 or more (a borrow or carry across bytes comes only from such a byte).
bool AllPlain(std::string_view text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = kOnes * 0x80;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t x;
    std::memcpy(&x, text.data() + i, 8);
    const std::uint64_t below32 = (x - kOnes * 32) & ~x;
    const std::uint64_t from127 = (x + kOnes) | x;
    if (((below32 | from127) & kHighs) != 0) return false;
  }
  for (; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 32 || byte >= 127) return false;
  }
  return true;
}

// Writes the text an item holds to to (none: only counts it), room bytes at most; its length,
// or nothing for an item that is not escaped as EscapeStatusText escapes or that holds more.
std::optional<std::size_t> UnescapeInto(std::string_view item, char* to, std::size_t room) {
  std::size_t size = 0;
  for (std::size_t at = 0; at <= item.size();) {
    const std::size_t escape = std::min(item.find('%', at), item.size());
    const std::string_view plain = item.substr(at, escape - at);
    if (!AllPlain(plain) || plain.size() > room - size) return std::nullopt;
    if (to != nullptr) std::memcpy(to + size, plain.data(), plain.size());
    size += plain.size();
    if (escape == item.size()) break;
    const bool run = escape + 1 < item.size() && item[escape + 1] == '_';
    const std::size_t digits = escape + (run ? 2 : 1);
    if (digits + 2 > item.size() || !IsHexDigit(item[digits]) || !IsHexDigit(item[digits + 1])) {
      return std::nullopt;
    }
    const unsigned value = HexValue(item[digits]) * 16 + HexValue(item[digits + 1]);
    const std::size_t length = run ? value : 1;
    if ((run && value < kBlankRun) || length > room - size) return std::nullopt;
    if (to != nullptr) {
      if (run) {
        std::memset(to + size, ' ', length);
      } else {
        to[size] = static_cast<char>(value);
      }
    }
    size += length;
    at = digits + 2;
  }
  return size;
}

// Appends the text an item holds; false for an item that is not escaped as EscapeStatusText
// escapes.
bool AppendUnescaped(std::string& out, std::string_view item) {
  constexpr std::size_t kAny = std::numeric_limits<std::size_t>::max();
  const std::optional<std::size_t> size = UnescapeInto(item, nullptr, kAny);
  if (!size) return false;
  const std::size_t start = out.size();
  out.resize(start + *size);
  UnescapeInto(item, out.data() + start, *size);
  return true;
}

// The record an item holds.
std::optional<AddressRecord> RecordFrom(std::string_view item) {
  AddressRecord record;
  if (UnescapeInto(item, record.bytes.data(), kRecordSize) != kRecordSize) return std::nullopt;
  return record;
}

std::string_view BytesOfRecord(const AddressRecord& record) {
  return std::string_view(record.bytes.data(), record.bytes.size());
}

// The number of blanks text holds from at on, most at most; eight bytes compared at a time.
std::size_t BlanksAt(std::string_view text, std::size_t at, std::size_t most) {
  constexpr std::uint64_t kBlanks = 0x2020202020202020u;
  const std::size_t end = std::min(text.size(), at + most);
  std::size_t i = at;
  for (; i + 8 <= end; i += 8) {
    std::uint64_t x;
    std::memcpy(&x, text.data() + i, 8);
    if (const std::uint64_t differ = x ^ kBlanks; differ != 0) {
      const int bits = std::endian::native == std::endian::little ? std::countr_zero(differ)
                                                                   : std::countl_zero(differ);
      return i - at + static_cast<std::size_t>(bits / 8);
    }
  }
  while (i < end && text[i] == ' ') ++i;
  return i - at;
}

void AppendEscaped(std::string& out, std::string_view text) {
  // Three bytes at most for each: room made once, then cut to what was written.
  const std::size_t start = out.size();
  out.resize(start + 3 * text.size());
  char* to = out.data() + start;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (c == ' ') {
      const std::size_t run = BlanksAt(text, i, kLongestRun);
      if (run >= kBlankRun) {
        *to++ = '%';
        *to++ = '_';
        *to++ = kHex[run >> 4];
        *to++ = kHex[run & 0xF];
      } else {
        std::memset(to, ' ', run);
        to += run;
      }
      i += run;
      continue;
    }
    if (byte < 32 || byte >= 127 || c == '%') {
      *to++ = '%';
      *to++ = kHex[byte >> 4];
      *to++ = kHex[byte & 0xF];
    } else {
      *to++ = c;
    }
    ++i;
  }
  out.resize(static_cast<std::size_t>(to - out.data()));
}

// Appends the items, each escaped, tab-separated, and the line's end.
void AppendLine(std::string& out, std::string_view kind, std::initializer_list<std::string_view> items) {
  out += kind;
  for (std::string_view item : items) {
    out += '\t';
    AppendEscaped(out, item);
  }
  out += '\n';
}

void AppendPairItems(std::string& out, const SyncPair& pair) {
  out += '\t';
  AppendEscaped(out, pair.file);
  out += '\t';
  AppendEscaped(out, pair.uid);
  out += '\t';
  AppendFingerprint(out, pair.card);
  out += '\t';
  AppendNumber(out, pair.place);
  out += '\t';
  AppendEscaped(out, BytesOfRecord(pair.record));
}

// Calls each(items) for each line of a text, its items split at its tabs, while each returns
// true; false when one did not, or when the text does not end in a line end (a text cut short).
template <typename Each>
bool ForEachLine(std::string_view text, Each each) {
  if (text.empty() || text.back() != '\n') return false;
  std::vector<std::string_view> items;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    items.clear();
    for (;;) {
      const auto tab = line.find('\t');
      items.push_back(line.substr(0, tab));
      if (tab == std::string_view::npos) break;
      line.remove_prefix(tab + 1);
    }
    if (!each(std::span<const std::string_view>(items))) return false;
  }
  return true;
}

std::optional<std::string> Unescaped(std::string_view item) {
  // Most items (a file name, a UID) hold no escape: taken as they stand.
  if (item.find('%') == std::string_view::npos) {
    if (!AllPlain(item)) return std::nullopt;
    return std::string(item);
  }
  std::string out;
  if (!AppendUnescaped(out, item)) return std::nullopt;
  return out;
}

// A record's number or place: 1 or more.
std::optional<int> RecordNumberFrom(std::string_view text) {
  const auto number = NumberOf<int>(text);
  return number && *number >= 1 ? number : std::nullopt;
}

// The name of a card file in the folder: a .vcf name without a '/' or zero byte, so that a
// damaged file cannot name one outside the folder (or the book).
std::optional<std::string> CardFileFrom(std::string_view item) {
  std::optional<std::string> name = Unescaped(item);
  if (!name || name->find_first_of(std::string_view("/\0", 2)) != std::string::npos ||
      FormatOfFileName(*name) != ExchangeFormat::vcf) {
    return std::nullopt;
  }
  return name;
}

// The pair of five items: file, UID, card fingerprint, place, record.
std::optional<SyncPair> PairFrom(std::span<const std::string_view> items) {
  if (items.size() != 5) return std::nullopt;
  auto file = items[0].empty() ? std::optional<std::string>("") : CardFileFrom(items[0]);
  auto uid = Unescaped(items[1]);
  const auto card = FingerprintFrom(items[2]);
  const auto place = RecordNumberFrom(items[3]);
  const auto record = RecordFrom(items[4]);
  if (!file || !uid || !card || !place || !record || file->empty() != !card->has_value()) {
    return std::nullopt;
  }
  return SyncPair{std::move(*file), std::move(*uid), *card, *place, *record};
}

// The generation line, the second of a status or journal.
std::optional<std::uint64_t> GenerationFrom(std::span<const std::string_view> line) {
  if (line.size() != 2 || line[0] != "generation") return std::nullopt;
  return NumberOf<std::uint64_t>(line[1]);
}

// Reads a status or journal text: its header line, its generation line, then
// each line up to "end" through body, which returns false for a line it does not take.
template <typename Head, typename Body>
std::optional<std::uint64_t> ParseText(std::string_view text, std::string_view header,
                                       std::size_t generationLine,
                                       Head head, Body body) {
  std::size_t line = 0;
  bool ended = false;
  std::optional<std::uint64_t> generation;
  const bool whole = ForEachLine(text, [&](std::span<const std::string_view> items) {
    const std::size_t at = line++;
    if (ended) return false;
    if (at == 0) return items.size() == 1 && items[0] == header;
    if (at < generationLine) return head(items);
    if (at == generationLine) return (generation = GenerationFrom(items)).has_value();
    if (items.size() == 1 && items[0] == "end") return ended = true;
    return body(items);
  });
  if (!whole || !ended) return std::nullopt;
  return generation;
}

}  // namespace

Fingerprint FingerprintOf(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037u;  // FNV-1a
  for (char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
  return {bytes.size(), hash};
}

std::string EscapeStatusText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendEscaped(out, text);
  return out;
}

std::optional<std::string> UnescapeStatusText(std::string_view item) { return Unescaped(item); }

std::string StatusText(const SyncStatus& status) {
  std::string out;
  // Room for the longest text the pairs can make, so that it is never copied as it grows: the
  // pages of the room not written to cost nothing.
  std::size_t room = 64 + 3 * status.book.size();
  for (const SyncPair& pair : status.pairs) {
    room += 64 + 3 * (pair.file.size() + pair.uid.size() + kRecordSize);
  }
  out.reserve(room);
  out += kStatusHeader;
  out += '\n';
  AppendLine(out, "book", {status.book});
  AppendLine(out, "generation", {std::to_string(status.generation)});
  for (const SyncPair& pair : status.pairs) {
    out += "pair";
    AppendPairItems(out, pair);
    out += '\n';
  }
  out += "end\n";
  return out;
}

std::string JournalText(const SyncJournal& journal) {
  std::string out;
  out += kJournalHeader;
  out += '\n';
  AppendLine(out, "generation", {std::to_string(journal.generation)});
  for (const SyncChange& change : journal.changes) {
    out += "change\t";
    if (change.from) {
      AppendNumber(out, *change.from);
    } else {
      out += '-';
    }
    if (change.to) AppendPairItems(out, *change.to);
    out += '\n';
    for (const CardWrite& card : change.cards) {
      out += "card\t";
      AppendEscaped(out, card.file);
      out += '\t';
      AppendFingerprint(out, card.before);
      if (card.after) {
        out += '\t';
        AppendEscaped(out, *card.after);
      }
      out += '\n';
    }
    for (const RecordWrite& record : change.records) {
      out += "record\t";
      AppendNumber(out, record.number);
      out += '\t';
      AppendFingerprint(out, record.before);
      out += '\t';
      AppendEscaped(out, BytesOfRecord(record.after));
      out += '\n';
    }
  }
  out += "end\n";
  return out;
}

std::optional<SyncStatus> ParseStatus(std::string_view text) {
  SyncStatus status;
  status.pairs.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
  auto book = [&](std::span<const std::string_view> items) {
    if (items.size() != 2 || items[0] != "book") return false;
    auto name = Unescaped(items[1]);
    if (name) status.book = std::move(*name);
    return name.has_value();
  };
  const auto generation =
      ParseText(text, kStatusHeader, 2, book, [&](std::span<const std::string_view> items) {
        if (items[0] != "pair") return false;
        auto pair = PairFrom(items.subspan(1));
        if (pair) status.pairs.push_back(std::move(*pair));
        return pair.has_value();
      });
  if (!generation) return std::nullopt;
  status.generation = *generation;
  return status;
}

std::optional<SyncJournal> ParseJournal(std::string_view text) {
  SyncJournal journal;
  auto none = [](std::span<const std::string_view>) { return false; };
  const auto generation = ParseText(text, kJournalHeader, 1, none,
                                    [&](std::span<const std::string_view> items) {
    if (items[0] == "change" && (items.size() == 2 || items.size() == 7)) {
      SyncChange& change = journal.changes.emplace_back();
      if (items[1] != "-") {
        const auto from = NumberOf<std::size_t>(items[1]);
        if (!from) return false;
        change.from = *from;
      }
      if (items.size() == 7) {
        change.to = PairFrom(items.subspan(2));
        if (!change.to) return false;
      }
      return true;
    }
    if (items[0] == "card" && (items.size() == 3 || items.size() == 4) &&
        !journal.changes.empty()) {
      const auto file = CardFileFrom(items[1]);
      const auto before = FingerprintFrom(items[2]);
      std::optional<std::string> after;
      if (items.size() == 4) {
        after = Unescaped(items[3]);
        if (!after) return false;
      }
      if (!file || !before) return false;
      journal.changes.back().cards.push_back({*file, *before, std::move(after)});
      return true;
    }
    if (items[0] == "record" && items.size() == 4 && !journal.changes.empty()) {
      const auto number = RecordNumberFrom(items[1]);
      const auto before = FingerprintFrom(items[2]);
      const auto after = RecordFrom(items[3]);
      if (!number || !before || !after) return false;
      journal.changes.back().records.push_back({*number, *before, *after});
      return true;
    }
    return false;
  });
  if (!generation) return std::nullopt;
  journal.generation = *generation;
  return journal;
}

}  // namespace orbeck
