// The list filter: FieldFilterOf takes any text (a filter or nothing) and any filter takes any
// record; and a record is found by each of its fields' own text, as its CSV item writes it, both
// in that field and by --any. A field holding a control byte is left out of that: the filter
// reads such a byte as its glyph, the CSV item as the control character.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "exchange/csv_format.h"
#include "exchange/field_filter.h"
#include "exchange/field_text.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orbeck;
  if (size == 0) return 0;
  // The first byte gives the length of the filter's NAME=TEXT taken from the bytes after it;
  // the rest is the record, padded with blanks.
  const std::size_t filterLength = std::min<std::size_t>(data[0], size - 1);
  const std::string_view filterText = fuzz::AsText(data + 1, filterLength);
  const std::string_view recordBytes = fuzz::AsText(data + 1 + filterLength,
                                                    std::min<std::size_t>(size - 1 - filterLength,
                                                                          kRecordSize));
  AddressRecord record;
  record.bytes.fill(' ');
  std::memcpy(record.bytes.data(), recordBytes.data(), recordBytes.size());

  if (const auto filter = FieldFilterOf(filterText)) {
    FUZZ_CHECK(!filter->fields().empty());
    filter->Matches(record);
  }
  AnyFieldFilter(std::string(filterText)).Matches(record);

  static const ExchangeText text;
  for (Field field : ExchangedFields()) {
    const std::string item = CsvFieldText(record, field);
    if (std::any_of(item.begin(), item.end(), [](char c) { return (c >= 0 && c < 32) || c == 127; })) {
      continue;
    }
    const std::string own = text.ToUtf8(std::string_view(item));
    FUZZ_CHECK(FieldFilter({field}, own).Matches(record));
    FUZZ_CHECK(AnyFieldFilter(own).Matches(record));
  }
  return 0;
}
