// A card kept whole and written back, as the two-way sync rewrites a card file:
// - every card read with card keeping on is a run of the file's bytes, and written back with
//   its own record (no field changed) gives those bytes unchanged;
// - written back with one of its record's fields changed (a card of UTF-8 text, as the sync
//   keeps every card), it is one whole card again, read
//   once more with card keeping on, whose record holds the changed fields as the card the
//   export writes of the new record reads back (a line break or control byte of a field comes
//   back from a card as the reader takes it, whichever card it is in). The comments aside:
//   the reader adds to them what the card's other properties hold that no field can (a TEL
//   that is no phone number), which stay as they were.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "exchange/exchange_file.h"
#include "exchange/field_text.h"
#include "exchange/import_report.h"
#include "exchange/vcard_format.h"
#include "exchange/vcard_kept_card.h"
#include "exchange/vcard_writer.h"
#include "fuzz_support.h"
#include "platform/files/text_reader.h"

namespace {

using namespace orbeck;

std::string BytesOf(const KeptCard& card) {
  std::string bytes;
  for (const CardProperty& property : card.properties) bytes += property.bytes;
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte picks the field changed (one of the twelve after the deletion mark), the
  // second the length of its new value (0 to 35) taken from the bytes after it; the rest is the
  // card file.
  if (size < 2) return 0;
  const Field field = kFields[1 + data[0] % 12].field;
  const std::size_t valueLength = std::min<std::size_t>(data[1] % 36, size - 2);
  const std::string_view value = fuzz::AsText(data + 2, valueLength);
  const std::string_view file = fuzz::AsText(data + 2 + valueLength, size - 2 - valueLength);

  static const ExchangeText text;
  ImportLog log;
  const std::vector<KeptCard> cards = ReadKeptCards(file, text, log);

  std::size_t searchFrom = 0;
  for (const KeptCard& card : cards) {
    FUZZ_CHECK(ChangedCardFields(card.record, card.record).empty());
    const std::string bytes = BytesOf(card);
    std::string written;
    AppendKeptCard(written, card, card.record, {}, text);
    FUZZ_CHECK(written == bytes);
    const std::size_t at = file.find(bytes, searchFrom);
    FUZZ_CHECK(at != std::string_view::npos);
    searchFrom = at + bytes.size();
  }
  // The sync keeps a Windows-1252 card as its text in UTF-8, in which its lines are written back.
  TextReader codeset{std::string(file), CodesetRuleOf(ExchangeFormat::vcf)};
  for (std::string_view line; codeset.ReadLine(line);) {
  }
  if (cards.empty() || codeset.codeset() == TextCodeset::windows1252) return 0;

  const KeptCard& card = cards.front();
  AddressRecord changed = card.record;
  changed.Store(field, value);
  const std::vector<CardField> replaced = ChangedCardFields(card.record, changed);
  std::string written;
  AppendKeptCard(written, card, changed, replaced, text);

  ImportLog againLog;
  const std::vector<KeptCard> again = ReadKeptCards(written, text, againLog);
  FUZZ_CHECK(again.size() == 1 && againLog.leftOut() == 0);
  std::string exported;
  VCardWriter(text).Append(exported, changed);
  ImportLog exportedLog;
  const std::vector<KeptCard> expected = ReadKeptCards(exported, text, exportedLog);
  FUZZ_CHECK(expected.size() == 1);
  const std::vector<CardField> differ =
      ChangedCardFields(again.front().record, expected.front().record);
  for (CardField cardField : replaced) {
    if (cardField == CardField::comments) continue;
    FUZZ_CHECK(std::find(differ.begin(), differ.end(), cardField) == differ.end());
  }
  return 0;
}
