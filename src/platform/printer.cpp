#include "platform/printer.h"

#include <string>

namespace orbeck {

void PrinterJob::Print(std::string_view text) {
  std::string out;
  for (char ch : text) {
    out += ch;
    if (ch == '\r') {
      column_ = 0;
    } else if (ch != '\n' && ++column_ == 80) {
      out += "\r\n";
      column_ = 0;
    }
  }
  Send(out);
}

void PrinterJob::PrintLine(std::string_view text) {
  Print(text);
  Send("\r\n");
  column_ = 0;
}

}  // namespace orbeck
