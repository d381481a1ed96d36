#include "output/listings.h"

#include "core/address_record.h"
#include "output/print_menu.h"
#include "platform/printer.h"

namespace orbeck {
namespace {

// Records between two gaps of three empty lines.
constexpr int kRecordsPerGap = 30;

char* LayOutListedRecord(PrinterJob& job, char* out, const AddressRecord& record, int printed) {
  char* line = out;
  out = PutPrintedName(out, record);
  out = PutText(out, " ");
  out = PutTrimmed(out, record, Field::address);
  out = PutText(out, " ");
  out = job.EndLine(line, PutPrintedPlace(out, record));

  line = out;
  out = PutText(WriteFormattedPhone(record.Raw(Field::phone1), out), " ");
  out = PutText(WriteFormattedPhone(record.Raw(Field::phone2), out), " ");
  out = PutTrimmed(out, record, Field::comment1);
  out = PutText(out, " ");
  out = job.EndLine(line, PutTrimmed(out, record, Field::comment2));

  out = job.EndLine(out, out);
  if (printed % kRecordsPerGap == 0) {
    for (int i = 0; i < 3; ++i) out = job.EndLine(out, out);
  }
  return out;
}

}  // namespace

void PrintGeneralListings(Program& program, Platform& platform) {
  RunPrintCommand(program, platform, PrintListing);
}

void PrintListing(const Program& program, Platform& platform, std::string_view categoryFilter) {
  PrintSelectedRecords(program, platform, categoryFilter, LayOutListedRecord);
}

}  // namespace orbeck
