#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace orbeck {

// One run of printed output (a listing or a set of labels). Lines are 80 columns wide: when a
// character fills column 80 a line end goes out at once. Every line end is CR LF.
//
// The Terminal platform sends the bytes to ORBECK_PRINTER (a file or device, or a command such
// as the print spooler, one job per run); the Headless platform keeps them in memory. Finish()
// ends the job and reports a failing printer as a PlatformFailure; destroying an unfinished job
// abandons it quietly. The bytes are gathered and sent in pieces of up to a megabyte: a listing
// of a full book is a handful of writes, not one or two per line.
class PrinterJob {
 public:
  virtual ~PrinterJob() = default;

  void Print(std::string_view text);
  void PrintLine(std::string_view text = {}) {
    char* out = StartLine(text.size());
    EndLine(std::copy(text.begin(), text.end(), out));
  }

  // A line laid out by the caller straight in the job's buffer, for output built from many
  // records without a copy of each line: StartLine yields room for `room` bytes, and
  // EndLine(end) prints what was written up to end as PrintLine prints its text.
  char* StartLine(std::size_t room) {
    if (gathered_.size() - used_ < room + kLineEnd.size()) MakeRoom(room + kLineEnd.size());
    return gathered_.data() + used_;
  }
  void EndLine(const char* end) {
    char* start = gathered_.data() + used_;
    auto length = static_cast<std::size_t>(end - start);
    // A line that stops short of column 80 needs no look at its bytes: no line end can fall
    // inside it, and the column it leaves does not matter once the line is ended.
    if (static_cast<std::size_t>(column_) + length < kLineWidth) {
      std::memcpy(start + length, kLineEnd.data(), kLineEnd.size());
      used_ += length + kLineEnd.size();
      column_ = 0;
    } else {
      EndLongLine(length);
    }
  }

  // Sends what is still gathered, then ends the job.
  void Finish();

 protected:
  virtual void Send(std::string_view bytes) = 0;
  virtual void EndJob() = 0;

 private:
  static constexpr int kLineWidth = 80;
  static constexpr std::string_view kLineEnd = "\r\n";

  void Append(std::string_view bytes);
  void EndLongLine(std::size_t length);
  // Sends what is gathered, so that at least room bytes fit.
  void MakeRoom(std::size_t room);

  int column_ = 0;
  std::vector<char> gathered_;
  std::size_t used_ = 0;
};

}  // namespace orbeck
