/*
 * Checks where a print run goes for each kind of ORBECK_PRINTER value: a path is appended to, a
 * value starting with "|" is run as a command that reads the run, and an unset or empty one hands
 * the run to lp. The variable has to be set before OpenSystemPrinter is called. Lines arrive ended
 * by CR LF with zero bytes kept, and failures arrive as a PlatformFailure.
 */
#include "platform/system_printer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/failure.h"
#include "support/temp_dir.h"

namespace orbeck {
namespace {

using namespace std::string_literals;

// Sets an environment variable (or unsets it) for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    // The old value is copied before Set, because setenv may invalidate the pointer getenv
    // returned. A variable that was unset leaves old_ empty, and the destructor then unsets it
    // again.
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value);
  }
  ~ScopedEnv() { Set(old_); }

 private:
  void Set(const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name_, value->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  // Held as a pointer, not copied, so the name must outlive this object; string literals do.
  const char* name_;
  std::optional<std::string> old_;
};

// The message of the PlatformFailure that run throws, or "" when it throws none.
std::string FailureOf(const std::function<void()>& run) {
  // Other exception types pass through and fail the test.
  try {
    run();
  } catch (const PlatformFailure& failure) {
    return failure.what();
  }
  return "";
}

void PrintRun(std::string_view text) {
  std::unique_ptr<PrinterJob> job = OpenSystemPrinter();
  job->PrintLine(text);
  job->Finish();
}

using SystemPrinter = test::InTempDir;

TEST_F(SystemPrinter, PathIsOpenedForAppending) {
  WriteFile("printer.out", "earlier\r\n");
  ScopedEnv printer("ORBECK_PRINTER", (dir_ / "printer.out").string());
  PrintRun("first");
  // The s suffix keeps the zero byte and what follows; as a plain literal the text would end at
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
  // The command starts anew for each run, so it appends; with a single ">" only the second run
  // would be left.
  ScopedEnv printer("ORBECK_PRINTER", "|cat >> piped.out");
  PrintRun("one");
  PrintRun("two\0zero"s);
  EXPECT_EQ(ReadFile("piped.out"), "one\r\ntwo\0zero\r\n"s);
}

TEST_F(SystemPrinter, SpoolerGetsTheRawBytesAsOneJobPerRun) {
  std::filesystem::create_directory("bin");
  // This lp records its arguments and its input, and writes "end" after each job, which shows that
  // both lines came in one job. It calls cat by its full path because PATH holds only this bin
  // directory while it runs.
  WriteFile("bin/lp", "#!/bin/sh\necho \"$@\" >> lp.args\n/bin/cat >> lp.jobs\necho end >> lp.jobs\n");
  std::filesystem::permissions("bin/lp", std::filesystem::perms::owner_all);
  ScopedEnv path("PATH", (dir_ / "bin").string());
  for (const std::optional<std::string>& setting : {std::optional<std::string>{}, {""}}) {
    ScopedEnv printer("ORBECK_PRINTER", setting);
    std::unique_ptr<PrinterJob> job = OpenSystemPrinter();
    job->PrintLine("a\0b"s);
    job->PrintLine();
    job->Finish();
  }
  EXPECT_EQ(ReadFile("lp.args"), "-o raw\n-o raw\n");
  EXPECT_EQ(ReadFile("lp.jobs"), "a\0b\r\n\r\nend\na\0b\r\n\r\nend\n"s);
}

TEST_F(SystemPrinter, FailingPrintersAreDeviceFaults) {
  std::filesystem::create_directory("empty");
  struct Case {
    std::optional<std::string> printer;
    std::string path;  // PATH while the run prints
  };
  const std::string path = std::getenv("PATH");
  // The faults arise at different points: a non-zero exit status, an unknown command, no lp on
  // PATH, a directory that does not exist, and a device that refuses each write as full.
  for (const Case& c : {
           Case{"|exit 3", path},
           Case{"|no-such-printer-command", path},
           Case{std::nullopt, (dir_ / "empty").string()},  // no spooler installed
           Case{(dir_ / "missing" / "printer").string(), path},
           Case{"/dev/full", path},
       }) {
    SCOPED_TRACE(c.printer.value_or("(unset)"));
    ScopedEnv printer("ORBECK_PRINTER", c.printer);
    ScopedEnv searchPath("PATH", c.path);
    EXPECT_EQ(FailureOf([] { PrintRun(std::string(100, 'x')); }), "Device fault");
  }
}

TEST_F(SystemPrinter, CommandThatStopsReadingIsAFaultNotASignal) {
  // The command itself succeeds, so the fault has to come from the unread bytes, 4 << 20 or 4 MiB
  // of them. An unhandled SIGPIPE would end the whole test process here.
  ScopedEnv printer("ORBECK_PRINTER", "|exit 0");
  // Far more than a socket buffer holds, so the sends must meet the closed input.
  EXPECT_EQ(FailureOf([] { PrintRun(std::string(4 << 20, 'x')); }), "Device fault");
}

}  // namespace
}  // namespace orbeck
