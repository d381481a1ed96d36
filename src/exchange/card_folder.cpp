#include "exchange/card_folder.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "core/book_file.h"
#include "exchange/exchange_file.h"
#include "exchange/field_text.h"
#include "exchange/vcard_format.h"
#include "exchange/vcard_writer.h"
#include "platform/failure.h"
#include "platform/files/locked_folder.h"
#include "platform/files/text_reader.h"

namespace orbeck {
namespace {

constexpr std::string_view kCardExtension = ".vcf";

// The UID of a file name "UID.vcf" that ORBECK's export gives its cards; nothing for another.
std::optional<std::string_view> OwnUidOf(std::string_view name) {
  if (!name.ends_with(kCardExtension)) return std::nullopt;
  name.remove_suffix(kCardExtension.size());
  return IsVCardWriterUid(name) ? std::optional(name) : std::nullopt;
}

// A folder that sync keeps is brought into step by sync alone: an export would undo the
// phone's changes there, an import take in again what sync took. The refusal, or nothing.
std::optional<std::string> SyncRefusal(const LockedFolder& folder,
                                       const std::vector<std::string>& names) {
  if (!std::binary_search(names.begin(), names.end(), kSyncStatusName)) return std::nullopt;
  return "Permission denied: " + folder.PathOf("") + " (a folder that orbeck sync keeps: it " +
         "holds " + std::string(kSyncStatusName) + "; use orbeck sync BOOK " +
         folder.PathOf("") + ")";
}

// Whether bytes hold, as their first card, one whose UID is uid and that still holds what gives
// that UID: the card ORBECK wrote under that name, or one another program rewrote keeping
// what the record holds (its lines reordered, an e-mail added).
bool GivesUid(std::string bytes, std::string_view uid, const ExchangeText& text) {
  try {
    TextReader file(std::move(bytes), CodesetRuleOf(ExchangeFormat::vcf));
    file.SkipByteOrderMark();
    VCardRecordReader reader;
    ImportLog log;
    AddressRecord record;
    return reader.Next(file, text, record, log) && reader.CardKeepsItsUid() &&
           reader.CardUid() == uid;
  } catch (const PlatformFailure&) {
    return false;
  }
}

}  // namespace

FolderExport ExportCardFolder(const BookFile& book, int totalRecords, const std::string& dir) {
  const LockedFolder folder = LockedFolder::Open(dir, LockedFolder::Use::write);
  const std::vector<std::string>& names = folder.List();
  if (auto refusal = SyncRefusal(folder, names)) throw PlatformFailure(*refusal);
  FolderExport result;
  const ExchangeText text;
  VCardWriter cards(text);
  FolderBatch batch(folder);
  std::vector<std::string> written;  // the names of the book's cards
  std::string card;
  std::string held;
  auto leftAlone = [&](const std::string& name, std::string_view why) {
    result.messages.push_back(folder.PathOf(name) + ": " + std::string(why));
  };
  // A file that cannot be read is reported and left alone, as one that is not a file.
  auto read = [&](const std::string& name) -> std::optional<LockedFolder::ReadOutcome> {
    try {
      return folder.Read(name, held);
    } catch (const PlatformFailure& failure) {
      result.messages.push_back(std::string(failure.what()) + "; left alone");
      return std::nullopt;
    }
  };
  WalkBook(book, totalRecords, [&](int, const AddressRecord& record) {
    card.clear();
    const std::string uid(cards.Append(card, record));
    written.push_back(uid + std::string(kCardExtension));
    const std::string& file = written.back();
    // Read without a look at the list first: a name that is not there costs one failed open.
    const auto outcome = read(file);
    if (!outcome) return true;
    switch (*outcome) {
      case LockedFolder::ReadOutcome::missing:
        batch.Write(file, card);
        break;
      case LockedFolder::ReadOutcome::notFile:
        leftAlone(file, "not a file; left alone, and the record's card not written");
        break;
      case LockedFolder::ReadOutcome::read:
        if (held != card && !GivesUid(std::move(held), uid, text)) {
          leftAlone(file, "changed since ORBECK wrote it (or another program's); left alone, "
                          "and the record's card not written: import the folder to take it in");
        }
        break;
    }
    return true;
  });
  // The folder's names and the cards' are walked side by side, both sorted.
  std::sort(written.begin(), written.end());
  auto next = written.begin();
  for (const std::string& name : names) {
    const std::optional<std::string_view> uid = OwnUidOf(name);
    if (!uid) continue;
    while (next != written.end() && *next < name) ++next;
    if (next != written.end() && *next == name) continue;
    const auto outcome = read(name);
    if (!outcome) continue;
    switch (*outcome) {
      case LockedFolder::ReadOutcome::missing:
        break;
      case LockedFolder::ReadOutcome::notFile:
        leftAlone(name, "not a file; left alone");
        break;
      case LockedFolder::ReadOutcome::read:
        if (GivesUid(std::move(held), *uid, text)) {
          batch.Remove(name);
        } else {
          leftAlone(name, "no record gives this card, but it changed since ORBECK wrote it (or "
                          "is another program's); not removed: import the folder to take it in");
        }
        break;
    }
  }
  result.written = static_cast<int>(batch.written());
  result.removed = static_cast<int>(batch.removed());
  batch.Commit();
  return result;
}

ImportResult ImportCardFolder(const std::string& dir, BookFile& book, int totalRecords) {
  ImportResult result;
  std::optional<LockedFolder> folder;
  std::vector<std::string> names;
  try {
    folder.emplace(LockedFolder::Open(dir, LockedFolder::Use::read));
    names = folder->List();
  } catch (const PlatformFailure& failure) {
    result.stop = ImportStop::unreadableFile;
    result.messages.push_back(failure.what());
    return result;
  }
  if (auto refusal = SyncRefusal(*folder, names)) {
    result.stop = ImportStop::refusedFile;
    result.messages.push_back(*refusal);
    return result;
  }
  std::erase_if(names, [](const std::string& name) {
    return FormatOfFileName(name) != ExchangeFormat::vcf;
  });
  // The records of the book by the UID of their cards: a card made elsewhere and imported
  // before comes back on every import, and its record is taken once.
  // One writer for the whole book: where records repeat, it gives the first one's UID (which a
  // lookup asks for) and more.
  const ExchangeText text;
  VCardWriter cards(text);
  std::vector<std::string> held;
  std::string card;
  WalkBook(book, totalRecords, [&](int, const AddressRecord& record) {
    card.clear();
    held.emplace_back(cards.Append(card, record));
    return true;
  });
  std::sort(held.begin(), held.end());
  auto leaveOut = [&](const VCardRecordReader& read, const AddressRecord& record) {
    return read.CardKeepsItsUid() ||
           (!held.empty() &&
            std::binary_search(held.begin(), held.end(), VCardUidOf(record, text)));
  };
  BookAppender appender(book, totalRecords + 1);
  std::string bytes;
  for (const std::string& name : names) {
    const std::string path = folder->PathOf(name);
    ImportLog log;
    try {
      switch (folder->Read(name, bytes)) {
        case LockedFolder::ReadOutcome::missing:
          continue;  // removed since the folder was listed
        case LockedFolder::ReadOutcome::notFile:
          log.Stop(ImportStop::unreadableFile,
                   "Path/File access error: " + path + " (not a regular file; left alone)", 0);
          break;
        case LockedFolder::ReadOutcome::read: {
          TextReader file(std::move(bytes), CodesetRuleOf(ExchangeFormat::vcf));
          result.imported += AppendExchangeRecords(file, ExchangeFormat::vcf,
                                                   AscFieldSet::twelveFields, text, appender,
                                                   totalRecords + 1 + result.imported, leaveOut,
                                                   {}, log);
          break;
        }
      }
    } catch (const PlatformFailure& failure) {
      log.Stop(ImportStop::unreadableFile, failure.what(), 0);
    }
    std::vector<std::string> messages = log.Messages();
    for (std::size_t i = 0; i < messages.size(); ++i) {
      // The failure of an unreadable file names the file itself.
      const bool named = i + 1 == messages.size() && log.stop() == ImportStop::unreadableFile;
      result.messages.push_back(named ? messages[i] : path + ": " + messages[i]);
    }
    result.leftOut += log.leftOut();
    if (result.stop == ImportStop::none) result.stop = log.stop();
    if (log.stop() == ImportStop::bookFull) break;
  }
  appender.Flush();
  return result;
}

}  // namespace orbeck
