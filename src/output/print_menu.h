#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/address_record.h"
#include "core/program.h"
#include "platform/platform.h"
#include "platform/devices/printer.h"

namespace orbeck {

// The print pop-up shared by the listings and the labels: " Print by category " asks for a
// category at the "Category :" prompt, " Print all records " selects every record. Yields the
// category filter (empty: every record), or nothing for " Quit to main menu ", Esc, Left and
// Right. A category entry ended with Enter is trimmed and upper-cased; one ended with Esc is
// the 30 characters as the editor left them, and printing goes ahead.
std::optional<std::string> ShowPrintMenu(Platform& platform);

// Whether the filter selects the record: the empty filter selects every record; any other
// matches a category equal to it upper-cased, trailing blanks (and the zero bytes after text)
// aside. A category of only zero bytes was never filled and matches no filter.
bool CategorySelects(std::string_view categoryFilter, const AddressRecord& record);

// The command shell of the listings and the labels: the print pop-up, then printRun with the
// filter it yields (nothing when the user leaves it), then a clear work area.
void RunPrintCommand(Program& program, Platform& platform,
                     void (*printRun)(const Program&, Platform&, std::string_view categoryFilter));

// A record's printed lines are laid out straight in the printer job's buffer
// (PrinterJob::Lines) by copies of known sizes, each writing at out and yielding the end of
// what it wrote. A field is copied at its full width and the end then moved back over its
// trailing blanks; the room a record asks for holds every field at full width once, with
// separators and line ends.
constexpr std::size_t kPrintedRecordRoom = 2 * kRecordSize;

inline char* PutText(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}
// The field is copied whole, then the end moved back over its trailing blanks; a field of 16
// bytes or more is compared as it is copied.
inline char* PutTrimmed(char* out, const AddressRecord& record, Field field) {
  const std::string_view raw = record.Raw(field);
  if (raw.size() >= 16) return out + EndOfNonBlank(CopyWithBlankBits(raw, out), raw.size());
  std::memcpy(out, raw.data(), raw.size());
  return out + record.TrimmedLength(field);
}

// What a listing's first line and a label share, each field trimmed: the name "First MI Last",
// and the place "City, ST. 12345-6789".
inline char* PutPrintedName(char* out, const AddressRecord& record) {
  out = PutTrimmed(out, record, Field::firstName);
  out = PutText(out, " ");
  out = PutTrimmed(out, record, Field::middleInitial);
  out = PutText(out, " ");
  return PutTrimmed(out, record, Field::lastName);
}
inline char* PutPrintedPlace(char* out, const AddressRecord& record) {
  out = PutTrimmed(out, record, Field::city);
  out = PutText(out, ", ");
  out = PutTrimmed(out, record, Field::state);
  out = PutText(out, ". ");
  return WriteFormattedZip(record.Raw(Field::zipCode), out);
}

// Lays out the lines of one record in the room of a printer job (at most kPrintedRecordRoom
// bytes), ending each with lines.EndLine, and yields the lines moved past them. printed counts
// the records of the run so far, this one included.
using RecordLayout = PrinterJob::Lines (*)(PrinterJob::Lines lines, const AddressRecord& record,
                                           int printed);

// The selection of a print run (CategorySelects), with the filter's comparison key worked out
// once for the run.
class CategorySelection {
 public:
  explicit CategorySelection(std::string_view categoryFilter)
      : everyRecord_(categoryFilter.empty()), filterKey_(ComparisonKey(categoryFilter)) {}

  bool Selects(const AddressRecord& record) const {
    if (everyRecord_) return true;
    return filterKey_ && ComparisonKeyIs(record.Raw(Field::category), *filterKey_);
  }

 private:
  bool everyRecord_;
  std::optional<std::string> filterKey_;
};

// One print run over the book: reads records 1 to totalRecords (as it stands at the start) and
// lays out each selected one. The run is one printer job, opened at the first selected record
// and finished after the last, so a selection of nothing prints nothing at all. The layout is
// a template argument so that it is compiled into the walk, with no call per record.
template <RecordLayout layout>
void PrintSelectedRecords(const Program& program, Platform& platform,
                          std::string_view categoryFilter) {
  const CategorySelection selection(categoryFilter);
  std::unique_ptr<PrinterJob> job;
  int printed = 0;
  WalkBook(program.book, program.totalRecords, [&](int, const AddressRecord& record) {
    if (selection.Selects(record)) {
      if (!job) job = platform.OpenPrinter();
      job->EndLines(layout(job->StartLines(kPrintedRecordRoom), record, ++printed));
    }
    return true;
  });
  if (job) job->Finish();
}

}  // namespace orbeck
