/*
 * Checks how a configured device name becomes a path, how the line is set up, and which bytes
 * arrive. Most tests that open a device use a pseudo-terminal: the code under test opens its
 * device path, and PtyModem reads what was sent once that side has been closed. ScopedEnv sets the
 * ORBECK_COM variables that point a port at it. The failure tests expect an exact message, except
 * for a port byte, which is dropped silently.
 */
#include "platform/devices/serial_device.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "platform/failure.h"
#include "support/failure_of.h"
#include "support/pty_modem.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace orbeck {
namespace {

using test::PtyModem;
using test::ScopedEnv;

// A variable that is unset or empty falls back to the system's port, numbered from zero, so COM3
// is ttyS2. COM5 is not a known port and stays a path. Just one final colon is removed: "COM1::"
// becomes the path "COM1:", not the port.
TEST(SerialDevicePath, MapsConfiguredNames) {
  ScopedEnv com1("ORBECK_COM1", "/run/modem");
  ScopedEnv com3("ORBECK_COM3", nullptr);
  ScopedEnv com4("ORBECK_COM4", "");
  struct Case {
    const char* device;
    const char* path;
  } cases[] = {
      {"COM1:", "/run/modem"},  {"com1:", "/run/modem"},      {"COM3:", "/dev/ttyS2"},
      {"COM4:", "/dev/ttyS3"},  {"COM5:", "COM5"},            {"/dev/ttyUSB0:", "/dev/ttyUSB0"},
      {"modem:", "modem"},      {"COM1::", "COM1:"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SerialDevicePath(c.device), c.path) << "device " << c.device;
  }
}

TEST(SerialLineSettings, AreThreeHundredSevenEvenOneRaw) {
  termios settings{};
  // Starts from settings that are wrong for the line, so that a flag the function failed to clear
  // or replace would show.
  settings.c_cflag = CS8 | PARODD | CSTOPB | B9600;
  settings.c_oflag = OPOST | ONLCR;
  settings.c_lflag = ECHO | ICANON | ISIG;
  settings.c_iflag = IXON | ICRNL;
  SetSerialLineSettings(settings);
  EXPECT_EQ(settings.c_lflag & (ECHO | ICANON | ISIG), 0u);  // nothing echoed to the modem
  EXPECT_EQ(settings.c_iflag & (IXON | ICRNL), 0u);
  EXPECT_EQ(::cfgetospeed(&settings), static_cast<speed_t>(B300));
  // The data bits are a value within the CSIZE mask, not a flag of their own, so the masked field
  // is compared.
  EXPECT_EQ(settings.c_cflag & CSIZE, static_cast<tcflag_t>(CS7));
  EXPECT_NE(settings.c_cflag & PARENB, 0u);
  EXPECT_EQ(settings.c_cflag & PARODD, 0u);
  EXPECT_EQ(settings.c_cflag & CSTOPB, 0u);
  EXPECT_NE(settings.c_cflag & CLOCAL, 0u);
  EXPECT_EQ(settings.c_oflag & OPOST, 0u);
}

// A pty keeps the speed, CLOCAL and the output mode it is given (it always reports 8 data bits
// without parity), which shows that the settings reach the device.
TEST(SerialDevice, SendsOneLineEndedByCrOnTheConfiguredDevice) {
  PtyModem modem;
  {
    auto line = OpenSerialDevice(modem.devicePath() + ":");
    EXPECT_TRUE(modem.DeviceIsOpen());
    // The newline given here is sent unchanged, with the CR added after it. The line object is
    // destroyed at the end of this block, which closes the device and lets the read below finish.
    line->WriteLine("ATDT15551234\n");
  }
  EXPECT_EQ(modem.ReadUntilClosed(), "ATDT15551234\n\r");
  EXPECT_TRUE(modem.closed());

  // The settings outlast the close because the modem's end is still open. O_NOCTTY keeps the pty
  // from becoming the test's own terminal.
  int slave = ::open(modem.devicePath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  termios settings{};
  ASSERT_EQ(::tcgetattr(slave, &settings), 0);
  ::close(slave);
  EXPECT_EQ(::cfgetospeed(&settings), static_cast<speed_t>(B300));
  EXPECT_NE(settings.c_cflag & CLOCAL, 0u);
  EXPECT_EQ(settings.c_oflag & OPOST, 0u) << "output must be raw: no LF to CR LF";
}

class SerialDeviceFile : public test::InTempDir {};

TEST_F(SerialDeviceFile, PlainFileCollectsEveryDialLine) {
  // The file has to exist first, as opening does not create a missing device. Each line object
  // below is gone at the end of its statement, so the second opening must append to the first
  // line, not overwrite it.
  WriteFile("modem.txt", "");
  OpenSerialDevice("modem.txt:")->WriteLine("ATDT5550147");
  OpenSerialDevice("modem.txt:")->WriteLine("ATDT5550147");
  EXPECT_EQ(ReadFile("modem.txt"), "ATDT5550147\rATDT5550147\r");
}

TEST(SerialDevice, MissingDeviceIsUnavailable) {
  EXPECT_EQ(test::FailureOf([] { OpenSerialDevice("./no-such-device:"); }),
            "Device unavailable: ./no-such-device (No such file or directory)");
}

// The dial line must never land on ORBECK's own screen, nor its line settings stop the keys.
TEST(SerialDevice, ControllingTerminalIsRefused) {
  PtyModem terminal;
  // Done in a child because setsid fails for a process group leader, and so that the test run
  // keeps its own terminal.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A session whose controlling terminal is the pty, as ORBECK's is its terminal.
    if (::setsid() < 0) ::_exit(10);
    // Opened without O_NOCTTY on purpose: a session leader that has no terminal gets this one as
    // its controlling terminal.
    int own = ::open(terminal.devicePath().c_str(), O_RDWR);
    if (own < 0 || ::tcgetsid(own) != ::getsid(0)) ::_exit(11);
    termios before{};
    ::tcgetattr(own, &before);
    const std::string expected = "Device unavailable: " + terminal.devicePath() +
                                 " is ORBECK's own terminal";
    // Stays 12 if the opening below succeeds, so a missing refusal is told apart from a wrong
    // message.
    int status = 12;
    ScopedEnv com1("ORBECK_COM1", terminal.devicePath().c_str());
    try {
      OpenSerialDevice("COM1:");
    } catch (const PlatformFailure& failure) {
      status = expected == failure.what() ? 0 : 13;
    }
    termios after{};
    ::tcgetattr(own, &after);
    // Checked last and overrides the result so far: a refusal with the right message still fails
    // if the terminal was changed before it.
    if (cfgetospeed(&after) != cfgetospeed(&before) || after.c_cflag != before.c_cflag) status = 14;
    ::_exit(status);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10-11: no controlling pty, 12: opened, 13: other "
                                       "message, 14: line settings changed";
}

TEST(SerialDevice, StalledLineTimesOutInsteadOfHanging) {
  PtyModem modem;
  // A device whose output is held back (flow control) never takes the line.
  int holder = ::open(modem.devicePath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::tcflow(holder, TCOOFF), 0);
  {
    // The short limit lets the test see the timeout after about 50 ms.
    auto line = OpenSerialDevice(modem.devicePath() + ":", {}, std::chrono::milliseconds(50));
    EXPECT_EQ(test::FailureOf([&] { line->WriteLine("ATDT15551234"); }),
              "Device timeout: " + modem.devicePath() + " (the line was not sent in time)");
  }
  ::tcflow(holder, TCOON);
  ::close(holder);
}

// The output speed the device has now.
speed_t SpeedOf(const std::string& device) {
  // O_NONBLOCK keeps the open from waiting for a carrier. If the open fails, the settings stay
  // zero and the speed returned is B0, which does not match the speed expected below.
  int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  termios settings{};
  ::tcgetattr(fd, &settings);
  ::close(fd);
  return ::cfgetospeed(&settings);
}

TEST(SerialPortByte, SendsZeroOnComTwoAndDropsItWhenAbsent) {
  PtyModem modem;
  {
    // Whatever COM2 is set to stays so: a data-register write changes no line settings.
    int fd = ::open(modem.devicePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios settings{};
    ::tcgetattr(fd, &settings);
    ::cfsetospeed(&settings, B9600);
    ::tcsetattr(fd, TCSANOW, &settings);
    ::close(fd);
    ScopedEnv com2("ORBECK_COM2", modem.devicePath().c_str());
    // 0x3F8 is the first port's data register. Had this byte been sent too, the read below would
    // find two zero bytes instead of one.
    WriteSerialPortByte(0x3F8, 0);  // not the second port's data register: ignored
    WriteSerialPortByte(0x2F8, 0);
    EXPECT_EQ(SpeedOf(modem.devicePath()), static_cast<speed_t>(B9600));
  }
  EXPECT_EQ(modem.ReadUntilClosed(), std::string(1, '\0'));

  ScopedEnv absent("ORBECK_COM2", "./no-such-device");
  EXPECT_NO_THROW(WriteSerialPortByte(0x2F8, 0));
}

}  // namespace
}  // namespace orbeck
