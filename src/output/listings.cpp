#include "output/listings.h"

#include "core/address_record.h"
#include "output/print_menu.h"
#include "platform/printer.h"

namespace orbeck {

void PrintGeneralListings(Program& program, Platform& platform) {
  RunPrintCommand(program, platform, PrintListing);
}

void PrintListing(const Program& program, Platform& platform, std::string_view categoryFilter) {
  // Counts the text lines sent, from 1: two per record, so the gap follows every 30th record.
  int lineCount = 1;
  PrintSelectedRecords(
      program, platform, categoryFilter,
      [&lineCount](PrinterJob& printer, const AddressRecord& record) {
        char* out = PutPrintedName(printer.StartLine(kPrintedLineRoom), record);
        out = PutText(out, " ");
        out = PutTrimmed(out, record, Field::address);
        out = PutText(out, " ");
        printer.EndLine(PutPrintedPlace(out, record));

        out = printer.StartLine(kPrintedLineRoom);
        out = PutText(WriteFormattedPhone(record.Raw(Field::phone1), out), " ");
        out = PutText(WriteFormattedPhone(record.Raw(Field::phone2), out), " ");
        out = PutTrimmed(out, record, Field::comment1);
        out = PutText(out, " ");
        printer.EndLine(PutTrimmed(out, record, Field::comment2));

        printer.PrintLine();
        lineCount += 2;
        if (lineCount >= 60) {
          for (int i = 0; i < 3; ++i) printer.PrintLine();
          lineCount = 1;
        }
      });
}

}  // namespace orbeck
