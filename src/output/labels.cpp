#include "output/labels.h"

#include <string>

#include "core/address_record.h"
#include "core/main_screen.h"
#include "core/program.h"
#include "output/print_menu.h"
#include "platform/platform.h"

namespace orbeck {

void PrintMailingLabels(Program& program, Platform& platform) {
  if (std::optional<std::string> filter = ShowPrintMenu(program, platform)) {
    PrintLabels(program, platform, *filter);
  }
  ClearWorkArea(platform.console());
}

void PrintLabels(const Program& program, Platform& platform, std::string_view categoryFilter) {
  PrintSelectedRecords(program, platform, categoryFilter,
                       [](PrinterJob& printer, const AddressRecord& record) {
                         printer.PrintLine(record.Trimmed(Field::firstName) + " " +
                                           record.Trimmed(Field::middleInitial) + " " +
                                           record.Trimmed(Field::lastName));
                         printer.PrintLine(record.Trimmed(Field::address));
                         printer.PrintLine(record.Trimmed(Field::city) + ", " +
                                           record.Trimmed(Field::state) + ". " +
                                           FormatZip(record.Raw(Field::zipCode)));
                         for (int i = 0; i < 3; ++i) printer.PrintLine();
                       });
}

}  // namespace orbeck
