#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace orbeck {

// One run of printed output (a listing or a set of labels). Lines are 80 columns wide: when a
// character fills column 80 a line end goes out at once. Every line end is CR LF.
//
// The Terminal platform sends the bytes to ORBECK_PRINTER (a file or device, or a command such
// as the print spooler, one job per run); the Headless platform keeps them in memory. Finish()
// ends the job and reports a failing printer as a PlatformFailure; destroying an unfinished job
// abandons it quietly. The bytes are gathered and sent in pieces of up to 128 KB: a listing of a
// full book is a few dozen writes, not one or two per line.
class PrinterJob {
 public:
  virtual ~PrinterJob() = default;

  void Print(std::string_view text);
  void PrintLine(std::string_view text = {}) {
    Lines lines = StartLines(text.size() + kLineEnd.size());
    lines.EndLine(std::copy(text.begin(), text.end(), lines.out));
    EndLines(lines);
  }

  // Lines laid out by the caller straight in the job's buffer, for output built from many
  // records without a copy of each line. The caller writes a line's text from out, and
  // EndLine(end) ends it there as PrintLine would and moves out to where the next line starts.
  // Held by value, out and the column stay in registers while a record's lines are laid out.
  struct Lines {
    char* out;
    int column;  // where out stands on the printer's line; 0 once a line has ended

    void EndLine(char* end) {
      // A line that stops short of column 80 needs no look at its bytes: no line end can fall
      // inside it, and the column it leaves does not matter once the line is ended.
      if (static_cast<std::size_t>(column) + static_cast<std::size_t>(end - out) < kLineWidth) {
        out = std::copy(kLineEnd.begin(), kLineEnd.end(), end);
      } else {
        out = EndLongLine(out, end, column);
      }
      column = 0;
    }
    // Three lines with nothing on them, once a line has ended: the gap after a label, and
    // between groups of listed records.
    void EndThreeEmptyLines() {
      out = std::copy_n(kThreeLineEnds.data(), kThreeLineEnds.size(), out);
    }
  };

  // Room for `room` bytes of lines with their line ends; EndLines takes every line written in
  // it. Nothing is sent in between, so the room stays where it is.
  Lines StartLines(std::size_t room) {
    // A line that reaches column 80 gets line ends inside it: room for those as well.
    const std::size_t needed = room + (room / kLineWidth + 1) * kLineEnd.size();
    if (capacity_ - used_ < needed) MakeRoom(needed);
    return {gathered_.get() + used_, column_};
  }
  void EndLines(const Lines& lines) {
    used_ = static_cast<std::size_t>(lines.out - gathered_.get());
    column_ = lines.column;
  }

  // Sends what is still gathered, then ends the job.
  void Finish();

 protected:
  virtual void Send(std::string_view bytes) = 0;
  virtual void EndJob() = 0;

 private:
  static constexpr int kLineWidth = 80;
  static constexpr std::string_view kLineEnd = "\r\n";
  static constexpr std::string_view kThreeLineEnds = "\r\n\r\n\r\n";

  // Writes text at out as the printer takes it from column on, with a line end after every
  // character that fills column 80 (a CR starts the line again, a LF moves no column), and
  // yields the end of what it wrote; column is left where the text ends.
  static char* PutWrapped(std::string_view text, int& column, char* out);
  // The line from start to end, which reaches column 80 from column on, with its line ends.
  static char* EndLongLine(char* start, char* end, int column);
  // Sends what is gathered, so that at least room bytes fit.
  void MakeRoom(std::size_t room);

  int column_ = 0;
  // Left uninitialised: every byte is written before it is sent.
  std::unique_ptr<char[]> gathered_;
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
};

}  // namespace orbeck
