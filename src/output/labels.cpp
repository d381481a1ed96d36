/*
 * Prints mailing labels: the menu command runs the shared print pop-up, which passes its filter to
 * PrintLabels, and the shared book walk calls the layout for each selected record.
 */
#include "output/labels.h"

#include "core/address_record.h"
#include "output/print_menu.h"

namespace orbeck {
namespace {

PrinterJob::Lines LayOutLabel(PrinterJob::Lines lines, const AddressRecord& record, int) {
  lines.EndLine(PutPrintedName(lines.out, record));
  lines.EndLine(PutTrimmed(lines.out, record, Field::address));
  lines.EndLine(PutPrintedPlace(lines.out, record));
  // Three text lines and these three keep each label at six.
  lines.EndThreeEmptyLines();
  return lines;
}

}  // namespace

void PrintMailingLabels(Program& program, Platform& platform) {
  RunPrintCommand(program, platform, PrintLabels);
}

void PrintLabels(const Program& program, Platform& platform, std::string_view categoryFilter) {
  PrintSelectedRecords<LayOutLabel>(program, platform, categoryFilter);
}

}  // namespace orbeck
