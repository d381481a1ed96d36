#include "exchange/card_sync.h"

#include <fcntl.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "core/book_file.h"
#include "exchange/card_folder.h"
#include "exchange/exchange_file.h"
#include "exchange/field_text.h"
#include "exchange/import_report.h"
#include "exchange/record_pairing.h"
#include "exchange/sync_status.h"
#include "exchange/vcard_format.h"
#include "exchange/vcard_kept_card.h"
#include "exchange/vcard_writer.h"
#include "platform/failure.h"
#include "platform/files/file_system.h"
#include "platform/files/locked_folder.h"
#include "platform/files/text_reader.h"
#include "platform/files/unique_fd.h"

namespace orbeck {
namespace {

constexpr std::string_view kCardExtension = ".vcf";

std::string_view BytesOf(const AddressRecord& record) {
  return std::string_view(record.bytes.data(), record.bytes.size());
}

// The record's names as a message quotes them: "Ann Lee".
std::string NameOf(const AddressRecord& record) {
  const CardTexts texts = CardTextsOf(record);
  std::string first = texts[static_cast<std::size_t>(Field::firstName)];
  const std::string& last = texts[static_cast<std::size_t>(Field::lastName)];
  if (!first.empty() && !last.empty()) first += ' ';
  const std::string name = first + last;
  return name.empty() ? "(no name)" : "'" + name + "'";
}

// ----- Cards: the one place a card is read, made and rewritten.

// What a card file holds, read as an import reads it.
struct ParsedCard {
  bool ok = false;
  std::string problem;  // why it is not
  AddressRecord record;
  std::string uid;
  bool keepsUid = false;  // ORBECK's own card whose content still gives its UID
  std::vector<std::string> notes;  // what the record cannot hold of it
  KeptCard kept;  // the card whole, to be written back
};

// A file is a card of the folder when it holds one card, which can be kept whole to be written
// back (not a UTF-16 file).
ParsedCard ParseCard(std::string_view bytes, const ExchangeText& text) {
  ParsedCard card;
  try {
    TextReader file{std::string(bytes), CodesetRuleOf(ExchangeFormat::vcf)};
    file.SkipByteOrderMark();
    VCardRecordReader reader;
    ImportLog log;
    // A damaged card beside a whole one would be lost when the file is written back.
    if (!reader.Next(file, text, card.record, log) || log.leftOut() > 0) {
      const std::vector<std::string> messages = log.Messages();
      card.problem = log.leftOut() > 0  ? "holds a damaged card"
                     : messages.empty() ? "holds no card"
                                        : messages.back();
      return card;
    }
    card.uid = reader.CardUid();
    card.keepsUid = reader.CardKeepsItsUid();
    card.notes = log.Messages();
    AddressRecord more;
    ImportLog rest;
    if (reader.Next(file, text, more, rest) || rest.stopped() || rest.leftOut() > 0) {
      card.problem = "holds more than one card";
      return card;
    }
    // A kept card's lines are the file's bytes, which in a UTF-16 file are not the lines read.
    // A Windows-1252 card, or a UTF-8 one with stray bytes, is kept as its text in UTF-8, the
    // code set of the lines written back into it: kept as it stands, its own lines beside those
    // could read as another code set.
    ImportLog keptLog;
    std::vector<KeptCard> kept;
    if (file.codeset() == TextCodeset::windows1252 || file.codesetFinding().strayLineCount > 0) {
      kept = ReadKeptCards(text.FileTextInUtf8(bytes, file.codeset()), text, keptLog);
    } else if (!bytes.starts_with("\xff\xfe") && !bytes.starts_with("\xfe\xff")) {
      kept = ReadKeptCards(bytes, text, keptLog);
    }
    if (kept.size() != 1) {
      card.problem = "cannot be kept as it stands to be written back (a UTF-16 file)";
      return card;
    }
    card.kept = std::move(kept.front());
    card.ok = true;
  } catch (const PlatformFailure& failure) {
    card.problem = failure.what();
  }
  return card;
}

// The card of a record new to the folder, under uid.
std::string NewCard(const AddressRecord& record, const std::string& uid, const ExchangeText& text) {
  VCardWriter writer(text);
  std::string card;
  const std::string written(writer.Append(card, record));
  if (written != uid) {
    const std::string line = "\r\nUID:" + written + "\r\n";
    card.replace(card.find(line), line.size(), "\r\nUID:" + uid + "\r\n");
  }
  return card;
}

// The card file's bytes once the record's changes are on it: the card held cardRecord's fields
// and is to hold record's. Only the properties of the fields that differ are rewritten; every
// other property, the UID among them, stays byte for byte.
std::string RewrittenCard(const KeptCard& card, const AddressRecord& cardRecord,
                          const AddressRecord& record, const ExchangeText& text) {
  const std::vector<CardField> replaced = ChangedCardFields(cardRecord, record);
  std::string out;
  AppendKeptCard(out, card, record, replaced, text);
  return out;
}

// ----- The folder's files.

struct FolderCard {
  std::string name;
  std::string bytes;
  Fingerprint fingerprint;
  bool known = false;  // a pair of the status names it
};

struct FolderContents {
  std::vector<std::string> names;   // every entry, sorted
  std::vector<FolderCard> cards;    // the .vcf files read, in name order
  std::unordered_set<std::string> leftAlone;  // .vcf names that could not be read
  bool HasName(const std::string& name) const {
    return std::binary_search(names.begin(), names.end(), name);
  }
};

FolderContents ReadFolder(const LockedFolder& folder, std::vector<std::string>& messages) {
  FolderContents contents;
  contents.names = folder.List();
  for (const std::string& name : contents.names) {
    if (FormatOfFileName(name) != ExchangeFormat::vcf) continue;
    FolderCard card{name, {}, {}, false};
    try {
      switch (folder.Read(name, card.bytes)) {
        case LockedFolder::ReadOutcome::missing:
          continue;
        case LockedFolder::ReadOutcome::notFile:
          messages.push_back(folder.PathOf(name) + ": not a file; left alone");
          contents.leftAlone.insert(name);
          continue;
        case LockedFolder::ReadOutcome::read:
          break;
      }
    } catch (const PlatformFailure& failure) {
      messages.push_back(std::string(failure.what()) + "; left alone");
      contents.leftAlone.insert(name);
      continue;
    }
    card.fingerprint = FingerprintOf(card.bytes);
    contents.cards.push_back(std::move(card));
  }
  return contents;
}

// What a folder file holds now: the fingerprint of its bytes, none for a missing file; not
// readable for a non-file or a file that cannot be read.
struct FileState {
  bool readable = true;
  std::optional<Fingerprint> fingerprint;
};

FileState StateOf(const LockedFolder& folder, const std::string& name) {
  std::string bytes;
  try {
    switch (folder.Read(name, bytes)) {
      case LockedFolder::ReadOutcome::missing:
        return {};
      case LockedFolder::ReadOutcome::notFile:
        return {false, std::nullopt};
      case LockedFolder::ReadOutcome::read:
        return {true, FingerprintOf(bytes)};
    }
  } catch (const PlatformFailure&) {
  }
  return {false, std::nullopt};
}

// The failure of a status or journal file that is not as this ORBECK writes it.
PlatformFailure DamagedFile(const LockedFolder& folder, std::string_view name) {
  return PlatformFailure("Path/File access error: " + folder.PathOf(name) +
                         " (damaged: not written by this ORBECK; remove it to sync anew)");
}

// Reads the status or journal file, or nothing when there is none (an empty one is a run's
// first file, made empty with its mode before its bytes were written). A file that is there
// but is not one fails.
template <typename Parsed, typename Parse>
std::optional<Parsed> ReadOwnFile(const LockedFolder& folder, std::string_view name, Parse parse) {
  std::string bytes;
  switch (folder.Read(std::string(name), bytes)) {
    case LockedFolder::ReadOutcome::missing:
      return std::nullopt;
    case LockedFolder::ReadOutcome::notFile:
      throw PlatformFailure("Path/File access error: " + folder.PathOf(name) + " (not a file)");
    case LockedFolder::ReadOutcome::read:
      break;
  }
  if (bytes.empty()) return std::nullopt;
  std::optional<Parsed> parsed = parse(bytes);
  if (!parsed) throw DamagedFile(folder, name);
  return parsed;
}

// Writes the status or the journal through the batch. It holds the book's records, so it is
// readable by its owner alone: a batch gives a file the bits of the one it replaces, and a
// first one is made empty with those bits.
void WriteOwnFile(const LockedFolder& folder, FolderBatch& batch, std::string_view name,
                  std::string_view bytes) {
  const std::string file(name);
  UniqueFd made(::openat(folder.fd(), file.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  batch.Write(file, bytes);
}

// ----- Writing, and finishing a killed run.

// Makes the writes: the cards as one batch, then the records (in place, then appended in
// order), the book flushed.
void MakeWrites(const LockedFolder& folder, BookFile& book, int& totalRecords,
                const std::vector<const CardWrite*>& cards,
                std::vector<const RecordWrite*> records) {
  if (!cards.empty()) {
    FolderBatch batch(folder);
    for (const CardWrite* card : cards) {
      if (card->after) {
        batch.Write(card->file, *card->after);
      } else {
        batch.Remove(card->file);
      }
    }
    batch.Commit();
  }
  auto order = [](const RecordWrite* write) {  // in place first, then appended by number
    return write->before ? std::pair(0, 0) : std::pair(1, write->number);
  };
  std::stable_sort(records.begin(), records.end(),
                   [&](const RecordWrite* a, const RecordWrite* b) { return order(a) < order(b); });
  std::optional<BookAppender> appender;
  for (const RecordWrite* record : records) {
    if (record->before) {
      book.Write(record->number, record->after);
      continue;
    }
    if (!appender) appender.emplace(book, totalRecords + 1);
    appender->Append(record->after);
    ++totalRecords;
  }
  if (appender) appender->Flush();
  book.Flush();
}

// The status once the changes whose done flag is set are made: each of their pairs in place
// of the one it replaces. A change not done keeps the pair it would replace, unless a change
// done took that pair's card.
SyncStatus StatusAfter(const SyncStatus& status, const std::vector<SyncChange>& changes,
                       const std::vector<bool>& done) {
  std::vector<bool> replaced(status.pairs.size(), false);
  std::vector<bool> kept(status.pairs.size(), false);
  std::unordered_set<std::string> cardsTaken;
  SyncStatus after{status.book, status.generation + 1, {}};
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const SyncChange& change = changes[i];
    if (change.from) replaced[*change.from] = true;
    if (!done[i]) {
      if (change.from) kept[*change.from] = true;
      continue;
    }
    if (!change.to) continue;
    if (change.to->HasCard()) cardsTaken.insert(change.to->file);
    after.pairs.push_back(*change.to);
  }
  for (std::size_t p = 0; p < status.pairs.size(); ++p) {
    const SyncPair& pair = status.pairs[p];
    if (!replaced[p] || (kept[p] && !(pair.HasCard() && cardsTaken.contains(pair.file)))) {
      after.pairs.push_back(pair);
    }
  }
  std::stable_sort(after.pairs.begin(), after.pairs.end(),
                   [](const SyncPair& a, const SyncPair& b) { return a.place < b.place; });
  return after;
}

// Writes the status and removes the journal, in one batch: the status is in place before the
// journal goes.
void WriteStatus(const LockedFolder& folder, const SyncStatus& status, bool removeJournal) {
  FolderBatch batch(folder);
  WriteOwnFile(folder, batch, kSyncStatusName, StatusText(status));
  if (removeJournal) batch.Remove(std::string(kSyncJournalName));
  batch.Commit();
}

void WriteJournal(const LockedFolder& folder, const SyncJournal& journal) {
  FolderBatch batch(folder);
  WriteOwnFile(folder, batch, kSyncJournalName, JournalText(journal));
  batch.Commit();
}

// Finishes what a killed run left: each write of its journal whose target still holds what
// it held before is made (one that holds its result is done already), and each change all of
// whose writes are then done goes into the status. A change one of whose targets another
// program changed since makes none of its writes. Returns the status written.
SyncStatus FinishKilledRun(const LockedFolder& folder, BookFile& book, int& totalRecords,
                           const SyncStatus& status, const SyncJournal& journal) {
  if (journal.generation != status.generation) {  // the status of its result was written
    FolderBatch batch(folder);
    batch.Remove(std::string(kSyncJournalName));
    batch.Commit();
    return status;
  }
  const std::vector<SyncChange>& changes = journal.changes;
  // A journal of this status replaces its pairs only.
  for (const SyncChange& change : changes) {
    if (change.from && *change.from >= status.pairs.size()) {
      throw DamagedFile(folder, kSyncJournalName);
    }
  }
  std::vector<bool> done(changes.size(), true);
  std::vector<const CardWrite*> cards;
  std::vector<const RecordWrite*> records;
  std::vector<std::vector<const CardWrite*>> cardsOf(changes.size());
  std::vector<std::vector<const RecordWrite*>> recordsOf(changes.size());
  std::vector<std::pair<const RecordWrite*, std::size_t>> appends;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    for (const CardWrite& card : changes[i].cards) {
      const FileState state = StateOf(folder, card.file);
      const std::optional<Fingerprint> after =
          card.after ? std::optional(FingerprintOf(*card.after)) : std::nullopt;
      if (!state.readable) {
        done[i] = false;
      } else if (state.fingerprint != after) {
        if (state.fingerprint == card.before) {
          cardsOf[i].push_back(&card);
        } else {
          done[i] = false;
        }
      }
    }
    for (const RecordWrite& record : changes[i].records) {
      if (!record.before) {
        appends.emplace_back(&record, i);
        continue;
      }
      if (record.number > totalRecords) {
        done[i] = false;
        continue;
      }
      const Fingerprint held = FingerprintOf(book.Read(record.number));
      if (held != FingerprintOf(record.after)) {
        if (held == *record.before) {
          recordsOf[i].push_back(&record);
        } else {
          done[i] = false;
        }
      }
    }
  }
  // Appended records: those the book holds at their numbers are done; the next ones are made,
  // in order, while their changes are otherwise done.
  std::sort(appends.begin(), appends.end(),
            [](const auto& a, const auto& b) { return a.first->number < b.first->number; });
  int count = totalRecords;
  for (const auto& [record, i] : appends) {
    if (record->number <= totalRecords) {
      if (book.Read(record->number) != record->after) done[i] = false;
    } else if (record->number == count + 1 && done[i]) {
      recordsOf[i].push_back(record);
      ++count;
    } else {
      done[i] = false;
    }
  }
  for (std::size_t i = 0; i < changes.size(); ++i) {
    if (!done[i]) continue;
    cards.insert(cards.end(), cardsOf[i].begin(), cardsOf[i].end());
    records.insert(records.end(), recordsOf[i].begin(), recordsOf[i].end());
  }
  MakeWrites(folder, book, totalRecords, cards, records);
  const SyncStatus after = StatusAfter(status, changes, done);
  WriteStatus(folder, after, true);
  return after;
}

// ----- Finding what each side changed, and what to do.

class Planner {
 public:
  Planner(const SyncStatus& status, const std::vector<AddressRecord>& records,
          FolderContents& folder, const LockedFolder& lockedFolder, const ExchangeText& text,
          CardSyncResult& result)
      : status_(status),
        records_(records),
        folder_(folder),
        lockedFolder_(lockedFolder),
        text_(text),
        result_(result),
        nextNumber_(static_cast<int>(records.size()) + 1) {}

  std::vector<SyncChange> Plan();

 private:
  enum class CardState { none, unchanged, changed, missing, leftAlone };

  void PairUnchangedRecords();
  void PairChangedRecords();
  void DecidePair(std::size_t p);
  // Takes the changes of a card changed since it held base into the record at place, and the
  // record's into the card; the same field changed apart on both sides keeps both versions.
  void MergeCard(SyncChange change, const AddressRecord& base, const AddressRecord& record,
                 int place, FolderCard& file, const std::string& uid);
  void TakeNewCards();
  void TakeNewRecords();

  FolderCard* CardNamed(const std::string& name);
  ParsedCard& Parsed(FolderCard& card);
  // A file name and UID for a new card of the record, taken by none in the folder.
  std::pair<std::string, std::string> NewCardName(const AddressRecord& record);
  // The change to its pair that gives the record a new card, or none when it is marked.
  SyncPair WithNewCard(const AddressRecord& record, int place, SyncChange& change);
  std::optional<int> Append(const AddressRecord& record, SyncChange& change,
                            const std::string& what);
  void Add(SyncChange change) { changes_.push_back(std::move(change)); }

  const SyncStatus& status_;
  const std::vector<AddressRecord>& records_;
  FolderContents& folder_;
  const LockedFolder& lockedFolder_;
  const ExchangeText& text_;
  CardSyncResult& result_;
  int nextNumber_;

  std::vector<std::optional<std::size_t>> recordOfPair_;  // index into records_
  std::vector<bool> recordPaired_;
  std::unordered_map<std::string, ParsedCard> parsed_;
  std::unordered_set<std::string> uidsTaken_;
  std::unordered_set<std::string> namesTaken_;
  std::vector<SyncChange> changes_;
};

FolderCard* Planner::CardNamed(const std::string& name) {
  auto found = std::lower_bound(folder_.cards.begin(), folder_.cards.end(), name,
                                [](const FolderCard& card, const std::string& n) { return card.name < n; });
  return found != folder_.cards.end() && found->name == name ? &*found : nullptr;
}

ParsedCard& Planner::Parsed(FolderCard& card) {
  auto found = parsed_.find(card.name);
  if (found == parsed_.end()) found = parsed_.emplace(card.name, ParseCard(card.bytes, text_)).first;
  return found->second;
}

std::pair<std::string, std::string> Planner::NewCardName(const AddressRecord& record) {
  const std::string base = VCardUidOf(record, text_);
  std::string uid = base;
  for (int occurrence = 2;; ++occurrence) {
    const std::string name = uid + std::string(kCardExtension);
    if (!uidsTaken_.contains(uid) && !namesTaken_.contains(name) && !folder_.HasName(name)) {
      uidsTaken_.insert(uid);
      namesTaken_.insert(name);
      return {name, uid};
    }
    uid = base + "-" + std::to_string(occurrence);
  }
}

SyncPair Planner::WithNewCard(const AddressRecord& record, int place, SyncChange& change) {
  if (record.IsMarked()) return SyncPair{{}, {}, std::nullopt, place, record};
  auto [name, uid] = NewCardName(record);
  std::string card = NewCard(record, uid, text_);
  const Fingerprint fingerprint = FingerprintOf(card);
  change.cards.push_back({name, std::nullopt, std::move(card)});
  ++result_.counts.cardsWritten;
  return SyncPair{name, uid, fingerprint, place, record};
}

std::optional<int> Planner::Append(const AddressRecord& record, SyncChange& change,
                                   const std::string& what) {
  if (nextNumber_ > kMaxRecords) {
    result_.messages.push_back(what + ": not taken in, the book holds " +
                               std::to_string(kMaxRecords) + " records");
    return std::nullopt;
  }
  change.records.push_back({nextNumber_, std::nullopt, record});
  ++result_.counts.recordsAdded;
  return nextNumber_++;
}

void Planner::PairUnchangedRecords() {
  // Most records stand where they stood; then the others are found by their bytes.
  for (std::size_t p = 0; p < status_.pairs.size(); ++p) {
    const SyncPair& pair = status_.pairs[p];
    const auto at = static_cast<std::size_t>(pair.place - 1);
    if (pair.place >= 1 && at < records_.size() && !recordPaired_[at] &&
        records_[at] == pair.record) {
      recordOfPair_[p] = at;
      recordPaired_[at] = true;
    }
  }
  std::unordered_map<std::string_view, std::vector<std::size_t>> byBytes;
  for (std::size_t p = status_.pairs.size(); p-- > 0;) {
    if (!recordOfPair_[p]) byBytes[BytesOf(status_.pairs[p].record)].push_back(p);
  }
  for (std::size_t r = 0; r < records_.size() && !byBytes.empty(); ++r) {
    if (recordPaired_[r]) continue;
    const auto found = byBytes.find(BytesOf(records_[r]));
    if (found == byBytes.end() || found->second.empty()) continue;
    recordOfPair_[found->second.back()] = r;  // the pairs of these bytes in book order
    found->second.pop_back();
    recordPaired_[r] = true;
  }
}

void Planner::PairChangedRecords() {
  std::vector<std::size_t> pairs;
  std::vector<CardTexts> before;
  for (std::size_t p = 0; p < status_.pairs.size(); ++p) {
    if (recordOfPair_[p]) continue;
    pairs.push_back(p);
    before.push_back(CardTextsOf(status_.pairs[p].record));
  }
  std::vector<std::size_t> records;
  std::vector<CardTexts> after;
  for (std::size_t r = 0; r < records_.size() && !pairs.empty(); ++r) {
    if (recordPaired_[r]) continue;
    records.push_back(r);
    after.push_back(CardTextsOf(records_[r]));
  }
  for (const RecordPair& pair : orbeck::PairChangedRecords(before, after)) {
    recordOfPair_[pairs[pair.before]] = records[pair.after];
    recordPaired_[records[pair.after]] = true;
  }
}

void Planner::DecidePair(std::size_t p) {
  const SyncPair& pair = status_.pairs[p];
  const std::optional<std::size_t> at = recordOfPair_[p];
  const AddressRecord* record = at ? &records_[*at] : nullptr;
  const int place = at ? static_cast<int>(*at) + 1 : 0;
  FolderCard* file = pair.HasCard() ? CardNamed(pair.file) : nullptr;
  if (file != nullptr) file->known = true;
  CardState state = CardState::none;
  if (pair.HasCard()) {
    if (folder_.leftAlone.contains(pair.file)) {
      state = CardState::leftAlone;
    } else if (file == nullptr) {
      state = CardState::missing;
    } else if (file->fingerprint == *pair.card) {
      state = CardState::unchanged;
    } else if (Parsed(*file).ok) {
      state = CardState::changed;
    } else {
      result_.messages.push_back(lockedFolder_.PathOf(pair.file) + ": " + Parsed(*file).problem +
                                 "; left alone");
      state = CardState::leftAlone;
    }
  }
  SyncChange change{p, std::nullopt, {}, {}};
  const std::string cardPath = lockedFolder_.PathOf(pair.file);
  const CardTexts was = CardTextsOf(pair.record);
  auto edited = [&](const AddressRecord& now) { return !SameCardContent(was, CardTextsOf(now)); };
  auto keep = [&](const SyncPair& to) {  // the pair as it is now, changed or not
    if (to == pair && change.cards.empty() && change.records.empty()) return;
    change.to = to;
    Add(std::move(change));
  };
  switch (state) {
    case CardState::leftAlone:
      return;
    case CardState::none:
      if (record == nullptr) return Add(std::move(change));
      return keep(WithNewCard(*record, place, change));
    case CardState::missing:
      if (record == nullptr) return Add(std::move(change));
      if (edited(*record) && !record->IsMarked()) {
        result_.messages.push_back(NameOf(*record) + ": edited in the book, its card " + cardPath +
                                   " deleted elsewhere: a new card made");
        return keep(WithNewCard(*record, place, change));
      }
      if (!record->IsMarked()) {
        AddressRecord marked = *record;
        marked.Store(Field::deleteMark, "***");
        change.records.push_back({place, FingerprintOf(*record), marked});
        ++result_.counts.recordsMarked;
        return keep(SyncPair{{}, {}, std::nullopt, place, marked});
      }
      return keep(SyncPair{{}, {}, std::nullopt, place, *record});
    case CardState::unchanged: {
      if (record == nullptr) {
        change.cards.push_back({pair.file, pair.card, std::nullopt});
        ++result_.counts.cardsDeleted;
        return Add(std::move(change));
      }
      SyncPair to{pair.file, pair.uid, pair.card, place, *record};
      if (edited(*record)) {
        const ParsedCard& parsed = Parsed(*file);
        if (!parsed.ok) {
          result_.messages.push_back(cardPath + ": " + parsed.problem + "; left alone, and " +
                                     NameOf(*record) + "'s changes not written to it");
          return;
        }
        std::string card = RewrittenCard(parsed.kept, pair.record, *record, text_);
        to.card = FingerprintOf(card);
        change.cards.push_back({pair.file, pair.card, std::move(card)});
        ++result_.counts.cardsWritten;
      }
      return keep(to);
    }
    case CardState::changed:
      break;
  }
  // The card changed since the last sync.
  const ParsedCard& card = Parsed(*file);
  SyncPair to{pair.file, pair.uid, file->fingerprint, place, card.record};
  if (record == nullptr) {
    if (const auto number = Append(card.record, change, cardPath)) {
      to.place = *number;
      result_.messages.push_back(cardPath + ": changed elsewhere, its record " +
                                 NameOf(pair.record) + " removed from the book: taken in again");
      return keep(to);
    }
    return;
  }
  MergeCard(std::move(change), pair.record, *record, place, *file, pair.uid);
}

void Planner::MergeCard(SyncChange change, const AddressRecord& base, const AddressRecord& record,
                        int place, FolderCard& file, const std::string& uid) {
  const ParsedCard& card = Parsed(file);
  const std::string cardPath = lockedFolder_.PathOf(file.name);
  SyncPair to{file.name, uid, file.fingerprint, place, card.record};
  const CardTexts was = CardTextsOf(base);
  const CardTexts onCard = CardTextsOf(card.record);
  const CardTexts inBook = CardTextsOf(record);
  AddressRecord merged = record;
  std::vector<std::string_view> conflicts;
  for (const FieldInfo& info : kFields) {
    const auto i = static_cast<std::size_t>(info.field);
    if (!IsCardField(info.field) || onCard[i] == was[i]) continue;
    if (inBook[i] == was[i]) {
      std::memcpy(merged.bytes.data() + info.offset, card.record.bytes.data() + info.offset,
                  static_cast<std::size_t>(info.width));
    } else if (onCard[i] != inBook[i]) {
      conflicts.push_back(info.name);
    }
  }
  if (!conflicts.empty()) {
    // Both versions kept: the card's comes in as a record beside the book's, which gets a card.
    const auto number = Append(card.record, change, cardPath);
    if (!number) return;
    to.place = *number;
    change.to = to;
    ++result_.counts.conflicts;
    std::string fields;
    for (std::string_view name : conflicts) fields += (fields.empty() ? "" : ", ") + std::string(name);
    SyncChange other{change.from, std::nullopt, {}, {}};
    other.to = WithNewCard(record, place, other);
    result_.messages.push_back("conflict: " + NameOf(record) + " in the book and " +
                               NameOf(card.record) + " on " + cardPath + " both changed " + fields +
                               ": the card's version added as record " + std::to_string(*number) +
                               (other.to->HasCard() ? ", the book's given the card " +
                                                          lockedFolder_.PathOf(other.to->file)
                                                    : ""));
    Add(std::move(change));
    Add(std::move(other));
    return;
  }
  if (merged != record) {
    change.records.push_back({place, FingerprintOf(record), merged});
    ++result_.counts.recordsChanged;
  }
  to.record = merged;
  if (!SameCardContent(CardTextsOf(merged), onCard)) {
    std::string rewritten = RewrittenCard(card.kept, card.record, merged, text_);
    to.card = FingerprintOf(rewritten);
    change.cards.push_back({file.name, file.fingerprint, std::move(rewritten)});
    ++result_.counts.cardsWritten;
  }
  change.to = to;
  Add(std::move(change));
}

void Planner::TakeNewCards() {
  std::vector<FolderCard*> cards;
  for (FolderCard& card : folder_.cards) {
    if (card.known) continue;
    ParsedCard& parsed = Parsed(card);
    if (!parsed.ok) {
      result_.messages.push_back(lockedFolder_.PathOf(card.name) + ": " + parsed.problem +
                                 "; left alone");
      continue;
    }
    uidsTaken_.insert(parsed.uid);
    cards.push_back(&card);
  }
  // A card whose content a record new to the sync holds is that record's.
  std::unordered_map<std::string, std::vector<std::size_t>> byContent;
  for (std::size_t r = records_.size(); r-- > 0;) {
    if (!recordPaired_[r]) byContent[CardContentKey(CardTextsOf(records_[r]))].push_back(r);
  }
  std::vector<bool> taken(cards.size(), false);
  for (std::size_t c = 0; c < cards.size(); ++c) {
    FolderCard& card = *cards[c];
    const ParsedCard& parsed = Parsed(card);
    auto found = byContent.find(CardContentKey(CardTextsOf(parsed.record)));
    if (found == byContent.end() || found->second.empty()) continue;
    const std::size_t r = found->second.back();
    found->second.pop_back();
    recordPaired_[r] = true;
    taken[c] = true;
    Add(SyncChange{std::nullopt,
                   SyncPair{card.name, parsed.uid, card.fingerprint, static_cast<int>(r) + 1,
                            records_[r]},
                   {}, {}});
  }
  // ORBECK's cards changed elsewhere since they were written: the UID still names the record,
  // unchanged since, that they were written from.
  std::unordered_map<std::string, std::size_t> byUid;
  for (std::size_t c = 0; c < cards.size() && byUid.empty(); ++c) {
    const ParsedCard& parsed = Parsed(*cards[c]);
    if (taken[c] || parsed.keepsUid || !IsVCardWriterUid(parsed.uid)) continue;
    for (std::size_t r = 0; r < records_.size(); ++r) {
      if (!recordPaired_[r]) byUid.emplace(VCardUidOf(records_[r], text_), r);
    }
  }
  for (std::size_t c = 0; c < cards.size() && !byUid.empty(); ++c) {
    const ParsedCard& parsed = Parsed(*cards[c]);
    const auto found = taken[c] || parsed.keepsUid ? byUid.end() : byUid.find(parsed.uid);
    if (found == byUid.end() || recordPaired_[found->second]) continue;
    const std::size_t r = found->second;
    taken[c] = true;
    recordPaired_[r] = true;
    MergeCard(SyncChange{std::nullopt, std::nullopt, {}, {}}, records_[r], records_[r],
              static_cast<int>(r) + 1, *cards[c], parsed.uid);
  }
  // ORBECK's own cards that no record holds: of a record changed since they were written.
  std::vector<std::size_t> own;
  std::vector<CardTexts> before;
  for (std::size_t c = 0; c < cards.size(); ++c) {
    if (taken[c] || !Parsed(*cards[c]).keepsUid) continue;
    own.push_back(c);
    before.push_back(CardTextsOf(Parsed(*cards[c]).record));
  }
  std::vector<std::size_t> unpaired;
  std::vector<CardTexts> after;
  for (std::size_t r = 0; r < records_.size() && !own.empty(); ++r) {
    if (recordPaired_[r]) continue;
    unpaired.push_back(r);
    after.push_back(CardTextsOf(records_[r]));
  }
  for (const RecordPair& pair : orbeck::PairChangedRecords(before, after)) {
    const std::size_t c = own[pair.before];
    const std::size_t r = unpaired[pair.after];
    FolderCard& card = *cards[c];
    const ParsedCard& parsed = Parsed(card);
    taken[c] = true;
    recordPaired_[r] = true;
    SyncChange change{std::nullopt, std::nullopt, {}, {}};
    std::string rewritten = RewrittenCard(parsed.kept, parsed.record, records_[r], text_);
    const Fingerprint fingerprint = FingerprintOf(rewritten);
    change.cards.push_back({card.name, card.fingerprint, std::move(rewritten)});
    ++result_.counts.cardsWritten;
    change.to = SyncPair{card.name, parsed.uid, fingerprint, static_cast<int>(r) + 1, records_[r]};
    Add(std::move(change));
  }
  // The rest are new: each appended, its card left as it is.
  for (std::size_t c = 0; c < cards.size(); ++c) {
    if (taken[c]) continue;
    FolderCard& card = *cards[c];
    const ParsedCard& parsed = Parsed(card);
    const std::string path = lockedFolder_.PathOf(card.name);
    SyncChange change{std::nullopt, std::nullopt, {}, {}};
    const auto number = Append(parsed.record, change, path);
    if (!number) continue;
    for (const std::string& note : parsed.notes) result_.messages.push_back(path + ": " + note);
    change.to = SyncPair{card.name, parsed.uid, card.fingerprint, *number, parsed.record};
    Add(std::move(change));
  }
}

void Planner::TakeNewRecords() {
  for (std::size_t r = 0; r < records_.size(); ++r) {
    if (recordPaired_[r]) continue;
    SyncChange change{std::nullopt, std::nullopt, {}, {}};
    change.to = WithNewCard(records_[r], static_cast<int>(r) + 1, change);
    Add(std::move(change));
  }
}

std::vector<SyncChange> Planner::Plan() {
  recordOfPair_.assign(status_.pairs.size(), std::nullopt);
  recordPaired_.assign(records_.size(), false);
  for (const SyncPair& pair : status_.pairs) {
    if (!pair.HasCard()) continue;
    uidsTaken_.insert(pair.uid);
    namesTaken_.insert(pair.file);
  }
  PairUnchangedRecords();
  PairChangedRecords();
  for (std::size_t p = 0; p < status_.pairs.size(); ++p) DecidePair(p);
  TakeNewCards();
  TakeNewRecords();
  return std::move(changes_);
}

// The book's file name as the status names it: absolute, its links followed.
std::string BookNameOf(const std::string& bookFileName) {
  std::unique_ptr<char, decltype(&::free)> real(::realpath(bookFileName.c_str(), nullptr), ::free);
  return real ? std::string(real.get()) : bookFileName;
}

// Why the run must not go on without force, or nothing.
std::optional<std::string> Refusal(const SyncStatus& status, const std::string& bookName,
                                   const FolderContents& folder, int totalRecords,
                                   const std::string& dir) {
  if (status.book != bookName) {
    return dir + ": synced with another book, " + status.book +
           " (--force syncs " + bookName + " with it as with a folder never synced)";
  }
  const auto cards = std::count_if(status.pairs.begin(), status.pairs.end(),
                                   [](const SyncPair& pair) { return pair.HasCard(); });
  if (cards > 0 && folder.cards.empty() && folder.leftAlone.empty()) {
    return dir + ": holds no card where the last sync left " + std::to_string(cards) +
           " (--force takes every card as deleted elsewhere: their records are marked for "
           "deletion)";
  }
  if (!status.pairs.empty() && totalRecords == 0) {
    return bookName + ": holds no record where the last sync left " +
           std::to_string(status.pairs.size()) + " (--force deletes their cards)";
  }
  return std::nullopt;
}

}  // namespace

std::string SyncReport(const CardSyncCounts& counts) {
  auto count = [](int n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
  };
  return count(counts.cardsWritten, "card written", "cards written") + ", " +
         std::to_string(counts.cardsDeleted) + " deleted; " +
         count(counts.recordsAdded, "record added", "records added") + ", " +
         std::to_string(counts.recordsChanged) + " changed, " +
         std::to_string(counts.recordsMarked) + " marked for deletion; " +
         count(counts.conflicts, "conflict", "conflicts");
}

CardSyncResult SyncCardFolder(BookFile& book, int totalRecords, const std::string& bookFileName,
                              const std::string& dir, const CardSyncOptions& options) {
  CardSyncResult result;
  if (FileExists(dir) != 0 && !options.force) {
    result.refused = true;
    result.messages.push_back("File not found: " + dir +
                              " (no such folder: make it, or --force makes it)");
    return result;
  }
  LockedFolder folder = LockedFolder::Open(dir, LockedFolder::Use::write);
  const std::string bookName = BookNameOf(bookFileName);
  SyncStatus status = ReadOwnFile<SyncStatus>(folder, kSyncStatusName, ParseStatus)
                          .value_or(SyncStatus{bookName, 0, {}});
  if (auto journal = ReadOwnFile<SyncJournal>(folder, kSyncJournalName, ParseJournal)) {
    if (options.dryRun) {
      result.refused = true;
      result.messages.push_back(folder.PathOf(kSyncJournalName) +
                                ": a sync was ended part way; run orbeck sync without --dry-run "
                                "to finish it");
      return result;
    }
    status = FinishKilledRun(folder, book, totalRecords, status, *journal);
    folder.ReadNames();  // the finished run's cards are in place now
  }
  FolderContents contents = ReadFolder(folder, result.messages);
  if (auto refusal = Refusal(status, bookName, contents, totalRecords, dir)) {
    if (!options.force) {
      result.refused = true;
      result.messages.push_back(*refusal);
      return result;
    }
    if (status.book != bookName) {
      // The pairs are another book's and tell nothing of this one: a sync as of a folder never
      // synced, its status this book's from here on.
      status = SyncStatus{bookName, status.generation + 1, {}};
      if (!options.dryRun) WriteStatus(folder, status, false);
    }
  }
  const bool newStatus = status.generation == 0;

  std::vector<AddressRecord> records(static_cast<std::size_t>(totalRecords));
  if (totalRecords > 0) book.ReadBlock(1, records);
  const ExchangeText text;
  std::vector<SyncChange> changes =
      Planner(status, records, contents, folder, text, result).Plan();
  if (options.dryRun || (changes.empty() && !newStatus)) return result;

  WriteJournal(folder, SyncJournal{status.generation, changes});
  std::vector<const CardWrite*> cards;
  std::vector<const RecordWrite*> writes;
  for (const SyncChange& change : changes) {
    for (const CardWrite& card : change.cards) cards.push_back(&card);
    for (const RecordWrite& record : change.records) writes.push_back(&record);
  }
  MakeWrites(folder, book, totalRecords, cards, writes);
  WriteStatus(folder, StatusAfter(status, changes, std::vector<bool>(changes.size(), true)), true);
  return result;
}

}  // namespace orbeck
