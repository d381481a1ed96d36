#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/address_record.h"

namespace orbeck {

// What a two-way sync of a book with a folder of cards (card_sync.h) knew at its last run, kept
// in the folder itself, and what a run is about to do while it does it.
//
// The status file (kSyncStatusName, mode 0600: it holds the book's records) is text, one item
// a line, the items of a line separated by tabs, each item escaped (EscapeStatusText):
//   ORBECK card sync status 1
//   book    <the book's absolute file name>
//   generation <n>                      raised by each status written
//   pair    <file> <uid> <card fingerprint> <place> <record>
//   ...                                 one line a pair, in the order of their places
//   end
// A pair is a record and its card as the last run left them: the card's file name in the
// folder and its UID (both empty when the record has no card, as after the phone deleted it),
// the fingerprint of the card file's bytes ("<size>-<16 hex digits>"), the record's number
// then, and its 256 bytes then, from which the run tells each of the record's fields that
// changed since.
//
// The journal file (kSyncJournalName) holds what a run is about to do, written and put on disk
// before the run touches the book or a card, removed once the status of the result is written:
//   ORBECK card sync journal 1
//   generation <n>                      of the status it changes
//   change  <from> [<file> <uid> <card fingerprint> <place> <record>]
//   card    <file> <fingerprint before> [<bytes after>]   (no bytes: the card is deleted)
//   record  <number> <fingerprint before> <bytes after>   (no fingerprint: appended)
//   ...
//   end
// Each change replaces the status's pair number <from> (from 0; "-" for a new pair) by the
// pair that follows it, or by none; the card and record lines after it are what must be
// written for it. The next run redoes each write whose target still holds what it held
// before (one holding the result is done already) and puts each change whose writes are all
// done into the status; a change one of whose targets another program changed in between
// leaves its old pair, so that the next sync sees both sides' changes against it.

// The status file's name is kSyncStatusName (card_folder.h), the folder's lock kFolderLockName.
inline constexpr std::string_view kSyncJournalName = ".orbeck-sync.journal";

// What a file or a record held: its length and a 64-bit hash of its bytes.
struct Fingerprint {
  std::uint64_t size = 0;
  std::uint64_t hash = 0;
  bool operator==(const Fingerprint&) const = default;
};
Fingerprint FingerprintOf(std::string_view bytes);
inline Fingerprint FingerprintOf(const AddressRecord& record) {
  return FingerprintOf(std::string_view(record.bytes.data(), record.bytes.size()));
}

// A record and its card as a sync left them.
struct SyncPair {
  std::string file;                 // the card's file name in the folder; empty: no card
  std::string uid;                  // the card's UID
  std::optional<Fingerprint> card;  // of the card file's bytes; none without a card
  int place = 0;                    // the record's number
  AddressRecord record;             // the record's bytes
  bool HasCard() const { return card.has_value(); }
  bool operator==(const SyncPair&) const = default;
};

struct SyncStatus {
  std::string book;
  std::uint64_t generation = 0;
  std::vector<SyncPair> pairs;
};

// A write a run is about to make to a card file: the file's bytes before (none: no file), and
// after (none: the file is deleted).
struct CardWrite {
  std::string file;
  std::optional<Fingerprint> before;
  std::optional<std::string> after;
  bool operator==(const CardWrite&) const = default;
};

// A write a run is about to make to the book: record number's bytes before (none: appended)
// and after.
struct RecordWrite {
  int number = 0;
  std::optional<Fingerprint> before;
  AddressRecord after;
  bool operator==(const RecordWrite&) const = default;
};

// One pair of the status replaced, or one made, and the writes that make it true.
struct SyncChange {
  std::optional<std::size_t> from;  // the status's pair it replaces; none: a new pair
  std::optional<SyncPair> to;       // none: the pair is gone
  std::vector<CardWrite> cards;
  std::vector<RecordWrite> records;
  bool operator==(const SyncChange&) const = default;
};

struct SyncJournal {
  std::uint64_t generation = 0;  // of the status it changes
  std::vector<SyncChange> changes;
};

// Text for an item of a status or journal line: every byte below 32, '%' and every byte from
// 127 up as '%' and two hex digits; a run of 4 to 255 blanks as "%_" and its length in two hex
// digits (a record's fields are padded with blanks); fewer blanks and the rest as they stand.
std::string EscapeStatusText(std::string_view text);
// The text back; nothing for an item that is not so escaped.
std::optional<std::string> UnescapeStatusText(std::string_view item);

std::string StatusText(const SyncStatus& status);
std::string JournalText(const SyncJournal& journal);
// The status or journal a text holds; nothing for a text that is not one, is cut short, or
// names a card file that is no .vcf file of the folder (a name with a '/') or a record below 1.
std::optional<SyncStatus> ParseStatus(std::string_view text);
std::optional<SyncJournal> ParseJournal(std::string_view text);

}  // namespace orbeck
