#include "platform/devices/printer.h"

#include <algorithm>

namespace orbeck {
namespace {

// Gathered bytes go out once the next piece would not fit in this many. A buffer this small
// stays in the processor's nearer caches and costs a job few page faults, which a job's first
// use of fresh memory pays for every 4 KB; the writes it takes more cost less than those: a
// full book's labels go out in about half the time they take in 1 MB pieces, and a third of
// the time of one write of the whole job.
constexpr std::size_t kSendSize = 128 * 1024;

// Print lays its text out in pieces of this many bytes, so that a long text asks for no more
// room than a piece.
constexpr std::size_t kPrintPiece = 4096;

}  // namespace

void PrinterJob::Print(std::string_view text) {
  while (!text.empty()) {
    std::string_view piece = text.substr(0, kPrintPiece);
    Lines lines = StartLines(piece.size());
    lines.out = PutWrapped(piece, lines.column, lines.out);
    EndLines(lines);
    text.remove_prefix(piece.size());
  }
}

char* PrinterJob::PutWrapped(std::string_view text, int& column, char* out) {
  for (char c : text) {
    *out++ = c;
    if (c == '\r') {
      column = 0;
    } else if (c != '\n' && ++column == kLineWidth) {
      out = std::copy(kLineEnd.begin(), kLineEnd.end(), out);
      column = 0;
    }
  }
  return out;
}

char* PrinterJob::EndLongLine(char* start, char* end, int column) {
  // The line is laid out again where it stands, longer by its line ends, from a copy.
  const std::string line(start, end);
  return std::copy(kLineEnd.begin(), kLineEnd.end(), PutWrapped(line, column, start));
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
