#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix_io.h"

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

// The median wall time in milliseconds of runs calls of work, each after an untimed prepare.
double MedianMs(int runs, const std::function<void()>& prepare, const std::function<void()>& work);

// Timed work and the untimed preparation before each run of it.
struct Step {
  std::function<void()> prepare;
  std::function<void()> work;
};

struct Timing {
  double value;
  double floor;
};

// The median wall times in milliseconds of value and of floor, run in turn runs times each:
// both then see the machine (its caches, its disk, the other load on it) as it is over the
// same stretch of time, which two series run one after the other do not.
Timing MedianPairMs(int runs, const Step& value, const Step& floor);

// One row of the table: a figure, the floor it is held against, and the limit of their ratio.
// A floor of 0 (nothing at all, as idle CPU) has no ratio: the limit is then in the unit.
struct Row {
  std::string figure;
  double value;
  double floor;
  std::string unit;
  double limit;
  double ratio() const { return floor == 0 ? 0 : value / floor; }
  bool holds() const { return floor == 0 ? value <= limit : ratio() <= limit; }
};

// Prints the table on standard output and writes the same rows as JSON to jsonPath.
void Report(const std::vector<Row>& rows, const std::string& jsonPath);

// The whole of a file.
std::string ReadWhole(const std::string& path);

// The floors: what the same bytes cost moved by the system with nothing else done.
//
// A file read in one go into memory aligned as the program's own (kReadAlignment): read into a
// large std::string it would take several times as long, which would be no floor.
class FileBytes {
 public:
  explicit FileBytes(const std::string& path);
  std::string_view view() const { return {lines_.get()->bytes, size_}; }

 private:
  struct alignas(kReadAlignment) CacheLine {
    char bytes[kReadAlignment];
  };
  std::unique_ptr<CacheLine[]> lines_;
  std::size_t size_;
};
// One read of the file into memory freshly mapped, as a buffer of its size would be.
void ReadIntoFreshMemory(const std::string& path);
// One write of a new file beside target, fsync, rename over target, fsync of the directory.
void WriteReplacement(const std::string& target, std::string_view bytes);
// One write of a new file (emptied when it exists), then fdatasync.
void WriteSynced(const std::string& path, std::string_view bytes);
// One write appended to a file.
void WriteAppended(const std::string& path, std::string_view bytes);
void WriteFile(const std::string& path, std::string_view bytes);

// The peak resident memory in bytes of this program run again with args (a child process),
// which reports it with ReportPeakResidentBytes(reportPath) before it ends.
long PeakResidentBytes(const std::vector<std::string>& args, const std::string& reportPath);
void ReportPeakResidentBytes(const std::string& reportPath);

// The processor time in microseconds that the program at binary (started with an 80 x 25
// pseudo-terminal in the current directory, after one key) takes while it waits for the next
// key for seconds.
double IdleCpuMicroseconds(const std::string& binary, double seconds);

// The median time in microseconds from a key (the bytes a terminal sends for it) written to the
// program at binary, started in the same way, to the frame that answers it fully received: some
// of it has arrived and the program sleeps again, waiting for the next key, with nothing more
// on its way. Measured over presses presses of keys, taken in turn: the median for each name,
// over the presses of the keys that bear it. Keys measured in one run of the program, in turn,
// see the machine as it is over the same stretch of time.
struct NamedKey {
  std::string name;
  std::string bytes;
};
std::map<std::string, double> KeyToFrameMicroseconds(const std::string& binary,
                                                     const std::vector<NamedKey>& keys,
                                                     int presses);

}  // namespace orbeck::bench
