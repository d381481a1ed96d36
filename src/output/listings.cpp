#include "output/listings.h"

#include <string>

#include "core/address_record.h"
#include "core/main_screen.h"
#include "core/program.h"
#include "output/print_menu.h"
#include "platform/platform.h"

namespace orbeck {

void PrintGeneralListings(Program& program, Platform& platform) {
  if (std::optional<std::string> filter = ShowPrintMenu(program, platform)) {
    PrintListing(program, platform, *filter);
  }
  ClearWorkArea(platform.console());
}

void PrintListing(const Program& program, Platform& platform, std::string_view categoryFilter) {
  // Counts the text lines sent, from 1: two per record, so the gap follows every 30th record.
  int lineCount = 1;
  std::string line;
  PrintSelectedRecords(
      program, platform, categoryFilter,
      [&lineCount, &line](PrinterJob& printer, const AddressRecord& record) {
        printer.PrintLine(Compose(
            line, {record.TrimmedView(Field::firstName), " ",
                   record.TrimmedView(Field::middleInitial), " ",
                   record.TrimmedView(Field::lastName), " ", record.TrimmedView(Field::address),
                   " ", record.TrimmedView(Field::city), ", ", record.TrimmedView(Field::state),
                   ". ", FormatZip(record.Raw(Field::zipCode))}));
        printer.PrintLine(Compose(
            line, {FormatPhone(record.Raw(Field::phone1)), " ",
                   FormatPhone(record.Raw(Field::phone2)), " ",
                   record.TrimmedView(Field::comment1), " ", record.TrimmedView(Field::comment2)}));
        printer.PrintLine();
        lineCount += 2;
        if (lineCount >= 60) {
          for (int i = 0; i < 3; ++i) printer.PrintLine();
          lineCount = 1;
        }
      });
}

}  // namespace orbeck
