#include "exchange/sync_status.h"

#include <charconv>
#include <cstring>
#include <span>

#include "exchange/exchange_file.h"

namespace orbeck {
namespace {

constexpr std::string_view kStatusHeader = "ORBECK card sync status 1";
constexpr std::string_view kJournalHeader = "ORBECK card sync journal 1";
constexpr char kHex[] = "0123456789abcdef";

void AppendHex(std::string& out, std::uint64_t value) {
  for (int shift = 60; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

std::string FingerprintText(const std::optional<Fingerprint>& fingerprint) {
  if (!fingerprint) return {};
  std::string text = std::to_string(fingerprint->size) + "-";
  AppendHex(text, fingerprint->hash);
  return text;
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

// A record's number or place: 1 or more.
std::optional<int> RecordNumberFrom(std::string_view text) {
  const auto number = NumberOf<int>(text);
  return number && *number >= 1 ? number : std::nullopt;
}

// The name of a card file in the folder: a .vcf name without a '/' or zero byte, so that a
// damaged file cannot name one outside the folder (or the book).
std::optional<std::string> CardFileFrom(std::string_view item) {
  std::optional<std::string> name = UnescapeStatusText(item);
  if (!name || name->find_first_of(std::string_view("/\0", 2)) != std::string::npos ||
      FormatOfFileName(*name) != ExchangeFormat::vcf) {
    return std::nullopt;
  }
  return name;
}

std::optional<AddressRecord> RecordFrom(std::string_view item) {
  const std::optional<std::string> bytes = UnescapeStatusText(item);
  if (!bytes || bytes->size() != kRecordSize) return std::nullopt;
  AddressRecord record;
  std::memcpy(record.bytes.data(), bytes->data(), kRecordSize);
  return record;
}

std::string_view BytesOfRecord(const AddressRecord& record) {
  return std::string_view(record.bytes.data(), record.bytes.size());
}

// Appends the items, each escaped, tab-separated, and the line's end.
void AppendLine(std::string& out, std::string_view kind, std::initializer_list<std::string_view> items) {
  out += kind;
  for (std::string_view item : items) {
    out += '\t';
    out += EscapeStatusText(item);
  }
  out += '\n';
}

void AppendPairItems(std::string& out, const SyncPair& pair) {
  for (std::string_view item : {std::string_view(pair.file), std::string_view(pair.uid)}) {
    out += '\t';
    out += EscapeStatusText(item);
  }
  out += '\t';
  out += FingerprintText(pair.card);
  out += '\t';
  out += std::to_string(pair.place);
  out += '\t';
  out += EscapeStatusText(BytesOfRecord(pair.record));
}

// The lines of a text, each split at its tabs; nothing when the text does not end in a line
// end (a text cut short).
std::optional<std::vector<std::vector<std::string_view>>> LinesOf(std::string_view text) {
  if (text.empty() || text.back() != '\n') return std::nullopt;
  std::vector<std::vector<std::string_view>> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    std::vector<std::string_view>& items = lines.emplace_back();
    for (;;) {
      const auto tab = line.find('\t');
      items.push_back(line.substr(0, tab));
      if (tab == std::string_view::npos) break;
      line.remove_prefix(tab + 1);
    }
  }
  return lines;
}

// The pair of five items: file, UID, card fingerprint, place, record.
std::optional<SyncPair> PairFrom(std::span<const std::string_view> items) {
  if (items.size() != 5) return std::nullopt;
  SyncPair pair;
  const auto file = items[0].empty() ? std::optional<std::string>("") : CardFileFrom(items[0]);
  const auto uid = UnescapeStatusText(items[1]);
  const auto card = FingerprintFrom(items[2]);
  const auto place = RecordNumberFrom(items[3]);
  const auto record = RecordFrom(items[4]);
  if (!file || !uid || !card || !place || !record || file->empty() != !card->has_value()) {
    return std::nullopt;
  }
  return SyncPair{*file, *uid, *card, *place, *record};
}

// The generation line, the second of a status or journal.
std::optional<std::uint64_t> GenerationFrom(const std::vector<std::string_view>& line) {
  if (line.size() != 2 || line[0] != "generation") return std::nullopt;
  return NumberOf<std::uint64_t>(line[1]);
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
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte >= 127 || c == '%') {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<std::string> UnescapeStatusText(std::string_view item) {
  std::string out;
  out.reserve(item.size());
  for (std::size_t i = 0; i < item.size(); ++i) {
    const auto byte = static_cast<unsigned char>(item[i]);
    if (byte < 32 || byte >= 127) return std::nullopt;
    if (item[i] != '%') {
      out += item[i];
      continue;
    }
    auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
    if (i + 2 >= item.size() || !hex(item[i + 1]) || !hex(item[i + 2])) return std::nullopt;
    const auto value = NumberOf<unsigned>(item.substr(i + 1, 2), 16);
    out += static_cast<char>(*value);
    i += 2;
  }
  return out;
}

std::string StatusText(const SyncStatus& status) {
  std::string out;
  out.reserve(64 + status.pairs.size() * 400);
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
    out += change.from ? std::to_string(*change.from) : "-";
    if (change.to) AppendPairItems(out, *change.to);
    out += '\n';
    for (const CardWrite& card : change.cards) {
      out += "card\t";
      out += EscapeStatusText(card.file);
      out += '\t';
      out += FingerprintText(card.before);
      if (card.after) {
        out += '\t';
        out += EscapeStatusText(*card.after);
      }
      out += '\n';
    }
    for (const RecordWrite& record : change.records) {
      out += "record\t";
      out += std::to_string(record.number);
      out += '\t';
      out += FingerprintText(record.before);
      out += '\t';
      out += EscapeStatusText(BytesOfRecord(record.after));
      out += '\n';
    }
  }
  out += "end\n";
  return out;
}

std::optional<SyncStatus> ParseStatus(std::string_view text) {
  const auto lines = LinesOf(text);
  if (!lines || lines->size() < 4 || lines->front().size() != 1 ||
      lines->front()[0] != kStatusHeader || lines->back().size() != 1 ||
      lines->back()[0] != "end") {
    return std::nullopt;
  }
  SyncStatus status;
  const auto& bookLine = (*lines)[1];
  const auto book = bookLine.size() == 2 && bookLine[0] == "book" ? UnescapeStatusText(bookLine[1])
                                                                  : std::nullopt;
  const auto generation = GenerationFrom((*lines)[2]);
  if (!book || !generation) return std::nullopt;
  status.book = *book;
  status.generation = *generation;
  for (std::size_t i = 3; i + 1 < lines->size(); ++i) {
    const auto& items = (*lines)[i];
    if (items[0] != "pair") return std::nullopt;
    auto pair = PairFrom(std::span(items).subspan(1));
    if (!pair) return std::nullopt;
    status.pairs.push_back(std::move(*pair));
  }
  return status;
}

std::optional<SyncJournal> ParseJournal(std::string_view text) {
  const auto lines = LinesOf(text);
  if (!lines || lines->size() < 3 || lines->front().size() != 1 ||
      lines->front()[0] != kJournalHeader || lines->back().size() != 1 ||
      lines->back()[0] != "end") {
    return std::nullopt;
  }
  SyncJournal journal;
  const auto generation = GenerationFrom((*lines)[1]);
  if (!generation) return std::nullopt;
  journal.generation = *generation;
  for (std::size_t i = 2; i + 1 < lines->size(); ++i) {
    const auto& items = (*lines)[i];
    if (items[0] == "change" && (items.size() == 2 || items.size() == 7)) {
      SyncChange& change = journal.changes.emplace_back();
      if (items[1] != "-") {
        const auto from = NumberOf<std::size_t>(items[1]);
        if (!from) return std::nullopt;
        change.from = *from;
      }
      if (items.size() == 7) {
        change.to = PairFrom(std::span(items).subspan(2));
        if (!change.to) return std::nullopt;
      }
    } else if (items[0] == "card" && (items.size() == 3 || items.size() == 4) &&
               !journal.changes.empty()) {
      const auto file = CardFileFrom(items[1]);
      const auto before = FingerprintFrom(items[2]);
      std::optional<std::string> after;
      if (items.size() == 4) {
        after = UnescapeStatusText(items[3]);
        if (!after) return std::nullopt;
      }
      if (!file || !before) return std::nullopt;
      journal.changes.back().cards.push_back({*file, *before, after});
    } else if (items[0] == "record" && items.size() == 4 && !journal.changes.empty()) {
      const auto number = RecordNumberFrom(items[1]);
      const auto before = FingerprintFrom(items[2]);
      const auto after = RecordFrom(items[3]);
      if (!number || !before || !after) return std::nullopt;
      journal.changes.back().records.push_back({*number, *before, *after});
    } else {
      return std::nullopt;
    }
  }
  return journal;
}

}  // namespace orbeck
