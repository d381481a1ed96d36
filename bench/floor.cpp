/*
 * Carries out lists of floor steps as bare system calls, either timed at once or run when a key
 * arrives on a terminal, and turns such lists into words and into program arguments and back. Both
 * ways of running first build one FloorBuffer sized for the list, then hand each step in order to
 * Run, which picks the calls by the step's kind. The steps share that buffer: reads overwrite it
 * and later writes send whatever it then holds. A failed check throws, which ends the list there
 * and leaves behind the files already written.
 */
#include "floor.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace orbeck::bench {
namespace {

// In the order of FloorStep::Kind: FloorArguments indexes this array by the kind's value and
// ParseFloorArguments casts a position back to a kind, so a kind added or moved there needs the
// same change here.
constexpr std::array<std::string_view, 9> kKindNames = {
    "read", "load", "replace", "synced", "append", "write", "overwrite", "read-folder", "batch"};

// The message takes its reason from errno, so a check belongs directly after the call it judges,
// before another call can change errno.
void Check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what + ": " + std::strerror(errno));
}

std::size_t FileSize(const std::string& path) {
  struct stat info {};
  Check(::stat(path.c_str(), &info) == 0, "stat " + path);
  return static_cast<std::size_t>(info.st_size);
}

// One write of size bytes: a floor that took several would be no floor.
void WriteOnce(int fd, const char* bytes, std::size_t size, const std::string& path) {
  // A short write counts as a failure as well and is not continued.
  Check(::write(fd, bytes, size) == static_cast<ssize_t>(size), "write " + path);
}

// Each file of the folder read once, as the floor of a command that reads them all.
void ReadFolder(const std::string& path, char* buffer, std::size_t bufferSize) {
  const int dirFd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  Check(dirFd >= 0, "open " + path);
  // closedir closes the descriptor that fdopendir was given, so the listing gets a duplicate and
  // dirFd stays open for openat until its own close.
  DIR* entries = ::fdopendir(::dup(dirFd));
  Check(entries != nullptr, "opendir " + path);
  while (dirent* entry = ::readdir(entries)) {
    // Skips "." and ".." and also hidden files, such as a sync status kept in the folder, which a
    // step of its own has to read.
    if (entry->d_name[0] == '.') continue;
    const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_CLOEXEC);
    Check(fd >= 0, "open " + path + entry->d_name);
    struct stat info {};
    Check(::fstat(fd, &info) == 0, "fstat");
    // A file longer than the buffer is read only up to the buffer's size; an empty one asks for 0
    // bytes and passes.
    const auto size = std::min(static_cast<std::size_t>(info.st_size), bufferSize);
    Check(::read(fd, buffer, size) == static_cast<ssize_t>(size), "read");
    ::close(fd);
  }
  ::closedir(entries);
  ::close(dirFd);
}

// Works in passes over the whole batch: with a count of 3 it writes .f0.tmp to .f2.tmp, syncs
// once, then renames them to f0 to f2.
void WriteBatch(const FloorStep& step, const char* buffer) {
  ::mkdir(step.path.c_str(), 0777);
  // The result of mkdir is not looked at, since the folder may already exist; if it could not be
  // made, this open fails.
  const int dirFd = ::open(step.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  Check(dirFd >= 0, "open " + step.path);
  for (std::size_t i = 0; i < step.count; ++i) {
    const std::string temp = ".f" + std::to_string(i) + ".tmp";
    const int fd = ::openat(dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    Check(fd >= 0, "open " + temp);
    WriteOnce(fd, buffer, step.size, temp);
    ::close(fd);
  }
  // Comes before the renames, so that no final name can stand for contents that are not yet on the
  // disk.
  Check(::syncfs(dirFd) == 0, "syncfs");
  for (std::size_t i = 0; i < step.count; ++i) {
    const std::string name = "f" + std::to_string(i);
    Check(::renameat(dirFd, ("." + name + ".tmp").c_str(), dirFd, name.c_str()) == 0, "rename");
  }
  // The renames changed only the folder's entries, which need this sync to last.
  Check(::fsync(dirFd) == 0, "fsync " + step.path);
  ::close(dirFd);
}

// The buffer must hold step.size bytes for a write and kFloorReadBlock for a read; bufferSize
// itself limits only the reads of a folder.
void Run(const FloorStep& step, char* buffer, std::size_t bufferSize) {
  using Kind = FloorStep::Kind;
  const std::string& path = step.path;
  if (step.kind == Kind::readFolder) return ReadFolder(path, buffer, bufferSize);
  if (step.kind == Kind::batch) return WriteBatch(step, buffer);
  if (step.kind == Kind::read) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    Check(fd >= 0, "open " + path);
    ssize_t n;
    // Ends at the read that returns 0: a file of 8388352 B takes 63 full blocks, one of 130816 B
    // and that last empty read.
    while ((n = ::read(fd, buffer, kFloorReadBlock)) > 0) {
    }
    Check(n == 0, "read " + path);
    ::close(fd);
    return;
  }
  if (step.kind == Kind::load) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    Check(fd >= 0, "open " + path);
    struct stat info {};
    Check(::fstat(fd, &info) == 0, "fstat " + path);
    const auto size = static_cast<std::size_t>(info.st_size);
    // Mapped anew inside the step, so its page faults fall within the measured time. The file must
    // not be empty, as mmap refuses a length of 0.
    void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    Check(memory != MAP_FAILED, "mmap");
    // The result is kept until the memory and the descriptor are released, so a failed read leaks
    // neither.
    const bool read = ::read(fd, memory, size) == static_cast<ssize_t>(size);
    ::munmap(memory, size);
    ::close(fd);
    Check(read, "read " + path);
    return;
  }
  if (step.kind == Kind::replace) {
    // Beside the target, so that the rename stays within one file system.
    const std::string temp = path + ".floor";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    Check(fd >= 0, "open " + temp);
    WriteOnce(fd, buffer, step.size, temp);
    Check(::fsync(fd) == 0, "fsync " + temp);
    ::close(fd);
    Check(::rename(temp.c_str(), path.c_str()) == 0, "rename " + temp);
    const std::size_t slash = path.rfind('/');
    // "OUT.ASC" gives "." and "cards/a.vcf" gives "cards/"; the slash is kept so that a file in
    // the root gives "/".
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Check(dirFd >= 0 && ::fsync(dirFd) == 0, "fsync " + dir);
    ::close(dirFd);
    return;
  }
  // Reached by synced, append, write and overwrite. Without O_TRUNC or O_APPEND, an overwrite
  // starts at offset 0 and leaves the bytes past step.size alone.
  const int flags = step.kind == Kind::append      ? O_APPEND
                    : step.kind == Kind::overwrite ? 0
                                                   : O_TRUNC;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | flags | O_CLOEXEC, 0666);
  Check(fd >= 0, "open " + path);
  WriteOnce(fd, buffer, step.size, path);
  if (step.kind == Kind::synced || step.kind == Kind::overwrite) {
    Check(::fdatasync(fd) == 0, "fdatasync " + path);
  }
  ::close(fd);
}

// The one buffer of a floor's steps, as large as the largest write (and at least a read block
// and least), mapped and filled on construction.
class FloorBuffer {
 public:
  FloorBuffer(const std::vector<FloorStep>& steps, std::size_t least) : size_(least) {
    size_ = std::max(size_, kFloorReadBlock);
    // The size of a read or load is left at 0 and adds nothing here; a list of reads alone gets
    // the 131072 bytes of a read block.
    for (const FloorStep& step : steps) {
      // A folder's files are small: a megabyte holds any of them.
      size_ = std::max(size_, step.kind == FloorStep::Kind::readFolder ? std::size_t{1} << 20
                                                                       : step.size);
    }
    memory_ = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    Check(memory_ != MAP_FAILED, "mmap");
    // Touches every page now, so that no step pays for the first use of the buffer's memory.
    std::memset(memory_, ' ', size_);
  }
  ~FloorBuffer() { ::munmap(memory_, size_); }
  // A copy would unmap the same memory a second time.
  FloorBuffer(const FloorBuffer&) = delete;
  FloorBuffer& operator=(const FloorBuffer&) = delete;
  char* get() const { return static_cast<char*>(memory_); }
  std::size_t size() const { return size_; }

 private:
  std::size_t size_;
  void* memory_;
};

}  // namespace

double RunFloor(const std::vector<FloorStep>& steps) {
  const FloorBuffer buffer(steps, 0);
  // Started after the buffer is ready; opening and closing the files is inside the time.
  const auto start = std::chrono::steady_clock::now();
  for (const FloorStep& step : steps) Run(step, buffer.get(), buffer.size());
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

void AnswerKeyWithFloor(const std::vector<FloorStep>& steps, char key, std::size_t frameBytes) {
  // frameBytes is the least size, so the answering frame fits even when it is larger than every
  // write.
  const FloorBuffer buffer(steps, frameBytes);
  // Keys as a program on the screen takes them: each as it comes, not echoed.
  termios raw {};
  Check(::tcgetattr(STDIN_FILENO, &raw) == 0, "tcgetattr");
  ::cfmakeraw(&raw);
  Check(::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0, "tcsetattr");
  char keys[64];
  for (;;) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    Check(::poll(&input, 1, -1) == 1, "poll");
    const ssize_t n = ::read(STDIN_FILENO, keys, sizeof keys);
    if (n <= 0) return;
    // One read may bring several keys. They get one answer together: the steps and the frame if
    // key is among them, otherwise a single byte.
    if (std::memchr(keys, key, static_cast<std::size_t>(n)) == nullptr) {
      WriteOnce(STDOUT_FILENO, buffer.get(), 1, "the terminal");
      continue;
    }
    for (const FloorStep& step : steps) Run(step, buffer.get(), buffer.size());
    WriteOnce(STDOUT_FILENO, buffer.get(), frameBytes, "the terminal");
  }
}

std::string DescribeFloor(const std::vector<FloorStep>& steps) {
  using Kind = FloorStep::Kind;
  std::string text;
  for (const FloorStep& step : steps) {
    // The last part of the path only; a path ending in a slash would give an empty name.
    const std::string name = std::filesystem::path(step.path).filename().string();
    const std::string write = "one write of " + std::to_string(step.size) + " B ";
    if (!text.empty()) text += "; ";
    switch (step.kind) {
      case Kind::read:
        // The size is looked up on the disk at this moment, so the files read must still exist
        // when the steps are described.
        text += "read " + name + " (" + std::to_string(FileSize(step.path)) + " B) in " +
                std::to_string(kFloorReadBlock / 1024) + " KiB blocks";
        break;
      case Kind::load:
        text += "read " + name + " (" + std::to_string(FileSize(step.path)) +
                " B) in one read into fresh memory of its size";
        break;
      case Kind::replace:
        text += write + "to " + name + ".floor, fsync, rename over " + name +
                ", fsync of its directory";
        break;
      case Kind::synced:
        text += write + "to " + name + " (emptied), fdatasync";
        break;
      case Kind::append:
        text += write + "appended to " + name;
        break;
      case Kind::write:
        text += write + "to " + name + " (emptied)";
        break;
      case Kind::overwrite:
        text += write + "over the start of " + name + " (the rest kept), fdatasync";
        break;
      case Kind::readFolder:
        text += "every file of " + name + "/ opened with openat, one fstat and one read each";
        break;
      case Kind::batch:
        text += std::to_string(step.count) + " files of " + std::to_string(step.size) +
                " B into " + name + "/, each one write to a temporary file; one syncfs; " +
                "each renamed; one fsync of the folder";
        break;
    }
  }
  return text;
}

std::string DescribeFloorAtKey(const std::vector<FloorStep>& steps, std::size_t frameBytes) {
  return "on a terminal, from a key to its answer: " + DescribeFloor(steps) + "; a frame of " +
         std::to_string(frameBytes) + " B written back";
}

// Steps follow one another without a separator: a read of BOOK.ORK and a batch of 5 files of 300 B
// become "read BOOK.ORK batch FLOORCARDS 300 5". Which kinds carry a size or a count must
// therefore agree with ParseFloorArguments.
std::vector<std::string> FloorArguments(const std::vector<FloorStep>& steps) {
  std::vector<std::string> arguments;
  for (const FloorStep& step : steps) {
    arguments.emplace_back(kKindNames[static_cast<std::size_t>(step.kind)]);
    arguments.push_back(step.path);
    if (step.kind == FloorStep::Kind::read || step.kind == FloorStep::Kind::load ||
        step.kind == FloorStep::Kind::readFolder) {
      continue;
    }
    arguments.push_back(std::to_string(step.size));
    if (step.kind == FloorStep::Kind::batch) arguments.push_back(std::to_string(step.count));
  }
  return arguments;
}

std::vector<FloorStep> ParseFloorArguments(const std::vector<std::string>& arguments) {
  std::vector<FloorStep> steps;
  for (std::size_t at = 0; at < arguments.size();) {
    const auto kind = std::find(kKindNames.begin(), kKindNames.end(), arguments[at]);
    // Throws on an unknown kind and on a kind that is the last argument, with no path after it.
    if (kind == kKindNames.end() || at + 1 >= arguments.size()) {
      throw std::runtime_error("bad floor step at " + arguments[at]);
    }
    FloorStep step{static_cast<FloorStep::Kind>(kind - kKindNames.begin()), arguments[at + 1]};
    at += 2;
    if (step.kind != FloorStep::Kind::read && step.kind != FloorStep::Kind::load &&
        step.kind != FloorStep::Kind::readFolder) {
      if (at >= arguments.size()) throw std::runtime_error("no size for " + step.path);
      // stoul throws on text that does not start with a number.
      step.size = std::stoul(arguments[at++]);
    }
    if (step.kind == FloorStep::Kind::batch) {
      if (at >= arguments.size()) throw std::runtime_error("no count for " + step.path);
      step.count = std::stoul(arguments[at++]);
    }
    steps.push_back(step);
  }
  return steps;
}

}  // namespace orbeck::bench
