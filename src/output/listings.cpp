/*
 * Prints the general listing through the shared print pop-up and book walk; this code supplies
 * only the layout of one record.
 */
#include "output/listings.h"

#include "core/address_record.h"
#include "output/print_menu.h"

namespace orbeck {
namespace {

// Records between two gaps of three empty lines.
constexpr int kRecordsPerGap = 30;

PrinterJob::Lines LayOutListedRecord(PrinterJob::Lines lines, const AddressRecord& record,
                                     int printed) {
  // Each call writes where the one before ended, so the order here is the printed order. An empty
  // field still leaves its separator.
  char* out = PutText(PutPrintedName(lines.out, record), " ");
  out = PutText(PutTrimmed(out, record, Field::address), " ");
  lines.EndLine(PutPrintedPlace(out, record));

  out = PutText(WriteFormattedPhone(record.Raw(Field::phone1), lines.out), " ");
  out = PutText(WriteFormattedPhone(record.Raw(Field::phone2), out), " ");
  out = PutText(PutTrimmed(out, record, Field::comment1), " ");
  lines.EndLine(PutTrimmed(out, record, Field::comment2));

  // Ending a line where it starts makes it empty.
  lines.EndLine(lines.out);
  // printed counts from 1 with this record included, so the gap follows records 30, 60 and so on,
  // four empty lines in all.
  if (printed % kRecordsPerGap == 0) {
    lines.EndThreeEmptyLines();
  }
  return lines;
}

}  // namespace

void PrintGeneralListings(Program& program, Platform& platform) {
  RunPrintCommand(program, platform, PrintListing);
}

void PrintListing(const Program& program, Platform& platform, std::string_view categoryFilter) {
  PrintSelectedRecords<LayOutListedRecord>(program, platform, categoryFilter);
}

}  // namespace orbeck
