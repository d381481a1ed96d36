#include "output/labels.h"

#include "core/address_record.h"
#include "output/print_menu.h"
#include "platform/printer.h"

namespace orbeck {
namespace {

char* LayOutLabel(PrinterJob& job, char* out, const AddressRecord& record, int) {
  out = job.EndLine(out, PutPrintedName(out, record));
  out = job.EndLine(out, PutTrimmed(out, record, Field::address));
  out = job.EndLine(out, PutPrintedPlace(out, record));
  for (int i = 0; i < 3; ++i) out = job.EndLine(out, out);
  return out;
}

}  // namespace

void PrintMailingLabels(Program& program, Platform& platform) {
  RunPrintCommand(program, platform, PrintLabels);
}

void PrintLabels(const Program& program, Platform& platform, std::string_view categoryFilter) {
  PrintSelectedRecords(program, platform, categoryFilter, LayOutLabel);
}

}  // namespace orbeck
