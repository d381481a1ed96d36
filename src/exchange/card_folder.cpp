#include "exchange/card_folder.h"

#include <algorithm>
#include <optional>
#include <unordered_set>
#include <vector>

#include "core/book_file.h"
#include "exchange/exchange_file.h"
#include "exchange/vcard_format.h"
#include "exchange/vcard_writer.h"
#include "platform/files/directory.h"
#include "platform/failure.h"
#include "platform/files/text_reader.h"

namespace orbeck {
namespace {

constexpr std::string_view kCardExtension = ".vcf";

std::string PathIn(const std::string& dir, const std::string& name) {
  return dir.ends_with('/') ? dir + name : dir + "/" + name;
}

// The UID of a file name "UID.vcf" that ORBECK's export gives its cards; nothing for another.
std::optional<std::string_view> OwnUidOf(std::string_view name) {
  if (!name.ends_with(kCardExtension)) return std::nullopt;
  name.remove_suffix(kCardExtension.size());
  return IsVCardWriterUid(name) ? std::optional(name) : std::nullopt;
}

// Whether the file holds, as its first card, one whose UID is uid and that still holds what
// gives that UID: another program rewrote ORBECK's card, keeping what the record holds.
bool HoldsCardKeepingUid(const std::string& path, std::string_view uid) {
  try {
    TextReader file = TextReader::Open(path, CodesetRuleOf(ExchangeFormat::vcf));
    file.SkipByteOrderMark();
    VCardRecordReader reader;
    const ExchangeText text;
    ImportLog log;
    AddressRecord record;
    return reader.Next(file, text, record, log) && reader.CardKeepsItsUid() &&
           reader.CardUid() == uid;
  } catch (const PlatformFailure&) {
    return false;  // a file that cannot be read is written anew
  }
}

}  // namespace

FolderExport ExportCardFolder(const BookFile& book, int totalRecords, const std::string& dir) {
  MakeDirectory(dir);
  const std::vector<std::string> names = ListDirectory(dir);
  const std::unordered_set<std::string> present(names.begin(), names.end());
  std::unordered_set<std::string> written;  // the names of the book's cards
  FolderExport result;
  const ExchangeText text;
  VCardWriter cards(text);
  std::string card;
  WalkBook(book, totalRecords, [&](int, const AddressRecord& record) {
    card.clear();
    const std::string uid(cards.Append(card, record));
    const std::string name = uid + std::string(kCardExtension);
    const std::string path = PathIn(dir, name);
    written.insert(name);
    if (present.contains(name) && (FileHolds(path, card) || HoldsCardKeepingUid(path, uid))) {
      return true;
    }
    WriteFileByRename(path, card);
    ++result.written;
    return true;
  });
  for (const std::string& name : names) {
    if (!OwnUidOf(name) || written.contains(name)) continue;
    RemoveFile(PathIn(dir, name));
    ++result.removed;
  }
  if (result.written > 0 || result.removed > 0) SyncDirectory(dir);
  return result;
}

ImportResult ImportCardFolder(const std::string& dir, BookFile& book, int totalRecords) {
  ImportResult result;
  std::vector<std::string> names;
  try {
    names = ListDirectory(dir);
  } catch (const PlatformFailure& failure) {
    result.stop = ImportStop::unreadableFile;
    result.messages.push_back(failure.what());
    return result;
  }
  std::erase_if(names, [](const std::string& name) {
    return FormatOfFileName(name) != ExchangeFormat::vcf;
  });
  std::sort(names.begin(), names.end());
  // The records of the book by the UID of their cards: a card made elsewhere and imported
  // before comes back on every import, and its record is taken once.
  const ExchangeText text;
  std::unordered_set<std::string> held;
  WalkBook(book, totalRecords, [&](int, const AddressRecord& record) {
    held.insert(VCardUidOf(record, text));
    return true;
  });
  auto leaveOut = [&](const VCardRecordReader& card, const AddressRecord& record) {
    return card.CardKeepsItsUid() || held.contains(VCardUidOf(record, text));
  };
  BookAppender appender(book, totalRecords + 1);
  for (const std::string& name : names) {
    const std::string path = PathIn(dir, name);
    ImportLog log;
    try {
      TextReader file = TextReader::Open(path, CodesetRuleOf(ExchangeFormat::vcf));
      result.imported += AppendExchangeRecords(file, ExchangeFormat::vcf, AscFieldSet::twelveFields,
                                               appender, totalRecords + 1 + result.imported,
                                               leaveOut, {}, log);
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
