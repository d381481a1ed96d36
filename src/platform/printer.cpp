#include "platform/printer.h"

#include <algorithm>

namespace orbeck {
namespace {

constexpr int kLineWidth = 80;
// Gathered bytes go out once there are this many.
constexpr std::size_t kSendSize = 1 << 16;

}  // namespace

void PrinterJob::Print(std::string_view text) {
  while (!text.empty()) {
    // Up to the end of the line's room, or through the first CR or LF in it: a CR starts the
    // line again, a LF moves no column.
    std::string_view piece = text.substr(0, static_cast<std::size_t>(kLineWidth - column_));
    std::size_t end = std::min(piece.find('\r'), piece.find('\n'));
    if (end == std::string_view::npos) {
      column_ += static_cast<int>(piece.size());
    } else {
      column_ = piece[end] == '\r' ? 0 : column_ + static_cast<int>(end);
      piece = piece.substr(0, end + 1);
    }
    gathered_.append(piece);
    text.remove_prefix(piece.size());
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
