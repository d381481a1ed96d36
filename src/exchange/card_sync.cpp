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
  // A UTF-8 card with stray bytes is kept as its text in UTF-8, the code set of the lines
  // written back into it: kept as it stands, the next read could take the whole card for
  // Windows-1252. (A Windows-1252 card is kept in it, its new lines written in it too.)
  bool keptInUtf8 = false;
  // The card whole, to be written back: read when first wanted (on the heap: most cards are
  // never written back, and a run holds a ParsedCard for every card it reads).
  std::unique_ptr<KeptCard> kept;
};

// A file is a card of the folder when it holds one card, which can be kept whole to be written
// back (not a UTF-16 file, whose bytes are not the lines read).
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
    card.keptInUtf8 =
        file.codeset() == TextCodeset::utf8 && file.codesetFinding().strayLineCount > 0;
    if (file.codesetFinding().utf16) {
      card.problem = "cannot be kept as it stands to be written back (a UTF-16 file)";
      return card;
    }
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

// ----- The folder's files.

struct FolderCard {
  std::string name;
  std::string_view bytes;  // in FolderContents::bytes; empty for a settled card (SettledCards)
  Fingerprint fingerprint;
  bool known = false;  // a pair of the status names it
};

// A card the run will not look into when it holds the bytes the status knew: the card of a
// pair whose record stands unchanged at its place, a pair the run passes over. A file or place
// two pairs name is none.
struct SettledCard {
  std::string_view name;
  Fingerprint fingerprint;
};

// The settled cards of the status for the book's records, by name.
std::vector<SettledCard> SettledCards(const SyncStatus& status,
                                      const std::vector<AddressRecord>& records) {
  std::vector<int> pairsAt(records.size(), 0);  // the pairs of each place
  for (const SyncPair& pair : status.pairs) {
    if (pair.place >= 1 && static_cast<std::size_t>(pair.place) <= records.size()) {
      ++pairsAt[static_cast<std::size_t>(pair.place - 1)];
    }
  }
  std::vector<SettledCard> settled;
  for (const SyncPair& pair : status.pairs) {
    if (!pair.HasCard() || pair.place < 1 || static_cast<std::size_t>(pair.place) > records.size()) {
      continue;
    }
    const auto at = static_cast<std::size_t>(pair.place - 1);
    if (pairsAt[at] == 1 && records[at] == pair.record) settled.push_back({pair.file, *pair.card});
  }
  auto byName = [](const SettledCard& a, const SettledCard& b) { return a.name < b.name; };
  std::sort(settled.begin(), settled.end(), byName);
  // A file two pairs name is looked into.
  std::vector<SettledCard> once;
  once.reserve(settled.size());
  for (std::size_t i = 0; i < settled.size(); ++i) {
    const bool twice = (i > 0 && settled[i - 1].name == settled[i].name) ||
                       (i + 1 < settled.size() && settled[i + 1].name == settled[i].name);
    if (!twice) once.push_back(settled[i]);
  }
  return once;
}

struct FolderContents {
  const std::vector<std::string>* names = nullptr;  // every entry, sorted (LockedFolder::List)
  std::vector<FolderCard> cards;    // the .vcf files read, in name order
  std::string bytes;                // the bytes of every card read, one after another
  std::unordered_set<std::string> leftAlone;  // .vcf names that could not be read
  bool HasName(const std::string& name) const {
    return std::binary_search(names->begin(), names->end(), name);
  }
};

// Reads every card of the folder and its fingerprint; of a settled card (by name) that holds
// the bytes the status knew, the bytes are not kept.
FolderContents ReadFolder(const LockedFolder& folder, const std::vector<SettledCard>& settled,
                          std::vector<std::string>& messages) {
  FolderContents contents;
  contents.names = &folder.List();
  contents.cards.reserve(contents.names->size());
  std::vector<std::size_t> ends;  // of each card's bytes
  ends.reserve(contents.names->size());
  // On the heap from the start (never in the string itself), so that the cards' views into it
  // stay valid as the contents move; room for a kilobyte a file, which costs no memory until
  // it is written, so that the cards are seldom copied as they are read.
  contents.bytes.reserve((contents.names->size() + 64) * 1024);
  auto nextSettled = settled.begin();
  for (const std::string& name : *contents.names) {
    if (FormatOfFileName(name) != ExchangeFormat::vcf) continue;
    const std::size_t start = contents.bytes.size();
    try {
      switch (folder.ReadAppending(name, contents.bytes)) {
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
    const Fingerprint fingerprint =
        FingerprintOf(std::string_view(contents.bytes).substr(start));
    while (nextSettled != settled.end() && nextSettled->name < name) ++nextSettled;
    if (nextSettled != settled.end() && nextSettled->name == name &&
        nextSettled->fingerprint == fingerprint) {
      contents.bytes.resize(start);
    }
    contents.cards.push_back(FolderCard{name, {}, fingerprint, false});
    ends.push_back(contents.bytes.size());
  }
  std::size_t start = 0;
  for (std::size_t c = 0; c < contents.cards.size(); ++c) {
    contents.cards[c].bytes = std::string_view(contents.bytes).substr(start, ends[c] - start);
    start = ends[c];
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

// StatusAfter of most runs, a few pairs changed where they stand: when every change is done
// and gives the pair it replaces (one pair a change) a new one of the same place, and the
// status's places rise,
// each new pair takes the place of the old in the status, which is then taken as it is.
// Nothing (status as it was) for other changes.
std::optional<SyncStatus> StatusChangedInPlace(SyncStatus& status, std::vector<SyncChange>& changes,
                                               const std::vector<bool>& done) {
  std::vector<SyncPair>& pairs = status.pairs;
  std::vector<bool> replaced(pairs.size(), false);
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const SyncChange& change = changes[i];
    if (!done[i] || !change.from || !change.to || *change.from >= pairs.size() ||
        replaced[*change.from] || change.to->place != pairs[*change.from].place) {
      return std::nullopt;
    }
    replaced[*change.from] = true;
  }
  auto before = [](const SyncPair& a, const SyncPair& b) { return a.place >= b.place; };
  if (std::adjacent_find(pairs.begin(), pairs.end(), before) != pairs.end()) return std::nullopt;
  for (SyncChange& change : changes) pairs[*change.from] = std::move(*change.to);
  return SyncStatus{std::move(status.book), status.generation + 1, std::move(pairs)};
}

// The status once the changes whose done flag is set are made: each of their pairs in place
// of the one it replaces. A change not done keeps the pair it would replace, unless a change
// done took that pair's card. The pairs are moved out of status and changes.
SyncStatus StatusAfter(SyncStatus status, std::vector<SyncChange> changes,
                       const std::vector<bool>& done) {
  if (std::optional<SyncStatus> after = StatusChangedInPlace(status, changes, done)) {
    return std::move(*after);
  }
  std::vector<bool> replaced(status.pairs.size(), false);
  std::vector<bool> kept(status.pairs.size(), false);
  std::unordered_set<std::string> cardsTaken;  // wanted only beside a change not done
  const bool allDone = std::find(done.begin(), done.end(), false) == done.end();
  std::vector<SyncPair> made;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    SyncChange& change = changes[i];
    if (change.from) replaced[*change.from] = true;
    if (!done[i]) {
      if (change.from) kept[*change.from] = true;
      continue;
    }
    if (!change.to) continue;
    if (!allDone && change.to->HasCard()) cardsTaken.insert(change.to->file);
    made.push_back(std::move(*change.to));
  }
  std::vector<SyncPair> left;  // the status's pairs that stay
  left.reserve(status.pairs.size());
  for (std::size_t p = 0; p < status.pairs.size(); ++p) {
    SyncPair& pair = status.pairs[p];
    if (!replaced[p] || (kept[p] && !(pair.HasCard() && cardsTaken.contains(pair.file)))) {
      left.push_back(std::move(pair));
    }
  }
  // In the order of their places, of one place the changes' pairs first, each in its order:
  // the two merged, each in that order first (the status's pairs are, as it is written).
  auto byPlace = [](const SyncPair& a, const SyncPair& b) { return a.place < b.place; };
  for (std::vector<SyncPair>* pairs : {&made, &left}) {
    if (!std::is_sorted(pairs->begin(), pairs->end(), byPlace)) {
      std::stable_sort(pairs->begin(), pairs->end(), byPlace);
    }
  }
  SyncStatus after{std::move(status.book), status.generation + 1, {}};
  after.pairs.reserve(made.size() + left.size());
  std::merge(std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()),
             std::make_move_iterator(left.begin()), std::make_move_iterator(left.end()),
             std::back_inserter(after.pairs), byPlace);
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

// Whether a run killed part way through the changes needs their journal to be finished as
// the whole run would end. Without one a status of no pairs is as a first sync's: a change
// that only appends the record of a card of the folder leaves the next run that card, which
// it pairs with the record appended, whose content the card gives (a first sync pairs a card
// with a record that holds its content before it takes in any card, so no card is taken in
// twice); a change that writes a card or writes over a record needs the journal.
bool NeedsJournal(const SyncStatus& status, const std::vector<SyncChange>& changes) {
  if (!status.pairs.empty()) return true;
  return std::any_of(changes.begin(), changes.end(), [](const SyncChange& change) {
    return !change.cards.empty() ||
           std::any_of(change.records.begin(), change.records.end(),
                       [](const RecordWrite& record) { return record.before.has_value(); });
  });
}

// Finishes what a killed run left: each write of its journal whose target still holds what
// it held before is made (one that holds its result is done already), and each change all of
// whose writes are then done goes into the status. A change one of whose targets another
// program changed since makes none of its writes. Returns the status written.
SyncStatus FinishKilledRun(const LockedFolder& folder, BookFile& book, int& totalRecords,
                           SyncStatus status, SyncJournal journal) {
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
  SyncStatus after = StatusAfter(std::move(status), std::move(journal.changes), done);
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
  // The card file's bytes once the record's changes are on it: the card held was's fields and
  // is to hold record's; only the properties (and of N and ADR the components) of the fields
  // that differ are rewritten, every other property, the UID among them, stays byte for byte.
  // None when the card cannot be written back; problem then says why.
  std::optional<std::string> Rewritten(FolderCard& card, const AddressRecord& was,
                                       const AddressRecord& record, std::string& problem);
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
  // Of each of folder_.cards, once read (in parsedCards_); most are never read.
  std::vector<ParsedCard*> parsed_;
  // Room for a ParsedCard of every card made at the start, so that none moves: a card's takes
  // memory only once it is read.
  std::vector<ParsedCard> parsedCards_;
  // The UIDs and file names a new card must not take: those of the status's cards and of the
  // folder's cards new to it. Gathered when first wanted: a run that makes no card and finds
  // none new needs none.
  struct TakenNames {
    std::unordered_set<std::string> uids;
    std::unordered_set<std::string> files;
  };
  TakenNames& Taken();
  std::optional<TakenNames> taken_;
  std::vector<SyncChange> changes_;
};

FolderCard* Planner::CardNamed(const std::string& name) {
  auto found = std::lower_bound(folder_.cards.begin(), folder_.cards.end(), name,
                                [](const FolderCard& card, const std::string& n) { return card.name < n; });
  return found != folder_.cards.end() && found->name == name ? &*found : nullptr;
}

ParsedCard& Planner::Parsed(FolderCard& card) {
  ParsedCard*& parsed = parsed_[static_cast<std::size_t>(&card - folder_.cards.data())];
  if (parsed == nullptr) parsed = &parsedCards_.emplace_back(ParseCard(card.bytes, text_));
  return *parsed;
}

std::optional<std::string> Planner::Rewritten(FolderCard& card, const AddressRecord& was,
                                              const AddressRecord& record, std::string& problem) {
  ParsedCard& parsed = Parsed(card);
  if (!parsed.kept) {
    ImportLog log;
    std::vector<KeptCard> kept =
        parsed.keptInUtf8
            ? ReadKeptCards(text_.FileTextInUtf8(card.bytes, TextCodeset::utf8), text_, log)
            : ReadKeptCards(card.bytes, text_, log);
    if (kept.size() != 1) {
      problem = "cannot be kept as it stands to be written back";
      return std::nullopt;
    }
    parsed.kept = std::make_unique<KeptCard>(std::move(kept.front()));
  }
  std::string out;
  if (!AppendKeptCard(out, *parsed.kept, was, record, text_)) {
    problem = "its code set, Windows-1252, cannot hold the record's text";
    return std::nullopt;
  }
  return out;
}

Planner::TakenNames& Planner::Taken() {
  if (!taken_) {
    taken_.emplace();
    for (const SyncPair& pair : status_.pairs) {
      if (!pair.HasCard()) continue;
      taken_->uids.insert(pair.uid);
      taken_->files.insert(pair.file);
    }
  }
  return *taken_;
}

std::pair<std::string, std::string> Planner::NewCardName(const AddressRecord& record) {
  const std::string base = VCardUidOf(record, text_);
  std::string uid = base;
  TakenNames& taken = Taken();
  for (int occurrence = 2;; ++occurrence) {
    const std::string name = uid + std::string(kCardExtension);
    if (!taken.uids.contains(uid) && !taken.files.contains(name) && !folder_.HasName(name)) {
      taken.uids.insert(uid);
      taken.files.insert(name);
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
  // Most pairs: neither side changed, and the record stands where it stood.
  if (state == CardState::unchanged && record != nullptr && place == pair.place &&
      *record == pair.record) {
    return;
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
        std::string problem = parsed.problem;
        std::optional<std::string> card;
        if (parsed.ok) card = Rewritten(*file, pair.record, *record, problem);
        if (!card) {
          result_.messages.push_back(cardPath + ": " + problem + "; left alone, and " +
                                     NameOf(*record) + "'s changes not written to it");
          return;
        }
        to.card = FingerprintOf(*card);
        change.cards.push_back({pair.file, pair.card, std::move(*card)});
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
  if (!SameCardContent(CardTextsOf(merged), onCard)) {
    std::string problem;
    std::optional<std::string> rewritten = Rewritten(file, card.record, merged, problem);
    if (!rewritten) {
      result_.messages.push_back(cardPath + ": " + problem + "; left alone, and " +
                                 NameOf(record) + "'s changes not written to it");
      return;
    }
    to.card = FingerprintOf(*rewritten);
    change.cards.push_back({file.name, file.fingerprint, std::move(*rewritten)});
    ++result_.counts.cardsWritten;
  }
  if (merged != record) {
    change.records.push_back({place, FingerprintOf(record), merged});
    ++result_.counts.recordsChanged;
  }
  to.record = merged;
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
    Taken().uids.insert(parsed.uid);
    cards.push_back(&card);
  }
  // A card whose content a record new to the sync holds is that record's.
  std::unordered_map<std::string, std::vector<std::size_t>> byContent;
  for (std::size_t r = records_.size(); r-- > 0;) {
    if (!recordPaired_[r]) byContent[CardContentKey(CardTextsOf(records_[r]))].push_back(r);
  }
  std::vector<bool> taken(cards.size(), false);
  for (std::size_t c = 0; c < cards.size() && !byContent.empty(); ++c) {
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
    std::string problem;
    std::optional<std::string> rewritten = Rewritten(card, parsed.record, records_[r], problem);
    if (!rewritten) continue;  // taken in as a new card below, left as it is
    taken[c] = true;
    recordPaired_[r] = true;
    SyncChange change{std::nullopt, std::nullopt, {}, {}};
    const Fingerprint fingerprint = FingerprintOf(*rewritten);
    change.cards.push_back({card.name, card.fingerprint, std::move(*rewritten)});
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
  parsed_.assign(folder_.cards.size(), nullptr);
  parsedCards_.reserve(folder_.cards.size());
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
    status = FinishKilledRun(folder, book, totalRecords, std::move(status), std::move(*journal));
    folder.ReadNames();  // the finished run's cards are in place now
  }
  std::vector<AddressRecord> records(static_cast<std::size_t>(totalRecords));
  if (totalRecords > 0) book.ReadBlock(1, records);
  // The pairs of another book's status tell nothing of this book's records (see below).
  const std::vector<SettledCard> settled =
      status.book == bookName ? SettledCards(status, records) : std::vector<SettledCard>();
  FolderContents contents = ReadFolder(folder, settled, result.messages);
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

  const ExchangeText text;
  SyncJournal journal{status.generation,
                      Planner(status, records, contents, folder, text, result).Plan()};
  std::vector<SyncChange>& changes = journal.changes;
  if (options.dryRun || (changes.empty() && !newStatus)) return result;

  const bool journaled = NeedsJournal(status, changes);
  if (journaled) WriteJournal(folder, journal);
  std::vector<const CardWrite*> cards;
  std::vector<const RecordWrite*> writes;
  for (const SyncChange& change : changes) {
    for (const CardWrite& card : change.cards) cards.push_back(&card);
    for (const RecordWrite& record : change.records) writes.push_back(&record);
  }
  MakeWrites(folder, book, totalRecords, cards, writes);
  const std::vector<bool> done(changes.size(), true);
  WriteStatus(folder, StatusAfter(std::move(status), std::move(changes), done), journaled);
  return result;
}

}  // namespace orbeck
