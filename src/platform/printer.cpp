#include "platform/printer.h"

namespace orbeck {
namespace {

constexpr int kLineWidth = 80;
// Gathered bytes go out once there are this many.
constexpr std::size_t kSendSize = 1 << 16;

}  // namespace

void PrinterJob::Print(std::string_view text) {
  while (!text.empty()) {
    // The longest piece that does not fill column 80, copied in one go.
    int column = column_;
    std::size_t length = 0;
    while (length < text.size() && column < kLineWidth) {
      char ch = text[length++];
      if (ch == '\r') {
        column = 0;
      } else if (ch != '\n') {
        ++column;
      }
    }
    gathered_.append(text.data(), length);
    text.remove_prefix(length);
    column_ = column;
    if (column_ == kLineWidth) {
      gathered_ += "\r\n";
      column_ = 0;
    }
  }
  if (gathered_.size() >= kSendSize) SendGathered();
}

void PrinterJob::PrintLine(std::string_view text) {
  Print(text);
  gathered_ += "\r\n";
  column_ = 0;
}

void PrinterJob::Finish() {
  SendGathered();
  EndJob();
}

void PrinterJob::SendGathered() {
  if (gathered_.empty()) return;
  Send(gathered_);
  gathered_.clear();
}

}  // namespace orbeck
