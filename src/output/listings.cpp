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
  PrintSelectedRecords(program, platform, categoryFilter,
                       [&lineCount](PrinterJob& printer, const AddressRecord& record) {
                         printer.PrintLine(record.Trimmed(Field::firstName) + " " +
                                           record.Trimmed(Field::middleInitial) + " " +
                                           record.Trimmed(Field::lastName) + " " +
                                           record.Trimmed(Field::address) + " " +
                                           record.Trimmed(Field::city) + ", " +
                                           record.Trimmed(Field::state) + ". " +
                                           FormatZip(record.Raw(Field::zipCode)));
                         printer.PrintLine(FormatPhone(record.Raw(Field::phone1)) + " " +
                                           FormatPhone(record.Raw(Field::phone2)) + " " +
                                           record.Trimmed(Field::comment1) + " " +
                                           record.Trimmed(Field::comment2));
                         printer.PrintLine();
                         lineCount += 2;
                         if (lineCount >= 60) {
                           for (int i = 0; i < 3; ++i) printer.PrintLine();
                           lineCount = 1;
                         }
                       });
}

}  // namespace orbeck
