#include "output/labels.h"

#include "core/address_record.h"
#include "output/print_menu.h"
#include "platform/printer.h"

namespace orbeck {

void PrintMailingLabels(Program& program, Platform& platform) {
  RunPrintCommand(program, platform, PrintLabels);
}

void PrintLabels(const Program& program, Platform& platform, std::string_view categoryFilter) {
  PrintSelectedRecords(
      program, platform, categoryFilter, [](PrinterJob& printer, const AddressRecord& record) {
        printer.EndLine(PutPrintedName(printer.StartLine(kPrintedLineRoom), record));
        printer.EndLine(PutTrimmed(printer.StartLine(kPrintedLineRoom), record, Field::address));
        printer.EndLine(PutPrintedPlace(printer.StartLine(kPrintedLineRoom), record));
        for (int i = 0; i < 3; ++i) printer.PrintLine();
      });
}

}  // namespace orbeck
