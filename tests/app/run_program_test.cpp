/*
 * Runs the program from configuration to exit against a scripted headless keyboard and screen, in
 * a directory that starts empty. Tests put files in place, queue keys where needed, then check the
 * return value or exception, the screen text and the files left behind. ScriptExhausted, thrown
 * when the program wants a key and none is left, is the stopping point for looking at a screen in
 * mid-run.
 */
#include "app/run_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/configuration.h"
#include "core/program.h"
#include "platform/headless/headless_platform.h"
#include "platform/key_codes.h"
#include "support/book_builder.h"
#include "support/temp_dir.h"

namespace orbeck {
namespace {

namespace fs = std::filesystem;
using test::BookBytes;
using test::NamedRecord;

constexpr const char* kOtherBook = "305\r\nCOM1:\r\nOTHER\r\nYES\r\n";

class StartUp : public test::InTempDir {
 protected:
  HeadlessPlatform platform;
};

TEST_F(StartUp, MissingConfigurationShowsTheFatalErrorAndOpensNothing) {
  EXPECT_THROW(RunProgram(platform, {"friends"}), ConfigurationMissing);
  EXPECT_EQ(platform.console().buffer().Text(10, 10, 46),
            "ERROR: Unable to locate config file ORBECK.CFG");
  // Zero keys read shows that the error ends the run without waiting for a key.
  EXPECT_EQ(platform.keysRead, 0);
  EXPECT_TRUE(fs::is_empty("."));
}

TEST_F(StartUp, TitlePanelComesBeforeTheBookIsOpened) {
  WriteFile("ORBECK.CFG", kOtherBook);
  // No key is queued, so the run stops at the title panel's wait, before any book file exists.
  EXPECT_THROW(RunProgram(platform, {}), ScriptExhausted);
  EXPECT_EQ(platform.console().buffer().Text(23, 26, 25), "Press any key to continue");
  EXPECT_FALSE(fs::exists("OTHER.ORK"));
}

TEST_F(StartUp, CommandLineBookIsOpenedAndItsFirstRecordShown) {
  WriteFile("ORBECK.CFG", kOtherBook);
  WriteFile("FRIENDS.ORK", BookBytes({NamedRecord("Ann"), NamedRecord("Bob")}));
  platform.AddKeys(" ");
  EXPECT_THROW(RunProgram(platform, {"friends"}), ScriptExhausted);

  const VideoBuffer& screen = platform.console().buffer();
  EXPECT_EQ(screen.Text(1, 44, 21), " ORBECK  VERSION 6.1 ");
  EXPECT_EQ(screen.Text(2, 2, 27), "A - Add a new record       ");
  EXPECT_EQ(screen.Text(18, 2, 27), "Q - Quit to DOS            ");
  // Two records make the numbers differ, 1 for the record shown and 2 for the total, so mixing
  // them up would fail here.
  EXPECT_EQ(screen.Text(20, 48, 4), " 1  ");
  EXPECT_EQ(screen.Text(21, 48, 4), " 2  ");
  EXPECT_EQ(screen.Text(22, 58, 19), "Book: [FRIENDS.ORK]");
  EXPECT_EQ(screen.Text(4, 43, 3), "Ann");
  EXPECT_FALSE(fs::exists("OTHER.ORK"));
}

TEST_F(StartUp, ConfiguredEmptyBookIsCreatedAndQuitReturnsZero) {
  WriteFile("ORBECK.CFG", kOtherBook);
  // The first blank passes the title panel, q leaves the menu, and the last blank must be read
  // before the run returns.
  platform.AddKeys(" q ");
  EXPECT_EQ(RunProgram(platform, {}), 0);
  EXPECT_EQ(platform.keysLeft(), 0u);
  ASSERT_TRUE(fs::exists("OTHER.ORK"));
  EXPECT_EQ(fs::file_size("OTHER.ORK"), 0u);
  EXPECT_EQ(platform.console().buffer().Text(23, 26, 25), "Press any key to continue");
}

TEST_F(StartUp, BookOpenInAnotherOrbeckIsLeftAlone) {
  WriteFile("ORBECK.CFG", kOtherBook);
  const std::string bytes = BookBytes({NamedRecord("Held")});
  WriteFile("OTHER.ORK", bytes);
  BookFile held;
  // The lock lasts as long as this BookFile is open, so held has to outlive the refused run.
  held.Open("OTHER.ORK");
  platform.AddKeys(" ");
  EXPECT_THROW(RunProgram(platform, {}), BookUnavailable);
  EXPECT_EQ(ReadFile("OTHER.ORK"), bytes);
}

}  // namespace
}  // namespace orbeck
