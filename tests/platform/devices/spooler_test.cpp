#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/address_record.h"
#include "core/program.h"
#include "output/listings.h"
#include "platform/headless/headless_platform.h"
#include "platform/devices/system_printer.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace orbeck {
namespace {

using namespace std::string_literals;
using test::ScopedEnv;

// Scripted keys as on Headless, but the printer is the real one of the Terminal platform.
class SpoolingPlatform : public HeadlessPlatform {
 public:
  std::unique_ptr<PrinterJob> OpenPrinter() override { return OpenSystemPrinter(); }
};

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

// A private print scheduler in the test's directory: its own configuration, spool and socket,
// and one raw queue TEST whose backend appends each job to out/printed. (The scheduler's own
// file: device writes nothing for a raw job, which passes no filter.) The scheduler runs as
// root, through sudo -n when the test does not.
class Spooler : public test::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    if (HasFatalFailure()) return;
    if (!Shell("{ command -v cupsd && command -v lpadmin && command -v lp; } >/dev/null")) {
      GTEST_SKIP() << "the print scheduler (cups, cups-client) is not installed";
    }
    if (!Shell("[ \"$(id -u)\" = 0 ]")) {
      if (!Shell("sudo -n true 2>/dev/null")) GTEST_SKIP() << "a private scheduler needs root or sudo -n";
      asRoot_ = "sudo -n ";
    }
    const std::string dir = dir_.string();
    for (const char* sub : {"etc", "bin/backend", "spool/tmp", "cache", "state", "out"}) {
      std::filesystem::create_directories(sub);
    }
    std::filesystem::create_directory_symlink("/usr/lib/cups/daemon", "bin/daemon");
    WriteFile("bin/backend/capture",
              "#!/bin/sh\n"
              "[ $# -eq 0 ] && { echo 'direct capture \"Unknown\" \"test capture\"'; exit 0; }\n"
              "if [ -n \"$6\" ]; then cat \"$6\"; else cat; fi >> \"${DEVICE_URI#capture:}\"\n");
    // Mode 0700: the scheduler runs such a backend as root, so it can write here.
    std::filesystem::permissions("bin/backend/capture", std::filesystem::perms::owner_all);
    WriteFile("cups-files.conf", "ServerRoot " + dir + "/etc\nServerBin " + dir +
                                     "/bin\nRequestRoot " + dir + "/spool\nTempDir " + dir +
                                     "/spool/tmp\nCacheDir " + dir + "/cache\nStateDir " + dir +
                                     "/state\nErrorLog " + dir + "/error_log\nAccessLog " + dir +
                                     "/access_log\nPageLog " + dir + "/page_log\n");
    WriteFile("cupsd.conf", "Listen " + dir +
                                "/cups.sock\nLogLevel info\nWebInterface No\nBrowsing Off\n"
                                "DefaultAuthType None\n"
                                "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                "    Allow all\n  </Limit>\n</Policy>\n");
    // The scheduler runs only programs that root owns.
    ASSERT_TRUE(Shell(asRoot_ + "chown -R root:root bin"));
    ASSERT_TRUE(Shell(asRoot_ + "cupsd -f -c " + dir + "/cupsd.conf -s " + dir +
                      "/cups-files.conf > cupsd.out 2>&1 & echo $! > cupsd.pid"));
    started_ = true;
    ASSERT_TRUE(Shell("timeout 10 sh -c 'until [ -S cups.sock ]; do sleep 0.05; done'"))
        << ReadFile("cupsd.out") << ReadFile("error_log");
    const std::string socket = dir + "/cups.sock";
    env_.emplace_back(std::make_unique<ScopedEnv>("CUPS_SERVER", socket.c_str()));
    env_.emplace_back(std::make_unique<ScopedEnv>("LPDEST", "TEST"));
    env_.emplace_back(std::make_unique<ScopedEnv>("ORBECK_PRINTER", nullptr));
    ASSERT_TRUE(Shell("timeout 10 lpadmin -p TEST -v capture:" + dir + "/out/printed -E"))
        << ReadFile("error_log");
  }

  void TearDown() override {
    if (started_) {
      // Stop the scheduler and wait until it has gone (or is a zombie nobody reaps).
      Shell(asRoot_ + "kill $(cat cupsd.pid)");
      Shell("p=$(cat cupsd.pid); timeout 10 sh -c \"while [ -e /proc/$p ] && "
            "! grep -q ') Z' /proc/$p/stat; do sleep 0.05; done\" || " +
            asRoot_ + "kill -9 $p");
    }
    // What the scheduler made as root must go before the directory can.
    if (!asRoot_.empty()) Shell(asRoot_ + "rm -rf -- '" + dir_.string() + "'/*");
    InTempDir::TearDown();
  }

  std::string asRoot_;
  bool started_ = false;
  std::vector<std::unique_ptr<ScopedEnv>> env_;
};

TEST_F(Spooler, ListingReachesTheQueueByteForByte) {
  Program program;
  program.bookFileName = "TEST.ORK";
  program.book.Open(program.bookFileName);
  AddressRecord full;
  for (const FieldInfo& info : kFields) full.Store(info.field, info.name);
  AddressRecord unfilled;  // zero bytes in every field it never got
  unfilled.Store(Field::firstName, "Ann");
  program.book.Write(1, full);
  program.book.Write(2, unfilled);
  program.totalRecords = 2;

  HeadlessPlatform memory;
  PrintListing(program, memory, "");
  SpoolingPlatform spooling;
  PrintListing(program, spooling, "");

  const std::size_t expected = memory.printed.size();
  ASSERT_TRUE(Shell("timeout 10 sh -c 'until [ \"$(wc -c < out/printed 2>/dev/null)\" -ge " +
                    std::to_string(expected) + " ]; do sleep 0.05; done'"))
      << ReadFile("error_log");
  const std::string printed = ReadFile("out/printed");
  EXPECT_EQ(printed, memory.printed);
  EXPECT_NE(printed.find("firstName m lastName address city, sta. zipCo-de  \r\n"),
            std::string::npos);
  EXPECT_NE(printed.find("Ann "s + '\0'), std::string::npos);
  program.book.Close();
}

}  // namespace
}  // namespace orbeck
