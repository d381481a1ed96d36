/*
 * Checks serial ports whose ORBECK_COM variable starts with a bar: the rest is a shell command,
 * run for each line written, with the line on its input and the number in ORBECK_DIAL_NUMBER.
 * Files in the test's temporary directory show whether a command ran and what it received.
 */
#include "platform/devices/dial_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/devices/serial_device.h"
#include "support/failure_of.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace orbeck {
namespace {

using test::FailureOf;
using test::ScopedEnv;

using DialCommand = test::InTempDir;

TEST_F(DialCommand, ComPortSetToACommandRunsItForEachLine) {
  // A number the environment held already is not what the command sees.
  ScopedEnv stale("ORBECK_DIAL_NUMBER", "911");
  // Appending keeps the output of both runs. The number is the dial line without ATDT and blanks.
  ScopedEnv com3("ORBECK_COM3", "|{ cat; env | grep ^ORBECK_DIAL_NUMBER=; } >> dial.out");
  auto line = OpenSerialDevice("com3:");
  line->WriteLine("ATDT1 305 555 0147");
  line->WriteLine("ATDT5550147");
  EXPECT_EQ(ReadFile("dial.out"),
            "ATDT1 305 555 0147\nORBECK_DIAL_NUMBER=13055550147\n"
            "ATDT5550147\nORBECK_DIAL_NUMBER=5550147\n");
}

TEST_F(DialCommand, FailureNamesTheCommandAndWhy) {
  // The reason is the first line of the command's error output if it wrote one, else its exit
  // status or the signal that ended it.
  struct Case {
    const char* command;
    std::string failure;
  } cases[] = {
      {"exit 1", "exit 1: exited with status 1"},
      {"echo busy >&2; echo more >&2; exit 2", "echo busy >&2; echo more >&2; exit 2: busy"},
      {"kill -TERM $$", "kill -TERM $$: Terminated"},
  };
  for (const Case& c : cases) {
    auto line = OpenDialCommand(c.command);
    EXPECT_EQ(FailureOf<DialCommandFailure>([&] { line->WriteLine("ATDT5550147"); }), c.failure)
        << c.command;
  }
}

TEST_F(DialCommand, BarWithoutACommandIsRefused) {
  ScopedEnv com1("ORBECK_COM1", "|  ");
  EXPECT_EQ(FailureOf<DialCommandFailure>([] { OpenSerialDevice("COM1:"); }),
            "ORBECK_COM1 names no command after |");
}

TEST_F(DialCommand, OnlyTheEnvironmentNamesACommand) {
  // A configured name "|...:" is a path, as any other name ending in ":".
  EXPECT_EQ(FailureOf([] { OpenSerialDevice("|touch ran:"); }),
            "Device unavailable: |touch ran (No such file or directory)");
  EXPECT_FALSE(std::filesystem::exists("ran"));
}

TEST_F(DialCommand, PortByteOnAComTwoCommandIsDropped) {
  ScopedEnv com2("ORBECK_COM2", "|touch ran");
  // 0x2F8 is COM2's data register. A single byte is no dial line, so the command must not run.
  WriteSerialPortByte(0x2F8, 0);
  EXPECT_FALSE(std::filesystem::exists("ran"));
}

}  // namespace
}  // namespace orbeck
