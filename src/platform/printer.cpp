#include "platform/printer.h"

#include <algorithm>

namespace orbeck {
namespace {

// Gathered bytes go out once the next piece would not fit in this many.
constexpr std::size_t kSendSize = 1 << 20;

// Print lays its text out in pieces of this many bytes, so that a long text asks for no more
// room than a piece.
constexpr std::size_t kPrintPiece = 4096;

}  // namespace

void PrinterJob::Print(std::string_view text) {
  while (!text.empty()) {
    std::string_view piece = text.substr(0, kPrintPiece);
    EndLines(PutWrapped(piece, StartLines(piece.size())));
    text.remove_prefix(piece.size());
  }
}

char* PrinterJob::PutWrapped(std::string_view text, char* out) {
  for (char c : text) {
    *out++ = c;
    if (c == '\r') {
      column_ = 0;
    } else if (c != '\n' && ++column_ == kLineWidth) {
      out = std::copy(kLineEnd.begin(), kLineEnd.end(), out);
      column_ = 0;
    }
  }
  return out;
}

char* PrinterJob::EndLongLine(char* start, char* end) {
  // The line is laid out again where it stands, longer by its line ends, from a copy.
  const std::string line(start, end);
  char* out = std::copy(kLineEnd.begin(), kLineEnd.end(), PutWrapped(line, start));
  column_ = 0;
  return out;
}

void PrinterJob::MakeRoom(std::size_t room) {
  if (used_ > 0) Send({gathered_.get(), used_});
  used_ = 0;
  if (capacity_ < room) {
    capacity_ = std::max(room, kSendSize);
    gathered_ = std::make_unique_for_overwrite<char[]>(capacity_);
  }
}

void PrinterJob::Finish() {
  if (used_ > 0) Send({gathered_.get(), used_});
  used_ = 0;
  EndJob();
}

}  // namespace orbeck
