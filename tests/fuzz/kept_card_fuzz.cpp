// A card kept whole and written back, as the two-way sync rewrites a card file:
// - every card read with card keeping on is a run of the file's bytes from its BEGIN line to its
//   END line, each of its BEGIN and END properties the bytes of its own line (they hold its
//   name); written back with its own record (no field changed) it gives
//   those bytes unchanged;
// - written back with one of its record's fields changed (as its UTF-8 text, as the sync keeps
//   every card), it is one whole card again, read
//   once more with card keeping on, whose record holds the changed fields as the card the
//   export writes of the new record reads back (a line break or control byte of a field comes
//   back from a card as the reader takes it, whichever card it is in). The comments aside:
//   the reader adds to them what the card's other properties hold that no field can (a TEL
//   that is no phone number), which stay as they were; and a field made blank, whose property
//   goes, and whose place another property of the card may then take (a third TEL); and names
//   without a first or last name, which the reader takes from FN (a middle initial alone).
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "exchange/exchange_file.h"
#include "exchange/field_text.h"
#include "exchange/import_report.h"
#include "exchange/vcard_format.h"
#include "exchange/vcard_kept_card.h"
#include "exchange/vcard_syntax.h"
#include "exchange/vcard_writer.h"
#include "fuzz_support.h"
#include "platform/files/text_reader.h"

namespace {

using namespace orbeck;

// Whether the property's bytes hold its name, in any letter case, its ASCII letters looked at
// alone (the reader drops zero bytes, and takes the other bytes of a name in the file's code
// set): its own line's bytes.
bool HoldsItsName(const CardProperty& property) {
  auto letters = [](std::string_view text) {
    std::string kept;
    for (char c : text) {
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) kept += c;
    }
    return UpperAscii(kept);
  };
  return letters(property.bytes).find(letters(property.name)) != std::string::npos;
}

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
    FUZZ_CHECK(card.properties.size() >= 2 && card.properties.front().name == "BEGIN" &&
               card.properties.back().name == "END");
    for (const CardProperty& property : card.properties) {
      if (property.name == "BEGIN" || property.name == "END") FUZZ_CHECK(HoldsItsName(property));
    }
    const std::string bytes = BytesOf(card);
    std::string written;
    FUZZ_CHECK(AppendKeptCard(written, card, card.record, card.record, text));
    FUZZ_CHECK(written == bytes);
    const std::size_t at = file.find(bytes, searchFrom);
    FUZZ_CHECK(at != std::string_view::npos);
    searchFrom = at + bytes.size();
  }
  if (cards.empty()) return 0;

  // The sync keeps a UTF-8 card with stray bytes as its text in UTF-8, in which lines are
  // written back into it; a Windows-1252 card stays in its code set.
  TextReader codeset{std::string(file), CodesetRuleOf(ExchangeFormat::vcf)};
  for (std::string_view line; codeset.ReadLine(line);) {
  }
  std::vector<KeptCard> inUtf8;
  if (codeset.codeset() == TextCodeset::utf8 && codeset.codesetFinding().strayLineCount > 0) {
    inUtf8 = ReadKeptCards(text.FileTextInUtf8(file, TextCodeset::utf8), text, log);
    if (inUtf8.empty()) return 0;
  }
  const KeptCard& card = inUtf8.empty() ? cards.front() : inUtf8.front();
  AddressRecord changed = card.record;
  changed.Store(field, value);
  const std::vector<CardField> replaced = ChangedCardFields(card.record, changed);
  std::string written;
  // A value the card's code set cannot hold leaves the card alone, as the sync does.
  if (!AppendKeptCard(written, card, card.record, changed, text)) return 0;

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
  AddressRecord blank;
  blank.bytes.fill(' ');
  const std::vector<CardField> held = ChangedCardFields(blank, expected.front().record);
  for (CardField cardField : replaced) {
    // Names and the address are merged by component into what the card held (its longer
    // street, its FN's other words stay), so they read back as the card's own, not the export's.
    if (cardField == CardField::comments || cardField == CardField::address ||
        cardField == CardField::names ||
        std::find(held.begin(), held.end(), cardField) == held.end()) {
      continue;
    }
    FUZZ_CHECK(std::find(differ.begin(), differ.end(), cardField) == differ.end());
  }
  return 0;
}
