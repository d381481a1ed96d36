// A sync of a book with a folder of cards whose status and journal files hold any text, as a
// disk or another program may leave them: the sync ends (done, refused, or failing with a
// message), the book is whole records, no more than before plus those a journal or the cards
// append, and nothing is written outside the folder but the book. A second sync then ends too.
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/book_file.h"
#include "exchange/card_folder.h"
#include "exchange/card_sync.h"
#include "exchange/sync_status.h"
#include "fuzz_support.h"
#include "platform/failure.h"

namespace {

using namespace orbeck;

AddressRecord Person(std::string_view first, std::string_view last, std::string_view city,
                     std::string_view phone) {
  AddressRecord record;
  record.bytes.fill(' ');
  record.Store(Field::firstName, first);
  record.Store(Field::lastName, last);
  record.Store(Field::city, city);
  record.Store(Field::phone1, phone);
  return record;
}

// The book of three records, and a folder holding the card export writes of each and a card
// made on a phone.
void MakeBookAndFolder() {
  std::filesystem::remove_all("cards");
  std::filesystem::remove("BOOK.ORK");
  BookFile book;
  book.Open("BOOK.ORK");
  book.Write(1, Person("Ann", "Lee", "Tampa", "8135550101"));
  book.Write(2, Person("Bo", "Diaz", "Miami", "3055550102"));
  book.Write(3, Person("Cy", "Park", "Ocala", ""));
  book.Flush();
  ExportCardFolder(book, 3, "cards");
  fuzz::WriteWholeFile("cards/phone.vcf",
                       "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:phone-made-1\r\nFN:Di Ray\r\n"
                       "N:Ray;Di;;;\r\nTEL;TYPE=cell:+1 813 555 0199\r\nEND:VCARD\r\n");
}

// The text with each "$BOOK" replaced by the book's name as a status names it.
std::string WithBookName(std::string_view text) {
  static const std::string name = EscapeStatusText(std::filesystem::canonical("BOOK.ORK").string());
  std::string out(text);
  for (std::size_t at = 0; (at = out.find("$BOOK", at)) != std::string::npos; at += name.size()) {
    out.replace(at, 5, name);
  }
  return out;
}

// Syncs once; the records the book holds after it.
int Sync(const CardSyncOptions& options) {
  BookFile book;
  book.Open("BOOK.ORK");
  try {
    SyncCardFolder(book, book.RecordCount(), "BOOK.ORK", "cards", options);
  } catch (const PlatformFailure& failure) {
    FUZZ_CHECK(*failure.what() != '\0');
  }
  return book.RecordCount();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  fuzz::EnterScratchDirectory();
  MakeBookAndFolder();
  // The first byte picks --force and --dry-run; the rest is the status file's text, then after
  // a zero byte (which neither file holds) the journal's, when there is one.
  const CardSyncOptions options{(data[0] & 2) != 0, (data[0] & 1) != 0};
  const std::string_view files = fuzz::AsText(data + 1, size - 1);
  const auto zero = files.find('\0');
  fuzz::WriteWholeFile(std::string("cards/") + std::string(kSyncStatusName),
                       WithBookName(files.substr(0, zero)));
  if (zero != std::string_view::npos) {
    fuzz::WriteWholeFile(std::string("cards/") + std::string(kSyncJournalName),
                         WithBookName(files.substr(zero + 1)));
  }

  for (int run = 0; run < 2; ++run) {
    const int records = Sync(options);
    FUZZ_CHECK(records >= 3 && records <= kMaxRecords);
    FUZZ_CHECK(std::filesystem::file_size("BOOK.ORK") ==
               static_cast<std::uintmax_t>(records) * kRecordSize);
  }
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename();
    FUZZ_CHECK(name == "BOOK.ORK" || name == "cards");
  }
  return 0;
}
