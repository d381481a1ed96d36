#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace orbeck::bench {

// A directory of its own under the system's temporary directory, the working directory while
// it lives; removed with everything in it at the end, so that no benchmark sees another's files.
class WorkDir {
 public:
  WorkDir();
  ~WorkDir();
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

// The wall time in milliseconds of one call of work.
double TimedMs(const std::function<void()>& work);

// The median wall time in milliseconds of runs calls of work, each after an untimed prepare.
double MedianMs(int runs, const std::function<void()>& prepare, const std::function<void()>& work);

// A figure and the floor it is held against.
struct Timing {
  double value;
  double floor;
};

// The median of some runs' times and the least and the most of them.
struct Spread {
  double median;
  double min;
  double max;
};
Spread SpreadOf(std::vector<double> times);

// A run that times itself (returning milliseconds: a part of it, as the answer to one key, or
// all of it), and its untimed preparation.
struct SelfTimedStep {
  std::function<void()> prepare;
  std::function<double()> run;
};
struct SpreadPair {
  Spread value;
  Spread floor;
};
// value and floor, run in turn runs times each: both then see the machine (its caches, its
// disk, the other load on it) as it is over the same stretch of time, which two series run one
// after the other do not.
SpreadPair AlternateMs(int runs, const SelfTimedStep& value, const SelfTimedStep& floor);

// One row of the table: a figure, the floor it is held against, and the limit of their ratio.
// A floor of 0 (nothing at all, as idle CPU) has no ratio: the limit is then in the unit.
struct Row {
  std::string figure;
  double value;
  double floor;
  std::string unit;
  double limit;
  // What the floor does, when the figure does not say it (floor.h's DescribeFloor).
  std::string floorName = {};
  // The spread of the runs behind value and floor, when they are medians of timed runs.
  std::optional<SpreadPair> spread = std::nullopt;
  double ratio() const { return floor == 0 ? 0 : value / floor; }
  bool holds() const { return floor == 0 ? value <= limit : ratio() <= limit; }
};

// A table of its own under a title.
struct Section {
  std::string title;
  std::vector<Row> rows;
};

// Prints the tables on standard output and writes all their rows as JSON to jsonPath.
void Report(const std::vector<Section>& sections, const std::string& jsonPath);

// The whole of a file.
std::string ReadWhole(const std::string& path);

// One write of a new file (emptied when it exists), then fdatasync.
void WriteSynced(const std::string& path, std::string_view bytes);
void WriteFile(const std::string& path, std::string_view bytes);

// The peak resident memory in bytes of this program run again with args (a child process),
// which reports it with ReportPeakResidentBytes(reportPath) before it ends.
long PeakResidentBytes(const std::vector<std::string>& args, const std::string& reportPath);
void ReportPeakResidentBytes(const std::string& reportPath);

// A program (binary with args) on an 80 x 25 pseudo-terminal in the current directory, past its
// title panel; ended with SIGTERM when destroyed.
class TerminalProgram {
 public:
  TerminalProgram(const std::string& binary, const std::vector<std::string>& args);
  ~TerminalProgram();
  TerminalProgram(const TerminalProgram&) = delete;
  TerminalProgram& operator=(const TerminalProgram&) = delete;

  // Writes keys (the bytes a terminal sends for them) and waits, reading what the program
  // sends, until the program has answered and waits for a key again.
  void Press(std::string_view keys) { TimedPressUs(keys); }
  // The same, timed: the microseconds from the write of keys to the last byte of the program's
  // answer, the final frame, received.
  double TimedPressUs(std::string_view keys);
  // The bytes the program sent in answer to the last keys pressed.
  std::size_t answerBytes() const { return answerBytes_; }

  pid_t pid() const { return pid_; }
  int master() const { return master_; }

 private:
  bool WaitsForKey() const;

  pid_t pid_ = -1;
  int master_ = -1;
  std::size_t answerBytes_ = 0;
};

// The processor time in microseconds that the program at binary, on a pseudo-terminal, takes
// while it waits for the next key for seconds.
double IdleCpuMicroseconds(const std::string& binary, double seconds);

// The median time in microseconds from a key written to the program at binary to the last byte
// of the frame that answers it, over presses presses of keys taken in turn: the median for each
// name, over the presses of the keys that bear it. Keys measured in one run of the program, in
// turn, see the machine as it is over the same stretch of time.
struct NamedKey {
  std::string name;
  std::string bytes;
};
std::map<std::string, double> KeyToFrameMicroseconds(const std::string& binary,
                                                     const std::vector<NamedKey>& keys,
                                                     int presses);

// The milliseconds from the start of a process (args[0] the path of its program) to its end,
// its standard output going to outputPath (emptied first). A process that fails is an error.
double ProcessMs(const std::vector<std::string>& args, const std::string& outputPath);

}  // namespace orbeck::bench
