#include "output/listings.h"

#include <string>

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
  std::string line;
  PrintSelectedRecords(
      program, platform, categoryFilter,
      [&lineCount, &line](PrinterJob& printer, const AddressRecord& record) {
        line.clear();
        AppendPrintedName(line, record);
        line += ' ';
        line += record.TrimmedView(Field::address);
        line += ' ';
        AppendPrintedPlace(line, record);
        printer.PrintLine(line);
        line.clear();
        AppendFormattedPhone(line, record.Raw(Field::phone1));
        line += ' ';
        AppendFormattedPhone(line, record.Raw(Field::phone2));
        line += ' ';
        line += record.TrimmedView(Field::comment1);
        line += ' ';
        line += record.TrimmedView(Field::comment2);
        printer.PrintLine(line);
        printer.PrintLine();
        lineCount += 2;
        if (lineCount >= 60) {
          for (int i = 0; i < 3; ++i) printer.PrintLine();
          lineCount = 1;
        }
      });
}

}  // namespace orbeck
