#include "platform/devices/system_printer.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "platform/devices/shell_command.h"
#include "platform/failure.h"
#include "platform/files/posix_io.h"
#include "platform/files/unique_fd.h"

namespace orbeck {
namespace {

// The PC's report for a printer that does not take the bytes; what follows it names the
// printer and the reason.
constexpr const char* kDeviceFault = "Device fault";

// What runs when ORBECK_PRINTER is unset. "-o raw" keeps the spooler from converting the CR LF
// line ends or refusing the zero bytes that a listing of unfilled fields carries.
constexpr const char* kSpoolerCommand = "lp -o raw";

// The report for a printer (a file, a device or a command) that failed with errno error.
[[noreturn]] void FailOnPrinter(const std::string& printer, int error) {
  throw PlatformFailure(std::string(kDeviceFault) + ": " + printer + " (" + std::strerror(error) + ")");
}

// Appends every run to a file or device.
class FilePrinterJob : public PrinterJob {
 public:
  FilePrinterJob(UniqueFd fd, std::string path, bool regularFile)
      : fd_(std::move(fd)), path_(std::move(path)), regularFile_(regularFile) {}

  void EndJob() override { fd_.reset(); }

 protected:
  void Send(std::string_view bytes) override {
    if (regularFile_) Allocate(bytes.size());
    if (int error = WriteAll(fd_.get(), bytes)) FailOnPrinter(path_, error);
  }

 private:
  // Gives a regular file the blocks of the bytes about to be appended in one call, where the
  // write alone would have the file system reserve them page by page (the appends of a full
  // book's labels take 5 to 10 % less time so). The file's length stays as it is, and only the
  // blocks the write fills are taken, so nothing is left allocated past the end. A file system
  // that cannot allocate ahead leaves it to the write, which reports a full disk itself.
  void Allocate(std::size_t size) {
    struct stat info {};
    if (::fstat(fd_.get(), &info) != 0) return;
    ::fallocate(fd_.get(), FALLOC_FL_KEEP_SIZE, info.st_size, static_cast<off_t>(size));
  }

  UniqueFd fd_;
  std::string path_;
  bool regularFile_;
};

// Feeds one run to a command's standard input. An abandoned run must not reach the printer half
// done: destroying the job stops the command.
class CommandPrinterJob : public PrinterJob {
 public:
  // hint, when not empty, ends the report of a failure.
  CommandPrinterJob(const std::string& command, std::string hint,
                    std::function<void()> whileWaiting)
      : command_(command), hint_(std::move(hint)), shell_(std::move(whileWaiting)) {
    int error = shell_.Start(command_);
    if (error > 0) FailOnPrinter(command_, error);
    if (error < 0) Fail("cannot be started");
  }

  void EndJob() override {
    std::string outcome = shell_.Finish();
    if (!outcome.empty()) Fail(outcome);
  }

 protected:
  void Send(std::string_view bytes) override {
    if (shell_.Send(bytes)) return;
    // The command stopped reading: it has ended or is about to, and may have said why.
    std::string outcome = shell_.Stop();
    Fail(outcome.empty() ? "stopped reading" : outcome);
  }

 private:
  [[noreturn]] void Fail(const std::string& reason) {
    std::string report = std::string(kDeviceFault) + ": " + command_ + ": " + reason;
    if (!hint_.empty()) report += "; " + hint_;
    throw PlatformFailure(report);
  }

  std::string command_;
  std::string hint_;
  ShellCommand shell_;
};

// Opened without waiting: a FIFO that nobody reads would block open() for ever, and is a
// printer that does not take the bytes. Once open, writes wait for the reader again.
std::unique_ptr<PrinterJob> OpenPrinterFile(const std::string& path) {
  UniqueFd fd(::open(path.c_str(),
                     O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666));
  if (!fd && errno == ENXIO) {
    throw PlatformFailure(std::string(kDeviceFault) + ": nothing reads " + path);
  }
  if (!fd) FailOnPrinter(path, errno);
  int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    FailOnPrinter(path, errno);
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) FailOnPrinter(path, errno);
  return std::make_unique<FilePrinterJob>(std::move(fd), path, S_ISREG(info.st_mode));
}

}  // namespace

std::unique_ptr<PrinterJob> OpenSystemPrinter(std::function<void()> whileWaiting) {
  const char* setting = std::getenv("ORBECK_PRINTER");
  std::string printer = setting ? setting : "";
  if (printer.empty()) {
    return std::make_unique<CommandPrinterJob>(
        kSpoolerCommand, "set ORBECK_PRINTER to a file, a device or |command to print elsewhere",
        std::move(whileWaiting));
  }
  if (printer.front() == '|') {
    // "|" alone would run an empty command, which takes every listing and prints nothing.
    if (printer.find_first_not_of(" \t", 1) == std::string::npos) {
      throw PlatformFailure(std::string(kDeviceFault) + ": ORBECK_PRINTER names no command after |");
    }
    return std::make_unique<CommandPrinterJob>(printer.substr(1), "", std::move(whileWaiting));
  }
  return OpenPrinterFile(printer);
}

}  // namespace orbeck
