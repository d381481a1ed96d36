/*
 * Times work against a floor, prints the results and drives the real program on a pseudo-terminal.
 * Timings come from a steady clock and are reduced to medians, which become rows for the table and
 * its JSON copy. The file helpers move bytes with plain system calls, so that they can serve as
 * floors, and they differ mainly in what they sync. Memory is measured in a child process that
 * leaves its peak in a file, while processor time and sleep state are read from /proc. Failures
 * are thrown as exceptions, so a broken step does not turn into a figure.
 */
#include "harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <stdexcept>

#include "platform/posix_io.h"

extern char** environ;

namespace orbeck::bench {
namespace {

// Reads errno for the message, so it belongs right after the call it checks.
void Check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what + ": " + std::strerror(errno));
}

// All of bytes to fd, as the program writes them.
void WriteAll(int fd, std::string_view bytes) {
  // The qualified name is needed, since a bare WriteAll would call this function again. The result
  // is an error number, 0 for success, so the message is made from it and not from errno.
  const int error = orbeck::WriteAll(fd, bytes);
  if (error != 0) throw std::runtime_error(std::string("write: ") + std::strerror(error));
}

}  // namespace

WorkDir::WorkDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "orbeck-bench-XXXXXX").string();
  Check(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
  path_ = pattern;
  // Remembered before the move, so that the destructor can go back. Nested WorkDirs therefore have
  // to end in reverse order.
  previous_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path_);
}

WorkDir::~WorkDir() {
  // Steps out first, so that the directory being removed is not the current one.
  std::filesystem::current_path(previous_);
  std::filesystem::remove_all(path_);
}

namespace {

// The clock starts only after prepare has returned, and it is steady, so a change of the system
// time does not disturb it.
double TimedMs(const Step& step) {
  step.prepare();
  auto start = std::chrono::steady_clock::now();
  step.work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// Sorts its own copy. An even count gives the upper of the two middle values: for 4 times it is
// the third smallest, index 2. There must be at least one time.
double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

double MedianMs(int runs, const std::function<void()>& prepare, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) times.push_back(TimedMs({prepare, work}));
  return Median(times);
}

Timing MedianPairMs(int runs, const Step& value, const Step& floor) {
  std::vector<double> values;
  std::vector<double> floors;
  // Value and floor alternate within each round, so a slow spell of the machine falls on both.
  for (int i = 0; i < runs; ++i) {
    values.push_back(TimedMs(value));
    floors.push_back(TimedMs(floor));
  }
  return {Median(values), Median(floors)};
}

void Report(const std::vector<Row>& rows, const std::string& jsonPath) {
  std::printf("%-58s %11s %11s %7s %6s  %s\n", "figure", "value", "floor", "ratio", "limit",
              "holds");
  for (const Row& row : rows) {
    // Without a ratio the row shows a dash, and its limit is printed in the row's unit instead of
    // as a multiple.
    if (row.floor == 0) {
      std::printf("%-58s %8.2f %-2s %8.2f %-2s %7s %5.0f %-2s %s\n", row.figure.c_str(), row.value,
                  row.unit.c_str(), row.floor, row.unit.c_str(), "-", row.limit, row.unit.c_str(),
                  row.holds() ? "yes" : "NO");
      continue;
    }
    std::printf("%-58s %8.2f %-2s %8.2f %-2s %6.2fx %5.2fx  %s\n", row.figure.c_str(), row.value,
                row.unit.c_str(), row.floor, row.unit.c_str(), row.ratio(), row.limit,
                row.holds() ? "yes" : "NO");
  }
  // An ofstream does not create missing directories, so the parent has to exist before the file is
  // opened.
  std::filesystem::create_directories(std::filesystem::path(jsonPath).parent_path());
  std::ofstream json(jsonPath);
  json << "[\n";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    // Figure and unit go in unescaped, so they must contain no quotes or backslashes.
    json << "  {\"figure\": \"" << row.figure << "\", \"value\": " << row.value
         << ", \"floor\": " << row.floor << ", \"unit\": \"" << row.unit
         << "\", \"ratio\": " << row.ratio() << ", \"limit\": " << row.limit
         << ", \"holds\": " << (row.holds() ? "true" : "false") << "}"
         << (i + 1 < rows.size() ? ",\n" : "\n");
  }
  json << "]\n";
  std::printf("\n%zu of %zu figures hold; JSON in %s\n",
              static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(),
                                                     [](const Row& r) { return r.holds(); })),
              rows.size(), jsonPath.c_str());
}

// The length comes from fstat, so this suits regular files; entries under /proc report size 0 and
// would come back empty.
std::string ReadWhole(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  Check(fd >= 0, "open " + path);
  struct stat info {};
  ::fstat(fd, &info);
  std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    // One read may return less than was asked for, so the rest is requested from where it stopped.
    // A return of 0 also throws, which keeps a file that shrank meanwhile from looping forever.
    ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    Check(n > 0, "read " + path);
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return bytes;
}

FileBytes::FileBytes(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  Check(fd >= 0, "open " + path);
  struct stat info {};
  ::fstat(fd, &info);
  size_ = static_cast<std::size_t>(info.st_size);
  // The memory is left unset, as filling it with zeros first would add to the floor. The extra
  // block covers a partial last one and leaves an empty file with one valid block: 2.5 blocks of
  // data get 3, and none get 1.
  lines_ = std::make_unique_for_overwrite<CacheLine[]>(size_ / sizeof(CacheLine) + 1);
  std::size_t done = 0;
  while (done < size_) {
    // The blocks lie back to back, so an offset from the start of the first runs on through the
    // others.
    ssize_t n = ::read(fd, lines_.get()->bytes + done, size_ - done);
    Check(n > 0, "read " + path);
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

void ReadIntoFreshMemory(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  Check(fd >= 0, "open " + path);
  struct stat info {};
  ::fstat(fd, &info);
  auto size = static_cast<std::size_t>(info.st_size);
  // The pages are untouched until the read fills them, so the cost of getting them is part of the
  // floor. An empty file fails here, as mmap refuses a length of 0.
  void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  Check(memory != MAP_FAILED, "mmap");
  // The whole file must arrive in a single read; a short one counts as a failure.
  Check(::read(fd, memory, size) == static_cast<ssize_t>(size), "read " + path);
  ::munmap(memory, size);
  ::close(fd);
}

void WriteReplacement(const std::string& target, std::string_view bytes) {
  // Sits beside the target, and so on the same file system, which rename requires.
  std::string temp = target + ".floor";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  Check(fd >= 0, "open " + temp);
  WriteAll(fd, bytes);
  // The data is synced before the rename, so that after a crash the target's name does not lead to
  // unwritten contents.
  Check(::fsync(fd) == 0, "fsync");
  ::close(fd);
  Check(::rename(temp.c_str(), target.c_str()) == 0, "rename");
  // The rename itself lasts only once the directory is synced. It is the current directory that is
  // opened, so target should be a bare name in it.
  int dir = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ::fsync(dir);
  ::close(dir);
}

void WriteSynced(const std::string& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  Check(fd >= 0, "open " + path);
  WriteAll(fd, bytes);
  // Flushes the data and the size needed to read it back, but not details such as the times.
  Check(::fdatasync(fd) == 0, "fdatasync");
  ::close(fd);
}

// Adds to the end of an existing file and does not sync, so a caller wanting only these bytes
// removes the file beforehand.
void WriteAppended(const std::string& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  Check(fd >= 0, "open " + path);
  WriteAll(fd, bytes);
  ::close(fd);
}

void WriteFile(const std::string& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  Check(fd >= 0, "open " + path);
  WriteAll(fd, bytes);
  ::close(fd);
}

long PeakResidentBytes(const std::vector<std::string>& args, const std::string& reportPath) {
  // Finds this binary whatever the current directory is, which matters because WorkDir changes it.
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::vector<std::string> texts = {self};
  texts.insert(texts.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings in texts, so they are collected only after the last
  // insertion, and texts must stay unchanged until the spawn.
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  Check(::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ) == 0, "spawn");
  int status = 0;
  Check(::waitpid(pid, &status, 0) == pid, "waitpid");
  // A child that was killed or returned an error may have left no report, or an old one, so the
  // file is not read.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("child failed");
  return std::stol(ReadWhole(reportPath));
}

void ReportPeakResidentBytes(const std::string& reportPath) {
  // VmHWM, unlike the rusage figure, belongs to this program alone: the spawning process's
  // memory, shared until the exec, is not counted.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) {
      // The kernel gives the figure in kB: for "VmHWM:  2048 kB" stol skips the blanks, stops
      // after 2048, and 2097152 is written.
      WriteFile(reportPath, std::to_string(std::stol(line.substr(6)) * 1024));
      return;
    }
  }
  throw std::runtime_error("no VmHWM in /proc/self/status");
}

namespace {

// The time the process has run on a processor, in nanoseconds (the first figure of schedstat).
double CpuNanoseconds(pid_t pid) {
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
  // Keeps its -1 when the file cannot be opened or is empty, which the check below turns into an
  // error.
  double ns = -1;
  schedstat >> ns;
  if (ns < 0) throw std::runtime_error("no schedstat for the program");
  return ns;
}

// Reads and drops what the program sends to its terminal for about ms milliseconds.
void DrainFor(int master, int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  char bytes[4096];
  for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now()) {
    pollfd ready{master, POLLIN, 0};
    // Rounded up, so that a remaining 0.3 ms waits for 1 ms; rounded down to 0, poll would return
    // at once and the loop would spin.
    int left = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(end - now).count());
    // The read fails once the program has closed its end of the terminal, and the wait then ends
    // early.
    if (::poll(&ready, 1, left) > 0 && ::read(master, bytes, sizeof bytes) <= 0) return;
  }
}

// The program on an 80 x 25 pseudo-terminal in the current directory, past its title panel.
struct ProgramOnTerminal {
  pid_t pid = -1;
  int master = -1;

  explicit ProgramOnTerminal(const std::string& binary) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid = ::forkpty(&master, nullptr, nullptr, &size);
    Check(pid >= 0, "forkpty");
    // The child becomes the program. If exec fails it leaves through _exit, so that the parent's
    // destructors and buffered output are not run a second time in the copy.
    if (pid == 0) {
      ::setenv("TERM", "xterm-256color", 1);
      ::setenv("LC_ALL", "C.UTF-8", 1);
      ::execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    DrainFor(master, 500);  // the title panel
    // One key dismisses the title panel; the output before and after it is dropped, so that it is
    // not taken for the answer to a measured key.
    Check(::write(master, " ", 1) == 1, "write");
    DrainFor(master, 500);  // the main screen
  }
  ~ProgramOnTerminal() {
    ::kill(pid, SIGTERM);
    // Takes in what the program still writes while ending, since it could otherwise block on a
    // full terminal and the waitpid below would not return.
    DrainFor(master, 200);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
  }

  // Whether the program sleeps (waits on its keyboard, as it does once a frame is out).
  bool Sleeping() const {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The program's name stands in parentheses and may itself contain spaces or a parenthesis, so
    // the last one is sought. In "1234 (orbeck) S 1" the state letter is two characters after it.
    // An unreadable file gives false.
    std::size_t after = text.rfind(')');
    return after != std::string::npos && after + 2 < text.size() && text[after + 2] == 'S';
  }
};

}  // namespace

std::map<std::string, double> KeyToFrameMicroseconds(const std::string& binary,
                                                     const std::vector<NamedKey>& keys,
                                                     int presses) {
  ProgramOnTerminal program(binary);
  std::map<std::string, std::vector<double>> times;
  char bytes[4096];
  for (int i = 0; i < presses; ++i) {
    // Goes round the keys, of which there must be at least one. With keys named next, bar and bar,
    // 600 presses give 200 times for next and 400 for bar.
    const NamedKey& named = keys[static_cast<std::size_t>(i) % keys.size()];
    const std::string& key = named.bytes;
    auto start = std::chrono::steady_clock::now();
    Check(::write(program.master, key.data(), key.size()) == static_cast<ssize_t>(key.size()),
          "write");
    // The frame is in once some of it has come and the program waits for a key again with
    // nothing more on its way.
    bool received = false;
    for (;;) {
      pollfd ready{program.master, POLLIN, 0};
      // Waits up to a second for the first bytes. After that the timeout is 0, so the end of the
      // frame is noticed at once and no waiting time is added to the figure.
      if (::poll(&ready, 1, received ? 0 : 1000) > 0) {
        Check(::read(program.master, bytes, sizeof bytes) > 0, "read");
        received = true;
      } else if (!received) {
        throw std::runtime_error("no frame after a key");
      } else if (program.Sleeping()) {
        // Looks again after seeing the program asleep, because it may have written between the
        // first poll and the check. Only sleep followed by an empty terminal ends the frame;
        // otherwise the loop reads on.
        pollfd more{program.master, POLLIN, 0};
        if (::poll(&more, 1, 0) == 0) break;
      }
    }
    times[named.name].push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::map<std::string, double> medians;
  // A name enters the map only together with a time, so Median is not given an empty list.
  for (auto& [name, each] : times) medians[name] = Median(each);
  return medians;
}

double IdleCpuMicroseconds(const std::string& binary, double seconds) {
  ProgramOnTerminal program(binary);
  double before = CpuNanoseconds(program.pid);
  // Lets the time pass while emptying the terminal; 2 seconds become 2000 ms. No key is sent, so
  // the difference between the two readings is the cost of waiting.
  DrainFor(program.master, static_cast<int>(seconds * 1000));
  double after = CpuNanoseconds(program.pid);
  // From nanoseconds to microseconds: a difference of 400000 gives 400.
  return (after - before) / 1000;
}

}  // namespace orbeck::bench
