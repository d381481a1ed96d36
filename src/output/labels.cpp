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
  std::string line;
  PrintSelectedRecords(
      program, platform, categoryFilter,
      [&line](PrinterJob& printer, const AddressRecord& record) {
        printer.PrintLine(Compose(line, {record.TrimmedView(Field::firstName), " ",
                                         record.TrimmedView(Field::middleInitial), " ",
                                         record.TrimmedView(Field::lastName)}));
        printer.PrintLine(record.TrimmedView(Field::address));
        printer.PrintLine(Compose(line, {record.TrimmedView(Field::city), ", ",
                                         record.TrimmedView(Field::state), ". ",
                                         FormatZip(record.Raw(Field::zipCode))}));
        for (int i = 0; i < 3; ++i) printer.PrintLine();
      });
}

}  // namespace orbeck
