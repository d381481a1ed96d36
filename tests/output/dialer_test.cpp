/*
 * Runs DialPhoneNumber to its end on scripted keys, then checks the serial log, the stored answer
 * and dial line, the screen and the unused keys. The first tests use a headless platform whose
 * serial line is a text log. The later ones override OpenSerial with the real serial service,
 * against a pseudo-terminal and then against shell commands named in ORBECK_COM1. Keys are queued
 * before the call, and a wait for a key past the end of the script throws ScriptExhausted, which
 * some tests use to look at the screen in mid-dial.
 */
#include "output/dialer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/main_screen.h"
#include "core/program.h"
#include "platform/headless/headless_platform.h"
#include "platform/key_codes.h"
#include "platform/devices/serial_device.h"
#include "support/book_builder.h"
#include "support/headless.h"
#include "support/pty_modem.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace orbeck {
namespace {

using test::KeyScript;
using test::operator+;
using test::Typed;

// Fills the record buffer directly, with no book opened. With area code 212, 2125551234 is local
// and raises the question, while 3055551234 goes straight to the line.
Program DialingProgram(std::string_view phone1, std::string_view phone2 = "") {
  Program program;
  program.config.areaCode = "212";
  program.config.commDevice = "COM1:";
  program.recordBuffer.Store(Field::phone1, phone1);
  program.recordBuffer.Store(Field::phone2, phone2);
  return program;
}

// The log of one finished dial, in the order the dialer must keep: open, send, zero the port,
// close. The CR belongs to the line sent, the LF to the log.
std::string OneDial(const std::string& line) {
  return "open COM1:\nline " + line + "\r\nport 2F8=0\nclose\n";
}

// A long-distance number is sent as 1 and all ten characters. A local one loses its area code, and
// the answer decides the 1: 2125551234 gives 15551234 for Y and 5551234 for N. A number stored
// with a blank area code does not match 212, so it takes the long-distance way, blanks included.
TEST(DialPhoneNumber, BuildsTheDialLineFromTheNumberAndTheAnswer) {
  struct Case {
    const char* name;
    const char* phone;
    int which;
    std::string answerBefore;
    KeyScript keys;
    std::string serialLog;
    std::string answerAfter;
  } cases[] = {
      {"long distance asks nothing", "3055551234", 1, "N", Typed("q"), OneDial("ATDT13055551234"),
       "N"},
      {"phone 2", "3055551234", 2, "", Typed("Q"), OneDial("ATDT14155550000"), ""},
      {"local, y", "2125551234", 1, "", Typed("y\rQ"), OneDial("ATDT15551234"), "Y"},
      {"local, N", "2125551234", 1, "Y", Typed("N\rq"), OneDial("ATDT5551234"), "N"},
      {"local, Esc reuses the earlier answer", "2125551234", 1, "Y", KeyScript{key::kEsc} + 'Q',
       OneDial("ATDT15551234"), "Y"},
      {"local, Esc with no answer yet dials nothing", "2125551234", 1, "", {key::kEsc}, "", ""},
      {"local, blank answer dials nothing", "2125551234", 1, "N", Typed("\r"), "", " "},
      {"a number with blanks is dialled as stored", "   5551234", 1, "", Typed("Q"),
       OneDial("ATDT1   5551234"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessPlatform platform;
    // Phone 2 is set in every case, so a dial from the wrong field would show in the log.
    Program program = DialingProgram(c.phone, "4155550000");
    program.dialAnswer = c.answerBefore;
    test::AddKeys(platform, c.keys);
    DialPhoneNumber(program, platform, c.which);
    EXPECT_EQ(platform.serialLog, c.serialLog);
    EXPECT_EQ(program.dialAnswer, c.answerAfter);
    // Also proves that no question was asked or prompt shown beyond those scripted: the cases that
    // dial nothing return without a Q.
    EXPECT_EQ(platform.keysLeft(), 0u);
    EXPECT_EQ(platform.console().buffer().Text(16, 31, 50), std::string(50, ' '))
        << "the work area is cleared at the end";
  }
}

// No keys are queued, so a question or a redial prompt would end the test with ScriptExhausted.
TEST(DialPhoneNumber, FieldWithoutADigitBeepsAndDialsNothing) {
  struct Case {
    const char* name;
    std::string phone;
    const char* areaCode;
  } cases[] = {
      {"blanks", std::string(10, ' '), "212"},
      {"zero bytes, a record never shown", std::string(10, '\0'), "212"},
      {"blanks where the area code is blank too", std::string(10, ' '), "   "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessPlatform platform;
    Program program = DialingProgram("3055551234");
    // Phone 1 stays dialable, so falling back to it would show in the serial log.
    program.recordBuffer.Store(Field::phone2, c.phone);
    // In the last case the blank area code equals the first three characters of the blank number,
    // which would pass for local; the check for a digit has to win over that match.
    program.config.areaCode = c.areaCode;
    program.dialString = "ATDT13055551234";
    program.dialAnswer = "Y";
    DialPhoneNumber(program, platform, 2);
    EXPECT_EQ(platform.serialLog, "");
    EXPECT_EQ(platform.console().beepCount(), 1);
    EXPECT_EQ(program.dialString, "ATDT13055551234") << "the last dial line stays";
    EXPECT_EQ(program.dialAnswer, "Y");
    EXPECT_EQ(platform.console().buffer().Text(17, 40, 23), std::string(23, ' '))
        << "no local-dial question";
  }
}

TEST(DialPhoneNumber, AsksTheLocalQuestionAtRowSeventeen) {
  HeadlessPlatform platform;
  Program program = DialingProgram("2125551234");
  platform.console().SetColor(11, 0);
  EXPECT_THROW(DialPhoneNumber(program, platform, 1), ScriptExhausted);
  const VideoBuffer& screen = platform.console().buffer();
  EXPECT_EQ(screen.Text(17, 40, 23), "Local Dial 1 Number? : ");
  // Colour 11 on 0, as set before the call: the question keeps the current colours.
  EXPECT_EQ(screen.at(17, 40).attr, 0x0B);
  EXPECT_EQ(screen.cursor.row, 17);
  // Just after the 23 characters of the question: 40 + 23 = 63.
  EXPECT_EQ(screen.cursor.col, 63);
  EXPECT_EQ(platform.serialLog, "");
}

TEST(DialPhoneNumber, RedialClosesWaitsAndSendsTheSameLineAgain) {
  HeadlessPlatform platform;
  Program program = DialingProgram("3055551234");
  platform.AddKeys("xr");
  EXPECT_THROW(DialPhoneNumber(program, platform, 1), ScriptExhausted);
  // The script ran out in the second wait for a key; leaving by the exception closed the
  // device a second time.
  EXPECT_EQ(platform.serialLog,
            "open COM1:\nline ATDT13055551234\r\nport 2F8=0\nclose\n"
            "open COM1:\nline ATDT13055551234\r\nclose\n");
  EXPECT_EQ(platform.console().beepCount(), 1) << "x is refused with a beep, nothing resent";
  // One wait, between the first close and the second open; the refused x causes none.
  EXPECT_EQ(platform.pauses, std::vector<int>{2});
  const VideoBuffer& screen = platform.console().buffer();
  EXPECT_EQ(screen.Text(16, 45, 21), "[Q]=Quit - [R]=Redial");
  EXPECT_EQ(screen.at(16, 45).attr, 0x0F);
  EXPECT_EQ(screen.Text(16, 66, 15), std::string(15, ' ')) << "no \"Waiting\" text left over";
}

TEST(DialPhoneNumber, WaitingMessageShowsDuringThePause) {
  // The pause is where the script runs out, so the screen is the one shown while waiting.
  class StopInPause : public HeadlessPlatform {
   public:
    // Throws before the script can go on, so the waiting text is not yet overwritten by the next
    // prompt.
    void Pause(int) override { throw ScriptExhausted("pause"); }
  } platform;
  Program program = DialingProgram("3055551234");
  platform.AddKeys("R");
  EXPECT_THROW(DialPhoneNumber(program, platform, 1), ScriptExhausted);
  EXPECT_EQ(platform.console().buffer().Text(16, 45, 21), "Waiting 2 seconds... ");
  EXPECT_EQ(platform.console().buffer().Text(16, 66, 1), " ");
  // The port byte and the close come before the wait, so leaving by the exception adds no second
  // close.
  EXPECT_EQ(platform.serialLog, OneDial("ATDT13055551234"));
}

// The real serial service against a pseudo-terminal standing in for the modem; COM2 (the port
// byte) is the same line, so the zero bytes are seen in order.
class ModemPlatform : public HeadlessPlatform {
 public:
  explicit ModemPlatform(test::PtyModem& modem) : modem_(modem) {}
  std::unique_ptr<SerialLine> OpenSerial(const std::string& device) override {
    return OpenSerialDevice(device);
  }
  void WritePortByte(int port, std::uint8_t value) override { WriteSerialPortByte(port, value); }
  // Notes the state of the line before the key is taken, since the key may make the dialer close
  // it.
  std::optional<int> PollKey() override {
    openWhileWaiting.push_back(modem_.DeviceIsOpen());
    return HeadlessPlatform::PollKey();
  }
  void Pause(int seconds) override {
    openWhilePausing.push_back(modem_.DeviceIsOpen());
    HeadlessPlatform::Pause(seconds);
  }
  std::vector<bool> openWhileWaiting;
  std::vector<bool> openWhilePausing;

 private:
  test::PtyModem& modem_;
};

TEST(DialPhoneNumber, DialsAPseudoTerminalModemAndRedials) {
  // Declared before the platform, which keeps a reference to it and so must be destroyed first.
  test::PtyModem modem;
  test::ScopedEnv com1("ORBECK_COM1", modem.devicePath().c_str());
  test::ScopedEnv com2("ORBECK_COM2", modem.devicePath().c_str());
  ModemPlatform platform(modem);
  Program program = DialingProgram("2125551234");
  platform.AddKeys("Y\rRQ");
  DialPhoneNumber(program, platform, 1);
  const std::string dial = "ATDT15551234\r";
  // The zero is added as a char, because a "\0" literal would append nothing. Each dial must
  // arrive as its line followed by the port byte.
  EXPECT_EQ(modem.ReadUntilClosed(), dial + '\0' + dial + '\0');
  EXPECT_TRUE(modem.closed());
  // Two entries for four keys: Y and Enter answer the question without passing through PollKey,
  // then R and Q are each polled with the line open.
  EXPECT_EQ(platform.openWhileWaiting, (std::vector<bool>{true, true}));
  EXPECT_EQ(platform.openWhilePausing, std::vector<bool>{false});
}

// The real serial service with ORBECK_COM1 set to a command; opens and port bytes are logged.
class CommandPlatform : public test::PausePlatform {
 public:
  // Logs the open itself because the base version is not called. The real line writes nothing to
  // serialLog, so the expected logs have no "line" or "close" entries.
  std::unique_ptr<SerialLine> OpenSerial(const std::string& device) override {
    serialLog += "open " + device + "\n";
    return OpenSerialDevice(device);
  }
};

// Where failure notices start, the same place as the redial prompt and the waiting message.
constexpr ScreenPlace kDialStatus{16, 45};

using DialingThroughACommand = test::InTempDir;

TEST_F(DialingThroughACommand, GetsTheLineOnItsInputAndTheNumberInItsEnvironment) {
  // cat copies its input until the line is closed, so the number is echoed after it. Appending
  // with >> keeps the output of both runs.
  test::ScopedEnv com1("ORBECK_COM1",
                       "|{ cat; echo \"[$ORBECK_DIAL_NUMBER]\"; } >> dialled.txt");
  CommandPlatform platform;
  Program program = DialingProgram("2125551234");
  platform.AddKeys("Y\rRq");
  DialPhoneNumber(program, platform, 1);
  // The variable holds the digits as dialled, 15551234, without the ATDT prefix.
  EXPECT_EQ(ReadFile("dialled.txt"), "ATDT15551234\n[15551234]\nATDT15551234\n[15551234]\n");
  EXPECT_EQ(platform.serialLog, "open COM1:\nport 2F8=0\nopen COM1:\nport 2F8=0\n");
  EXPECT_EQ(platform.pauses, std::vector<int>{2}) << "only the redial's wait";
  EXPECT_EQ(platform.console().beepCount(), 0);
}

// The notice names the command, then gives what it wrote to standard error or, if that is empty,
// its exit status. A bar with no command has its own message.
TEST_F(DialingThroughACommand, FailureIsShownOnTheDialScreenAndTheDialerGoesOn) {
  struct Case {
    const char* name;
    const char* setting;
    std::string shown;
  } cases[] = {
      {"exits 1", "|exit 1", "exit 1: exited with status 1"},
      {"says why", "|echo no softphone runs >&2; exit 3",
       "echo no softphone runs >&2; exit 3: no softphone runs"},
      {"a bar without a command", "| ", "ORBECK_COM1 names no command after |"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScopedEnv com1("ORBECK_COM1", c.setting);
    CommandPlatform platform;
    Program program = DialingProgram("3055551234");
    platform.AddKeys("q");
    DialPhoneNumber(program, platform, 1);
    EXPECT_EQ(platform.pauses, std::vector<int>{2});
    // Read from the screen kept at the pause, since the work area is cleared by the time the
    // dialer returns.
    EXPECT_EQ(platform.atPause.Text(kDialStatus.row, kDialStatus.col, 27),
              "The number was not dialled:");
    EXPECT_EQ(test::NoticeLines(platform.atPause, kDialStatus), c.shown);
    EXPECT_EQ(platform.serialLog, "open COM1:\nport 2F8=0\n");
  }
}

// The text between the prefix and "not found" differs from shell to shell, so just those two parts
// are checked.
TEST_F(DialingThroughACommand, MissingCommandIsShownAsTheShellReportsIt) {
  test::ScopedEnv com1("ORBECK_COM1", "|no-such-dialer");
  CommandPlatform platform;
  Program program = DialingProgram("3055551234");
  platform.AddKeys("Q");
  DialPhoneNumber(program, platform, 1);
  const std::string shown = test::NoticeLines(platform.atPause, kDialStatus);
  EXPECT_TRUE(shown.starts_with("no-such-dialer: sh: ")) << shown;
  EXPECT_NE(shown.find("not found"), std::string::npos) << shown;
}

// The keys are taken after the first notice: x beeps, R waits and runs the command again, and Q
// leaves after the second notice.
TEST_F(DialingThroughACommand, RedialAfterAFailureRunsTheCommandAgain) {
  test::ScopedEnv com1("ORBECK_COM1", "|echo run >> runs.txt; exit 1");
  CommandPlatform platform;
  Program program = DialingProgram("3055551234");
  platform.AddKeys("xRQ");
  DialPhoneNumber(program, platform, 1);
  EXPECT_EQ(ReadFile("runs.txt"), "run\nrun\n");
  EXPECT_EQ(platform.pauses, (std::vector<int>{2, 2, 2})) << "notice, wait, notice";
  EXPECT_EQ(platform.console().beepCount(), 1) << "x refused after the first notice";
  EXPECT_EQ(platform.console().buffer().Text(16, 31, 50), std::string(50, ' '));
}

}  // namespace
}  // namespace orbeck
