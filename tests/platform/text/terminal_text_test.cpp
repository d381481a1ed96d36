#include "platform/text/terminal_text.h"

#include <gtest/gtest.h>

namespace orbeck {
namespace {

TEST(TerminalText, ControlsShowAsTheScreenShowsThemAndOtherTextPasses) {
  struct Row {
    const char* codeset;
    std::string_view text;
    std::string_view shown;
  };
  using namespace std::string_view_literals;
  const Row rows[] = {
      // A window title and a screen clear: ESC as ←, BEL as •, as code page 437 draws them.
      {"UTF-8", "a\x1b]0;x\x07z", "a\u2190]0;x\u2022z"},
      {"UTF-8", "\x1b[2J", "\u2190[2J"},
      {"UTF-8", "\t\n\r\x7f", "\u25CB\u25D9\u266A\u2302"},
      {"UTF-8", "\0"sv, " "},
      {"UTF-8", "caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},  // é and € pass
      {"UTF-8", "\xc2\x9b" "2J \xc2\x90", "?2J ?"},                       // C1: CSI, DCS
      {"UTF-8", "\x9b" "2J \xe2\x82", "?2J ??"},                          // not UTF-8
      {"UTF-8", "\xc2\xa0\xc2\xbf", "\xc2\xa0\xc2\xbf"},                  // past the C1 range
      // Another codeset: the screen's stand-ins, its own letters, C1 bytes as ?.
      {"ISO-8859-1", "a\x1b]0;x\x07z", "a<]0;xoz"},
      {"ISO-8859-1", "\x9b" "2J \x85 \xe9", "?2J ? \xe9"},
      {"ANSI_X3.4-1968", "\x1b[2J\x18\x19", "<[2J^v"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(TerminalText(row.codeset).Shown(row.text), row.shown)
        << row.codeset << " " << testing::PrintToString(std::string(row.text));
  }
}

}  // namespace
}  // namespace orbeck
