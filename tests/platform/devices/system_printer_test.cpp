/*
 * Prints through real targets in a temporary directory and compares what arrives byte for byte.
 * ORBECK_PRINTER picks the target: a path is appended to, a value starting with | is run as a
 * command, and an unset or empty one goes to the lp found through PATH. The variable has to be in
 * place before OpenSystemPrinter is called. A job then takes text until Finish completes the run
 * and reports a fault, while a job destroyed without Finish is abandoned and its command stopped.
 */
#include "platform/devices/system_printer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "platform/failure.h"
#include "support/failure_of.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace orbeck {
namespace {

using namespace std::string_literals;
using test::FailureOf;
using test::ScopedEnv;

// A fault may show on opening, on printing or only in Finish; all three happen in here, so the
// failure tests can wrap this one call.
void PrintRun(std::string_view text) {
  std::unique_ptr<PrinterJob> job = OpenSystemPrinter();
  job->PrintLine(text);
  job->Finish();
}

using SystemPrinter = test::InTempDir;

TEST_F(SystemPrinter, PathIsOpenedForAppending) {
  // Text already in the file makes a truncating open visible: "earlier" would be gone.
  WriteFile("printer.out", "earlier\r\n");
  const std::string file = (dir_ / "printer.out").string();
  ScopedEnv printer("ORBECK_PRINTER", file.c_str());
  PrintRun("first");
  // The s suffix keeps the zero byte: this is 10 characters, where a plain literal would end after
  // "second".
  PrintRun("second\0run"s);
  EXPECT_EQ(ReadFile("printer.out"), "earlier\r\nfirst\r\nsecond\0run\r\n"s);
}

TEST_F(SystemPrinter, NameWithoutSlashIsAFileInTheCurrentDirectory) {
  ScopedEnv printer("ORBECK_PRINTER", "printer.out");
  PrintRun("line");
  EXPECT_EQ(ReadFile("printer.out"), "line\r\n");
}

TEST_F(SystemPrinter, CommandGetsEachRunOnItsInput) {
  // The command runs once for each job, so it has to append; with a single > only the second run
  // would be left. Reading the file straight afterwards works because Finish waits for the command
  // to end.
  ScopedEnv printer("ORBECK_PRINTER", "|cat >> piped.out");
  PrintRun("one");
  PrintRun("two\0zero"s);
  EXPECT_EQ(ReadFile("piped.out"), "one\r\ntwo\0zero\r\n"s);
}

TEST_F(SystemPrinter, AbandonedRunNeverReachesTheCommandsOutput) {
  // At end of input, read still stores the partial line and the echo would then write it. Closing
  // the command's input is therefore not enough: the command has to be stopped before it sees the
  // end.
  ScopedEnv printer("ORBECK_PRINTER", "|read text; echo \"$text\" >> abandoned.out");
  {
    std::unique_ptr<PrinterJob> job = OpenSystemPrinter();
    job->Print("half a line");
  }
  EXPECT_FALSE(std::filesystem::exists("abandoned.out")) << ReadFile("abandoned.out");
}

TEST_F(SystemPrinter, AbandonedRunStopsEveryProcessOfAPipeline) {
  // The last stage holds a lock while it lives and says when it has started.
  ScopedEnv printer("ORBECK_PRINTER",
                    "|cat | (exec 9>lock; flock 9; : >started; read text; "
                    "echo \"$text\" >> abandoned.out)");
  {
    std::unique_ptr<PrinterJob> job = OpenSystemPrinter();
    job->Print("half a line");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The stage creates "started" only after flock succeeds, so from here on it surely holds the
    // lock. Without this wait the test could take the lock first and prove nothing.
    while (!std::filesystem::exists("started")) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the pipeline never started";
      std::this_thread::yield();
    }
  }
  // Taking the lock waits until the last stage is gone, however it ended.
  int fd = ::open("lock", O_RDWR | O_CLOEXEC);
  // Opened without O_CREAT, as the last stage made the file with exec 9>lock.
  ASSERT_GE(fd, 0);
  // Only after this does a missing abandoned.out mean anything, since a stage still running could
  // write it later.
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  ::close(fd);
  EXPECT_FALSE(std::filesystem::exists("abandoned.out")) << ReadFile("abandoned.out");
}

TEST_F(SystemPrinter, SpoolerGetsTheRawBytesAsOneJobPerRun) {
  std::filesystem::create_directory("bin");
  WriteFile("bin/lp", "#!/bin/sh\necho \"$@\" >> lp.args\n/bin/cat >> lp.jobs\necho end >> lp.jobs\n");
  std::filesystem::permissions("bin/lp", std::filesystem::perms::owner_all);
  const std::string bin = (dir_ / "bin").string();
  ScopedEnv path("PATH", bin.c_str());
  // Unset and empty must act alike. The cast gives both elements one type; nullptr beside a string
  // literal would leave the list with none to deduce.
  for (const char* setting : {static_cast<const char*>(nullptr), ""}) {
    ScopedEnv printer("ORBECK_PRINTER", setting);
    std::unique_ptr<PrinterJob> job = OpenSystemPrinter();
    job->PrintLine("a\0b"s);
    job->PrintLine();
    job->Finish();
  }
  // Two lines of arguments for two runs of two printed lines each: lp is started per job, not per
  // line.
  EXPECT_EQ(ReadFile("lp.args"), "-o raw\n-o raw\n");
  EXPECT_EQ(ReadFile("lp.jobs"), "a\0b\r\n\r\nend\na\0b\r\n\r\nend\n"s);
}

TEST_F(SystemPrinter, FailingPrintersAreDeviceFaultsNamingThePrinterAndTheReason) {
  std::filesystem::create_directory("empty");
  std::filesystem::create_directory("bin");
  // A spooler with no printer set up says so on its standard error, and fails.
  WriteFile("bin/lp", "#!/bin/sh\necho 'lp: No default destination' >&2\nexit 1\n");
  std::filesystem::permissions("bin/lp", std::filesystem::perms::owner_all);
  // Expected only where ORBECK_PRINTER is unset, that is, when the default spooler failed.
  constexpr const char* kHint =
      "; set ORBECK_PRINTER to a file, a device or |command to print elsewhere";
  struct Case {
    std::optional<std::string> printer;
    std::string path;      // PATH while the run prints
    std::string report;    // the start of the failure's message
    // Empty where the start says it all, since every string ends with "". The split leaves out the
    // middle of a "not found" message, which differs between shells.
    std::string reportEnd;  // and its end
  };
  const std::string path = std::getenv("PATH");
  // The parent directory is missing too, so creating the file cannot succeed.
  const std::string missing = (dir_ / "missing" / "printer").string();
  for (const Case& c : {
           // A command that says nothing is reported by its exit status; in the next case the
           // first line on standard error takes its place and the second is dropped.
           Case{"|exit 3", path, "Device fault: exit 3: exited with status 3", ""},
           Case{"|echo out of paper >&2; echo more >&2; exit 1", path,
                "Device fault: echo out of paper >&2; echo more >&2; exit 1: out of paper", ""},
           Case{"|no-such-printer-command", path, "Device fault: no-such-printer-command: ",
                "not found"},
           Case{std::nullopt, (dir_ / "empty").string(), "Device fault: lp -o raw: ",
                std::string("not found") + kHint},  // no spooler installed
           Case{std::nullopt, (dir_ / "bin").string(),
                std::string("Device fault: lp -o raw: lp: No default destination") + kHint, ""},
           Case{missing, path, "Device fault: " + missing + " (No such file or directory)", ""},
           Case{"/dev/full", path, "Device fault: /dev/full (No space left on device)", ""},
       }) {
    SCOPED_TRACE(c.printer.value_or("(unset)") + ", PATH " + c.path);
    ScopedEnv printer("ORBECK_PRINTER", c.printer ? c.printer->c_str() : nullptr);
    ScopedEnv searchPath("PATH", c.path.c_str());
    const std::string report = FailureOf([] { PrintRun(std::string(100, 'x')); });
    EXPECT_TRUE(report.starts_with(c.report)) << report;
    EXPECT_TRUE(report.ends_with(c.reportEnd)) << report;
    // What a command writes on standard error ends in a newline and may run to several lines; none
    // of that may reach the message.
    EXPECT_EQ(report.find('\n'), std::string::npos) << report;
  }
}

TEST_F(SystemPrinter, PrintersThatWouldHangOrSwallowListingsAreRefusedWithAMessage) {
  ASSERT_EQ(::mkfifo("queue", 0600), 0);
  const std::string fifo = (dir_ / "queue").string();
  struct Case {
    std::string printer;
    std::string failure;
  };
  for (const Case& c : {
           // A FIFO that nobody reads would block open() for ever.
           Case{fifo, "Device fault: nothing reads " + fifo},
           // "|" alone runs no command: every listing would vanish without a word.
           Case{"|", "Device fault: ORBECK_PRINTER names no command after |"},
           Case{"|  ", "Device fault: ORBECK_PRINTER names no command after |"},
       }) {
    SCOPED_TRACE(c.printer);
    ScopedEnv printer("ORBECK_PRINTER", c.printer.c_str());
    // Blanks after the | count as no command, so the last two cases give the same message.
    EXPECT_EQ(FailureOf([] { PrintRun("x"); }), c.failure);
  }
}

TEST_F(SystemPrinter, FifoWithAReaderGetsTheWholeRun) {
  ASSERT_EQ(::mkfifo("queue", 0600), 0);
  ScopedEnv printer("ORBECK_PRINTER", (dir_ / "queue").c_str());
  // The reader must be there before PrintRun, or the FIFO would be refused. O_NONBLOCK lets this
  // open return although no writer exists yet; a blocking one would wait for ever.
  int reader = ::open("queue", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // More than a pipe holds, so the writes must wait for the reader instead of failing.
  const std::string text(200000, 'x');
  std::string received;
  std::thread drain([&] {
    char chunk[4096];
    for (;;) {
      ssize_t n = ::read(reader, chunk, sizeof chunk);
      if (n > 0) received.append(chunk, static_cast<std::size_t>(n));
      // read gives 0 both before the printer opens the FIFO and after it closes it, so 0 means the
      // end only once the text has come. An empty FIFO with a writer gives -1, and the loop tries
      // again.
      if (n == 0 && received.size() >= text.size()) break;
      if (n <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  PrintRun(text);
  drain.join();
  ::close(reader);
  // A line break of two bytes follows every 80 characters, and PrintLine adds its own: 200000 +
  // 2500 * 2 + 2 = 205002.
  EXPECT_EQ(received.size(), text.size() + text.size() / 80 * 2 + 2);
}

// Writing to a closed pipe or socket normally raises SIGPIPE, which would kill the whole test
// program. The command ends with status 0, so the fault can only come from the unread input.
TEST_F(SystemPrinter, CommandThatStopsReadingIsAFaultNotASignal) {
  ScopedEnv printer("ORBECK_PRINTER", "|exit 0");
  // Far more than a socket buffer holds, so the sends must meet the closed input.
  EXPECT_EQ(FailureOf([] { PrintRun(std::string(4 << 20, 'x')); }),
            "Device fault: exit 0: stopped reading");
}

TEST_F(SystemPrinter, WaitingOnTheCommandLetsTheProgramLookAtItsScreen) {
  // The command ends only once the program has looked while it waited.
  ScopedEnv printer("ORBECK_PRINTER", "|cat > run.out; while [ ! -e looked ]; do sleep 0.01; done");
  int looks = 0;
  // Finish ends the input, cat returns, and the command then loops until "looked" exists. Only
  // this callback makes that file, so a Finish that waited without calling it would never return.
  std::unique_ptr<PrinterJob> job = OpenSystemPrinter([&] {
    if (looks++ == 0) WriteFile("looked", "");
  });
  job->PrintLine("text");
  job->Finish();
  // How often the callback runs depends on timing; only the first call matters.
  EXPECT_GE(looks, 1);
  EXPECT_EQ(ReadFile("run.out"), "text\r\n");
}

TEST_F(SystemPrinter, AFailureWhileWaitingAbandonsTheRun) {
  // A command that never ends by itself; the signal the program hears ends the run instead.
  ScopedEnv printer("ORBECK_PRINTER", "|cat > run.out; exec sleep 600");
  std::unique_ptr<PrinterJob> job =
      OpenSystemPrinter([] { throw PlatformFailure("Terminated"); });
  job->PrintLine("text");
  // The callback's exception passes through Finish as it is, without "Device fault:" in front.
  EXPECT_EQ(FailureOf([&] { job->Finish(); }), "Terminated");
  job.reset();  // stops the command, as leaving the program does
}

}  // namespace
}  // namespace orbeck
