#pragma once

#include <string>
#include <string_view>

namespace orbeck {

// One run of printed output (a listing or a set of labels). Lines are 80 columns wide: when a
// character fills column 80 a line end goes out at once. Every line end is CR LF.
//
// The Terminal platform sends the bytes to ORBECK_PRINTER (a file or device, or a command such
// as the print spooler, one job per run); the Headless platform keeps them in memory. Finish()
// ends the job and reports a failing printer as a PlatformFailure; destroying an unfinished job
// abandons it quietly. The bytes are gathered and sent in large pieces: a listing of a full book
// is a few dozen writes, not one or two per line.
class PrinterJob {
 public:
  virtual ~PrinterJob() = default;

  void Print(std::string_view text);
  void PrintLine(std::string_view text = {});
  // Sends what is still gathered, then ends the job.
  void Finish();

 protected:
  virtual void Send(std::string_view bytes) = 0;
  virtual void EndJob() = 0;

 private:
  void SendGathered();

  int column_ = 0;
  std::string gathered_;
};

}  // namespace orbeck
