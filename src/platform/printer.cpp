#include "platform/printer.h"

#include <algorithm>

namespace orbeck {
namespace {

// Gathered bytes go out once the next piece would not fit in this many.
constexpr std::size_t kSendSize = 1 << 20;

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
    Append(piece);
    text.remove_prefix(piece.size());
    if (column_ == kLineWidth) {
      Append(kLineEnd);
      column_ = 0;
    }
  }
}

void PrinterJob::EndLongLine(std::size_t length) {
  const std::string line(gathered_.data() + used_, length);
  Print(line);
  Append(kLineEnd);
  column_ = 0;
}

void PrinterJob::Append(std::string_view bytes) {
  if (gathered_.size() - used_ < bytes.size()) MakeRoom(bytes.size());
  std::memcpy(gathered_.data() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
}

void PrinterJob::MakeRoom(std::size_t room) {
  if (used_ > 0) Send({gathered_.data(), used_});
  used_ = 0;
  gathered_.resize(std::max({gathered_.size(), room, kSendSize}));
}

void PrinterJob::Finish() {
  if (used_ > 0) Send({gathered_.data(), used_});
  used_ = 0;
  EndJob();
}

}  // namespace orbeck
