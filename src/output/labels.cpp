#include "output/labels.h"

#include <string>

#include "core/address_record.h"
#include "output/print_menu.h"
#include "platform/printer.h"

namespace orbeck {

void PrintMailingLabels(Program& program, Platform& platform) {
  RunPrintCommand(program, platform, PrintLabels);
}

void PrintLabels(const Program& program, Platform& platform, std::string_view categoryFilter) {
  std::string line;
  PrintSelectedRecords(program, platform, categoryFilter,
                       [&line](PrinterJob& printer, const AddressRecord& record) {
                         line.clear();
                         AppendPrintedName(line, record);
                         printer.PrintLine(line);
                         printer.PrintLine(record.TrimmedView(Field::address));
                         line.clear();
                         AppendPrintedPlace(line, record);
                         printer.PrintLine(line);
                         for (int i = 0; i < 3; ++i) printer.PrintLine();
                       });
}

}  // namespace orbeck
