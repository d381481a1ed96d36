#pragma once

#include <string_view>

namespace orbeck {

// One run of printed output (a listing or a set of labels). Lines are 80 columns wide: when a
// character fills column 80 a line end goes out at once. Every line end is CR LF.
//
// The Terminal platform sends the bytes to ORBECK_PRINTER (a file or device, or a command such
// as the print spooler, one job per run); the Headless platform keeps them in memory. Finish()
// ends the job and reports a failing printer as a PlatformFailure; destroying an unfinished job
// abandons it quietly.
class PrinterJob {
 public:
  virtual ~PrinterJob() = default;

  void Print(std::string_view text);
  void PrintLine(std::string_view text = {});
  virtual void Finish() = 0;

 protected:
  virtual void Send(std::string_view bytes) = 0;

 private:
  int column_ = 0;
};

}  // namespace orbeck
