/*
 * Times work in this process and in child processes, reads memory and processor use from /proc,
 * and reports figures beside their floors. Repeated timings are reduced by SpreadOf to a median
 * and extremes, which callers can place in the rows that Report prints and saves as JSON. For a
 * program on a screen, TerminalProgram starts a child on a pseudo-terminal and feeds it keys, each
 * press returning once the child waits again. Failed checks throw std::runtime_error, so a broken
 * run gives no figure. Relative paths follow the working directory, which WorkDir changes for the
 * whole process and which children inherit.
 */
#include "harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

#include "platform/files/posix_io.h"

extern char** environ;

namespace orbeck::bench {
namespace {

void Check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what + ": " + std::strerror(errno));
}

// All of bytes to fd, as the program writes them.
void WriteAll(int fd, std::string_view bytes) {
  // The shared WriteAll returns its error number, so the message is built from that value and not
  // through Check, which reads errno.
  const int error = orbeck::WriteAll(fd, bytes);
  if (error != 0) throw std::runtime_error(std::string("write: ") + std::strerror(error));
}

}  // namespace

WorkDir::WorkDir() {
  // mkdtemp replaces the six X's in place, so the pattern has to be a writable string; afterwards
  // it holds the real name.
  std::string pattern = (std::filesystem::temp_directory_path() / "orbeck-bench-XXXXXX").string();
  Check(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
  path_ = pattern;
  // Saved before the move, since the destructor needs it to go back. WorkDirs that overlap must
  // therefore end in the reverse order of their creation.
  previous_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path_);
}

WorkDir::~WorkDir() {
  // The process leaves the directory before deleting it; otherwise its working directory would no
  // longer exist and later relative paths would fail.
  std::filesystem::current_path(previous_);
  std::filesystem::remove_all(path_);
}

double TimedMs(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

double MedianMs(int runs, const std::function<void()>& prepare, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    prepare();
    times.push_back(TimedMs(work));
  }
  return SpreadOf(times).median;
}

// Takes a copy, so sorting leaves the caller's order alone. At least one time is required. For an
// even count the median is the upper of the two middle values: 1, 2, 3, 4 gives index 2, which is
// 3.
Spread SpreadOf(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times.front(), times.back()};
}

SpreadPair AlternateMs(int runs, const SelfTimedStep& value, const SelfTimedStep& floor) {
  std::vector<double> values;
  std::vector<double> floors;
  // Each prepare runs directly before its own step and outside the time that step returns, so
  // floor.prepare has to cope with whatever value.run left in the directory.
  for (int i = 0; i < runs; ++i) {
    value.prepare();
    values.push_back(value.run());
    floor.prepare();
    floors.push_back(floor.run());
  }
  return {SpreadOf(values), SpreadOf(floors)};
}

namespace {

// "12.34 ms", or with the spread of the runs "12.34 ms (11.90-13.02)".
std::string Figure(double value, const std::string& unit, const Spread* spread) {
  // snprintf cuts a longer text to fit the buffer. The fixed widths keep the columns aligned, so
  // 12.34 is padded to eight characters.
  char text[64];
  if (spread == nullptr) {
    std::snprintf(text, sizeof text, "%8.2f %-2s", value, unit.c_str());
  } else {
    std::snprintf(text, sizeof text, "%8.2f %-2s (%.2f-%.2f)", value, unit.c_str(), spread->min,
                  spread->max);
  }
  return text;
}

}  // namespace

void Report(const std::vector<Section>& sections, const std::string& jsonPath) {
  // Pointers into the caller's sections, which stay unchanged during the call. They join the rows
  // of all tables for the JSON and the final count.
  std::vector<const Row*> figures;
  for (const Section& section : sections) {
    std::printf("\n%s\n%-58s %-26s %-26s %7s %6s  %s\n", section.title.c_str(), "figure",
                "   value (spread)", "   floor (spread)", "ratio", "limit", "holds");
    for (const Row& row : section.rows) {
      figures.push_back(&row);
      const std::string value =
          Figure(row.value, row.unit, row.spread ? &row.spread->value : nullptr);
      const std::string floor =
          Figure(row.floor, row.unit, row.spread ? &row.spread->floor : nullptr);
      // With no ratio to show, a dash is printed and the limit carries the row's unit: a limit of
      // 1000 us holds for a value up to 1000 us. The JSON gives such a row a ratio of 0.
      if (row.floor == 0) {
        std::printf("%-58s %-26s %-26s %7s %5.0f %-2s %s\n", row.figure.c_str(), value.c_str(),
                    floor.c_str(), "-", row.limit, row.unit.c_str(), row.holds() ? "yes" : "NO");
      } else {
        std::printf("%-58s %-26s %-26s %6.2fx %5.2fx  %s\n", row.figure.c_str(), value.c_str(),
                    floor.c_str(), row.ratio(), row.limit, row.holds() ? "yes" : "NO");
      }
      if (!row.floorName.empty()) std::printf("    floor: %s\n", row.floorName.c_str());
    }
  }
  std::filesystem::create_directories(std::filesystem::path(jsonPath).parent_path());
  std::ofstream json(jsonPath);
  json << "[\n";
  for (std::size_t i = 0; i < figures.size(); ++i) {
    const Row& row = *figures[i];
    // Texts are written without escaping, so figure names, units and floor names must not contain
    // quotation marks or backslashes.
    json << "  {\"figure\": \"" << row.figure << "\", \"value\": " << row.value
         << ", \"floor\": " << row.floor << ", \"unit\": \"" << row.unit
         << "\", \"ratio\": " << row.ratio() << ", \"limit\": " << row.limit;
    if (!row.floorName.empty()) json << ", \"floor_name\": \"" << row.floorName << "\"";
    if (row.spread) {
      json << ", \"value_min\": " << row.spread->value.min << ", \"value_max\": "
           << row.spread->value.max << ", \"floor_min\": " << row.spread->floor.min
           << ", \"floor_max\": " << row.spread->floor.max;
    }
    json << ", \"holds\": " << (row.holds() ? "true" : "false") << "}"
         << (i + 1 < figures.size() ? ",\n" : "\n");
  }
  json << "]\n";
  std::printf("\n%zu of %zu figures hold; JSON in %s\n",
              static_cast<std::size_t>(std::count_if(figures.begin(), figures.end(),
                                                     [](const Row* r) { return r->holds(); })),
              figures.size(), jsonPath.c_str());
}

std::string ReadWhole(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  Check(fd >= 0, "open " + path);
  struct stat info {};
  ::fstat(fd, &info);
  // The size is fixed here, so the file must not shrink while it is read: an early end makes read
  // return 0 and Check throw. An empty file skips the loop. Files in /proc report a size of 0 and
  // would come back empty, hence the streams used for them elsewhere.
  std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    Check(n > 0, "read " + path);
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return bytes;
}

void WriteSynced(const std::string& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  Check(fd >= 0, "open " + path);
  WriteAll(fd, bytes);
  Check(::fdatasync(fd) == 0, "fdatasync");
  ::close(fd);
}

void WriteFile(const std::string& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  Check(fd >= 0, "open " + path);
  WriteAll(fd, bytes);
  ::close(fd);
}

long PeakResidentBytes(const std::vector<std::string>& args, const std::string& reportPath) {
  // The link leads to the running executable, so the child is this same benchmark, and its main
  // must recognise args as a request for child work.
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::vector<std::string> texts = {self};
  texts.insert(texts.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers refer to the strings in texts, which must neither grow nor go away until the
  // spawn is done.
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  Check(::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ) == 0, "spawn");
  int status = 0;
  // Waiting for the end comes before reading the report, so the child has finished writing it. A
  // relative reportPath works only if the child writes it in the directory this process is in.
  Check(::waitpid(pid, &status, 0) == pid, "waitpid");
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
      // The figure is in kB, and stol skips the blanks before it and stops at the unit: "VmHWM:
      // 5120 kB" becomes 5242880. Only the peak up to this call counts, so the work to be measured
      // must come first.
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
  // Stays at -1 if the file cannot be opened, as when the process is gone, and the test below then
  // throws.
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
    // Rounded up, so that a remaining 0.4 ms becomes a wait of 1 ms and not a string of polls with
    // timeout 0.
    int left = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(end - now).count());
    // A read that gives nothing or fails means the other side has closed the terminal, so draining
    // ends early.
    if (::poll(&ready, 1, left) > 0 && ::read(master, bytes, sizeof bytes) <= 0) return;
  }
}

// The longest a command may take before the figure is given up.
constexpr std::chrono::seconds kCommandTimeout{60};

}  // namespace

TerminalProgram::TerminalProgram(const std::string& binary, const std::vector<std::string>& args) {
  std::vector<std::string> texts = {binary};
  texts.insert(texts.end(), args.begin(), args.end());
  // Built before the fork, so the child has little left to do before it becomes the program.
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
  Check(pid_ >= 0, "forkpty");
  // In the child, the pseudo-terminal is already standard input, output and error. If execv fails,
  // _exit ends this copy without flushing stdio buffers inherited from the parent.
  if (pid_ == 0) {
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }
  // An empty press writes nothing and only waits until the program is ready, so the space that
  // follows is not sent before the panel can take it.
  Press("");   // the title panel
  Press(" ");  // the main screen
}

TerminalProgram::~TerminalProgram() {
  ::kill(pid_, SIGTERM);
  // Output is still read after the signal, since a program blocked on a full terminal queue could
  // not finish and the waitpid below would hang.
  DrainFor(master_, 1000);  // until the program has closed its terminal
  int status = 0;
  ::waitpid(pid_, &status, 0);
  ::close(master_);
}

bool TerminalProgram::WaitsForKey() const {
  // The program waits for a key in poll() with a timeout that is not 0: for ever on a screen,
  // a while on a notice or the title panel. Between keys it calls nothing else that sleeps so.
  std::ifstream file("/proc/" + std::to_string(pid_) + "/syscall");
  long number = -1;
  std::string fds;
  std::string count;
  std::string timeout;
  // A process that is running shows the word "running", and one blocked outside a system call
  // shows too few fields; both fail to parse and count as not waiting.
  if (!(file >> number >> fds >> count >> timeout)) return false;
#ifdef SYS_poll
  // The arguments are in hexadecimal, so a timeout of 500 ms reads 0x1f4, while 0x0 is a poll that
  // only looks and returns. Some platforms have no SYS_poll, hence the #ifdef.
  if (number == SYS_poll) return timeout != "0x0";
#endif
  // ppoll: its fourth argument points at the timeout, or is null for none.
  return number == SYS_ppoll;
}

double TerminalProgram::TimedPressUs(std::string_view keys) {
  const auto start = std::chrono::steady_clock::now();
  Check(::write(master_, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size()), "write");
  // Moves forward with each read, so the time spent finding out that the program is idle is not
  // counted: last bytes at 2.1 ms and a loop that ends at 3.2 ms give 2100 us. With empty keys and
  // no output the result is 0.
  auto last = start;
  // The first answer is awaited as well: until the program has sent something it may not have
  // taken the keys yet, and would be found waiting for them.
  bool answered = keys.empty();
  answerBytes_ = 0;
  char bytes[1 << 16];
  for (;;) {
    pollfd ready{master_, POLLIN, 0};
    if (::poll(&ready, 1, 1) > 0) {
      const ssize_t got = ::read(master_, bytes, sizeof bytes);
      // A program that has exited makes this read fail, so its end is reported at once and not
      // after the timeout.
      Check(got > 0, "the program ended; read");
      answerBytes_ += static_cast<std::size_t>(got);
      last = std::chrono::steady_clock::now();
      answered = true;
      continue;
    }
    // Once it waits, whatever it sent before is in the terminal's queue.
    if (answered && WaitsForKey() && ::poll(&ready, 1, 0) == 0) break;
    if (std::chrono::steady_clock::now() - start > kCommandTimeout) {
      throw std::runtime_error("the program did not come back to wait for a key");
    }
  }
  return std::chrono::duration<double, std::micro>(last - start).count();
}

std::map<std::string, double> KeyToFrameMicroseconds(const std::string& binary,
                                                     const std::vector<NamedKey>& keys,
                                                     int presses) {
  TerminalProgram program(binary, {});
  std::map<std::string, std::vector<double>> times;
  for (int i = 0; i < presses; ++i) {
    // Keys are taken round and round, five presses of three keys being 0, 1, 2, 0, 1, so keys must
    // not be empty. With fewer presses than keys, a name never reached is missing from the result.
    const NamedKey& named = keys[static_cast<std::size_t>(i) % keys.size()];
    times[named.name].push_back(program.TimedPressUs(named.bytes));
  }
  std::map<std::string, double> medians;
  for (auto& [name, each] : times) medians[name] = SpreadOf(each).median;
  return medians;
}

double ProcessMs(const std::vector<std::string>& args, const std::string& outputPath) {
  std::vector<std::string> texts = args;
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0666);
  ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "STDERR.OUT",
                                     O_WRONLY | O_CREAT | O_TRUNC, 0666);
  // The clock covers process creation, the child's opening of its output files, the run and the
  // wait for its end.
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error and need not set errno, from which Check takes its text. Storing
  // it after the destroy call keeps that call from overwriting it.
  errno = spawned;
  Check(spawned == 0, "spawn " + args[0]);
  int status = 0;
  Check(::waitpid(pid, &status, 0) == pid, "waitpid");
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    // The message quotes args[1], so args needs at least two entries; at() throws
    // std::out_of_range otherwise.
    throw std::runtime_error(args[0] + " " + args.at(1) + " failed: " + ReadWhole("STDERR.OUT"));
  }
  return std::chrono::duration<double, std::milli>(end - start).count();
}

double IdleCpuMicroseconds(const std::string& binary, double seconds) {
  TerminalProgram program(binary, {});
  // Read after the constructor has brought the program to its main screen, so start-up is left out
  // of the difference.
  double before = CpuNanoseconds(program.pid());
  // Draining serves as the wait, so anything the idle program sends is taken off the terminal and
  // cannot block it.
  DrainFor(program.master(), static_cast<int>(seconds * 1000));
  double after = CpuNanoseconds(program.pid());
  return (after - before) / 1000;
}

}  // namespace orbeck::bench
