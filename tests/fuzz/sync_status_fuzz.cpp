// The sync's status and journal files, which a disk or another program may damage: any text is
// either refused or parsed, and what is parsed, written and parsed again, is the same value,
// written the same way again.
#include <cstdint>
#include <string>

#include "exchange/sync_status.h"
#include "fuzz_support.h"

namespace {

using namespace orbeck;

bool SameStatus(const SyncStatus& a, const SyncStatus& b) {
  return a.book == b.book && a.generation == b.generation && a.pairs == b.pairs;
}

bool SameJournal(const SyncJournal& a, const SyncJournal& b) {
  return a.generation == b.generation && a.changes == b.changes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the file: the status or the journal; the rest is its text.
  const std::string_view text = fuzz::AsText(data + 1, size - 1);
  if ((data[0] & 1) == 0) {
    const auto status = ParseStatus(text);
    if (!status) return 0;
    const std::string written = StatusText(*status);
    const auto again = ParseStatus(written);
    FUZZ_CHECK(again && SameStatus(*again, *status));
    FUZZ_CHECK(StatusText(*again) == written);
  } else {
    const auto journal = ParseJournal(text);
    if (!journal) return 0;
    const std::string written = JournalText(*journal);
    const auto again = ParseJournal(written);
    FUZZ_CHECK(again && SameJournal(*again, *journal));
    FUZZ_CHECK(JournalText(*again) == written);
  }
  return 0;
}
