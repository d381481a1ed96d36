#include "platform/devices/serial_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/devices/dial_command.h"
#include "platform/failure.h"
#include "platform/files/unique_fd.h"

namespace orbeck {
namespace {

using Clock = std::chrono::steady_clock;

// The zero byte of the port write may wait this long to leave before it is given up.
constexpr std::chrono::milliseconds kPortByteLimit{200};

int MillisecondsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Non-blocking and without becoming our controlling terminal: a port with no modem (no
// carrier) must not hang the program in open(). A plain file named as the device collects
// every dial line instead of having each one written over the last.
UniqueFd OpenDevice(const std::string& path) {
  return UniqueFd(
      ::open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
}

// The terminal ORBECK itself runs on: a dial line written there would land on the screen, and
// its line settings would stop the keys.
bool IsControllingTerminal(int fd) {
  pid_t session = ::tcgetsid(fd);
  return session != -1 && session == ::getsid(0);
}

// Only terminal devices get line settings; a file or pipe named as the device is left alone.
void SetLineSettings(int fd) {
  termios settings{};
  if (::tcgetattr(fd, &settings) != 0) return;
  SetSerialLineSettings(settings);
  ::tcsetattr(fd, TCSANOW, &settings);
}

enum class WriteResult { sent, timedOut, failed };

// Writes all bytes, waiting for the device to take them until the deadline.
WriteResult WriteBefore(int fd, std::string_view bytes, Clock::time_point deadline) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return WriteResult::failed;
    int wait = MillisecondsLeft(deadline);
    if (wait == 0) return WriteResult::timedOut;
    pollfd ready{fd, POLLOUT, 0};
    ::poll(&ready, 1, wait);
  }
  return WriteResult::sent;
}

// Waits until a terminal device has sent what it was given; false at the deadline.
bool DrainedBefore(int fd, Clock::time_point deadline) {
  if (!::isatty(fd)) return true;
  for (;;) {
    int pending = 0;
    if (::ioctl(fd, TIOCOUTQ, &pending) != 0 || pending == 0) return true;
    int wait = MillisecondsLeft(deadline);
    if (wait == 0) return false;
    ::poll(nullptr, 0, wait < 10 ? wait : 10);
  }
}

// Output still queued when a terminal device is closed would make close() wait for it (for
// up to half a minute on a serial port); it is dropped instead.
void DropPendingOutput(int fd) {
  if (::isatty(fd)) ::tcflush(fd, TCOFLUSH);
}

class SerialDeviceLine : public SerialLine {
 public:
  SerialDeviceLine(UniqueFd fd, std::string path, std::chrono::milliseconds drainLimit)
      : fd_(std::move(fd)), path_(std::move(path)), drainLimit_(drainLimit) {}
  ~SerialDeviceLine() override {
    if (!drained_) DropPendingOutput(fd_.get());
  }

  void WriteLine(std::string_view text) override {
    std::string line(text);
    line += '\r';
    auto deadline = Clock::now() + drainLimit_;
    drained_ = false;
    WriteResult result = WriteBefore(fd_.get(), line, deadline);
    if (result == WriteResult::failed) {
      throw PlatformFailure("Device fault: " + path_ + " (" + std::strerror(errno) + ")");
    }
    if (result == WriteResult::timedOut || !DrainedBefore(fd_.get(), deadline)) {
      throw PlatformFailure("Device timeout: " + path_ + " (the line was not sent in time)");
    }
    drained_ = true;
  }

 private:
  UniqueFd fd_;
  std::string path_;
  std::chrono::milliseconds drainLimit_;
  bool drained_ = true;
};

bool IsComPort(const std::string& device) {
  return device.size() == 5 && (device[0] == 'C' || device[0] == 'c') &&
         (device[1] == 'O' || device[1] == 'o') && (device[2] == 'M' || device[2] == 'm') &&
         device[3] >= '1' && device[3] <= '4' && device[4] == ':';
}

// ORBECK_COMn for a device "COMn:", when it is set and not empty.
std::optional<std::string> ComPortSetting(const std::string& device) {
  if (!IsComPort(device)) return std::nullopt;
  std::string variable = std::string("ORBECK_COM") + device[3];
  const char* configured = std::getenv(variable.c_str());
  if (configured == nullptr || *configured == '\0') return std::nullopt;
  return configured;
}

// The command of a device whose ORBECK_COMn is "|command". Only the environment names a
// command: ORBECK.CFG lies in whatever directory ORBECK is started in.
std::optional<std::string> DialCommandOf(const std::string& device) {
  std::optional<std::string> setting = ComPortSetting(device);
  if (!setting || setting->front() != '|') return std::nullopt;
  return setting->substr(1);
}

}  // namespace

void SetSerialLineSettings(termios& settings) {
  settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // Nothing is read from the line: no echo of what the modem sends back (bytes reaching a
  // modem while it dials abort the dial), no flow control that could stall the dial line.
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | BRKINT |
                                             ISTRIP | PARMRK);
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARODD | CRTSCTS | CREAD);
  settings.c_cflag |= CS7 | PARENB | CLOCAL;
  ::cfsetospeed(&settings, B300);
  ::cfsetispeed(&settings, B300);
}

std::string SerialDevicePath(const std::string& device) {
  if (std::optional<std::string> setting = ComPortSetting(device)) return *setting;
  if (IsComPort(device)) return std::string("/dev/ttyS") + static_cast<char>(device[3] - 1);
  if (!device.empty() && device.back() == ':') return device.substr(0, device.size() - 1);
  return device;
}

std::unique_ptr<SerialLine> OpenSerialDevice(const std::string& device,
                                             std::function<void()> whileWaiting,
                                             std::chrono::milliseconds drainLimit) {
  if (std::optional<std::string> command = DialCommandOf(device)) {
    // "|" alone would run an empty command, which succeeds and dials nothing.
    if (command->find_first_not_of(" \t") == std::string::npos) {
      throw DialCommandFailure(std::string("ORBECK_COM") + device[3] +
                               " names no command after |");
    }
    return OpenDialCommand(std::move(*command), std::move(whileWaiting));
  }
  const std::string path = SerialDevicePath(device);
  UniqueFd fd = OpenDevice(path);
  if (!fd) throw PlatformFailure("Device unavailable: " + path + " (" + std::strerror(errno) + ")");
  if (IsControllingTerminal(fd.get())) {
    throw PlatformFailure("Device unavailable: " + path + " is ORBECK's own terminal");
  }
  SetLineSettings(fd.get());
  return std::make_unique<SerialDeviceLine>(std::move(fd), std::move(path), drainLimit);
}

void WriteSerialPortByte(int port, std::uint8_t value) {
  if (port != kSecondSerialPortData || DialCommandOf("COM2:")) return;
  UniqueFd fd = OpenDevice(SerialDevicePath("COM2:"));
  // A data-register write leaves the port's line settings as they are.
  if (!fd || IsControllingTerminal(fd.get())) return;
  char byte = static_cast<char>(value);
  auto deadline = Clock::now() + kPortByteLimit;
  if (WriteBefore(fd.get(), std::string_view(&byte, 1), deadline) != WriteResult::sent ||
      !DrainedBefore(fd.get(), deadline)) {
    DropPendingOutput(fd.get());
  }
}

}  // namespace orbeck
