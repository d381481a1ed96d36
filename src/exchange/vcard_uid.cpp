/*
 * Builds UIDs that carry a hash of a card's content, and checks whether a card read in still
 * matches its own. When writing, VCardWriter raises the count UidCounts keeps for the hash and
 * passes both to AppendUid. When reading, UidPhonesOf picks the phones, and CardGivesItsUid hashes
 * the values again and compares the result with HashOfUid's. Both sides must hash the same values
 * in the same order.
 */
#include "exchange/vcard_uid.h"

#include <algorithm>
#include <charconv>

#include "exchange/field_text.h"

namespace orbeck {
namespace {

constexpr std::string_view kUidPrefix = "orbeck-";
constexpr std::size_t kUidHashDigits = 16;

}  // namespace

void AppendUid(std::string& out, std::uint64_t hash, int occurrence) {
  out += kUidPrefix;
  // Highest digit first with leading zeros kept: hash 0xab gives fourteen zeros, then "ab", the
  // fixed width HashOfUid requires.
  for (int shift = 60; shift >= 0; shift -= 4) out += "0123456789abcdef"[(hash >> shift) & 0xF];
  if (occurrence > 1) {
    char digits[16];
    out += '-';
    out.append(digits, std::to_chars(digits, digits + sizeof digits, occurrence).ptr);
  }
}

std::optional<std::uint64_t> HashOfUid(std::string_view uid) {
  if (!uid.starts_with(kUidPrefix)) return std::nullopt;
  uid.remove_prefix(kUidPrefix.size());
  const std::string_view digits = uid.substr(0, kUidHashDigits);
  std::string_view rest = uid.substr(digits.size());
  auto isDecimal = [](char c) { return c >= '0' && c <= '9'; };
  if (!rest.empty() && (rest.size() < 2 || rest[0] != '-' ||
                        !std::all_of(rest.begin() + 1, rest.end(), isDecimal))) {
    return std::nullopt;
  }
  std::uint64_t hash = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), hash, 16);
  // from_chars takes upper-case digits too, which AppendUid never writes, so the case is checked
  // apart.
  const bool lowerHex = std::all_of(digits.begin(), digits.end(), [&](char c) {
    return isDecimal(c) || (c >= 'a' && c <= 'f');
  });
  if (digits.size() != kUidHashDigits || !lowerHex || error != std::errc() ||
      end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  return hash;
}

bool IsVCardWriterUid(std::string_view uid) { return HashOfUid(uid).has_value(); }

int& UidCounts::Of(std::uint64_t hash) {
  auto slotOf = [this](std::uint64_t of) -> Written& {
    // The size is 1024 doubled some number of times, a power of two, so the mask keeps the low
    // bits.
    const std::size_t mask = written_.size() - 1;
    std::size_t at = static_cast<std::size_t>(of) & mask;
    while (written_[at].count != 0 && written_[at].hash != of) at = (at + 1) & mask;
    return written_[at];
  };
  // The first call makes 1024 slots; the call after 512 hashes are held doubles them. Growing
  // moves the entries, so a reference returned earlier is then no longer valid.
  if (2 * (hashesWritten_ + 1) > written_.size()) {
    std::vector<Written> old(std::max<std::size_t>(1024, 2 * written_.size()));
    old.swap(written_);
    for (const Written& entry : old) {
      if (entry.count != 0) slotOf(entry.hash) = entry;
    }
  }
  Written& slot = slotOf(hash);
  // The slot stays free until the caller raises the count, so it must do so before the next call.
  if (slot.count == 0) {
    slot.hash = hash;
    ++hashesWritten_;
  }
  return slot.count;
}

std::optional<UidPhones> UidPhonesOf(const CardValues& card) {
  // VCardWriter writes N, at most one ADR, at most one HOME and one WORK phone and no other.
  if (!card.hasName || card.addressCount > 1) return std::nullopt;
  UidPhones phones;
  for (std::size_t i = 0; i < card.phoneCount; ++i) {
    const CardValues::Phone& phone = card.phones[i];
    if (phone.types.home == phone.types.work) return std::nullopt;
    const CardValues::Phone*& slot = phone.types.work ? phones.work : phones.home;
    if (slot != nullptr) return std::nullopt;
    // Points into card, which must outlive the result.
    slot = &phone;
  }
  return phones;
}

bool CardGivesItsUid(const CardValues& card, const UidPhones& phones, const ExchangeText& text) {
  const std::optional<std::uint64_t> uidHash = HashOfUid(card.uid);
  if (!uidHash) return false;
  // The card's values were read into code page 437; the writer hashed them in UTF-8, which is
  // the same text where every byte is below 128.
  ContentHash hash;
  std::string utf8;
  auto add = [&](std::string_view value) {
    if (!HoldsAnyByte(value, [](unsigned char b) { return b >= 128; })) return hash.AddValue(value);
    utf8.clear();
    text.Utf8().Append(utf8, value);
    hash.AddValue(utf8);
  };
  for (std::size_t i : {0, 1, 2}) add(card.name[i]);
  // A missing address or phone still adds its empty values, as in VCardWriter::Append, or the hash
  // would differ.
  for (std::size_t i : {2, 3, 4, 5}) {
    add(card.addressCount == 1 ? card.addresses[0].parts[i] : std::string_view());
  }
  for (const CardValues::Phone* phone : {phones.home, phones.work}) {
    add(phone ? std::string_view(phone->value) : "");
  }
  add(card.categories);
  add(card.note);
  // HashOfUid leaves out the occurrence, so a card ending in "-2" matches as the first does.
  return *uidHash == hash.value();
}

}  // namespace orbeck
