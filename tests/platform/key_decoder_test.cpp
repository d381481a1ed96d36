#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orbeck {
namespace {

// The keys decoded from bytes that arrived together, followed by a quiet moment.
std::string Decode(std::string_view bytes, unsigned char erase = 127) {
  KeyDecoder decoder(erase);
  decoder.Add(bytes);
  decoder.Idle(KeyDecoder::kEscDelayMs);
  std::string names;
  while (decoder.HasKey()) {
    if (!names.empty()) names += ", ";
    names += KeyName(decoder.TakeKey());
  }
  return names;
}

struct Case {
  const char* bytes;
  const char* keys;
};

void ExpectKeys(const std::vector<Case>& cases, unsigned char erase = 127) {
  for (const Case& c : cases) {
    std::string shown;
    for (unsigned char b : std::string_view(c.bytes)) {
      if (b == 0x1b) {
        shown += "ESC ";
      } else if (b < 32 || b >= 127) {
        shown += "byte " + std::to_string(b) + " ";
      } else {
        shown += std::string(1, static_cast<char>(b)) + " ";
      }
    }
    EXPECT_EQ(Decode(c.bytes, erase), c.keys) << "input: " << shown;
  }
}

TEST(KeyDecoder, ModifiedKeysOfXtermFamilies) {
  ExpectKeys({
      {"\x1b[A", "-72 (Up)"},
      {"\x1b[B\x1b[C\x1b[D", "-80 (Down), -77 (Right), -75 (Left)"},
      {"\x1b[H\x1b[F", "-71 (Home), -79 (End)"},
      {"\x1b[1;5H", "-119 (Ctrl+Home)"},
      {"\x1b[1;5F", "-117 (Ctrl+End)"},
      {"\x1b[1;5D\x1b[1;5C", "-115 (Ctrl+Left), -116 (Ctrl+Right)"},
      {"\x1b[1;3A", "-152 (Alt+Up)"},
      {"\x1b[1;2A", "-72 (Up)"},  // Shift leaves the grey arrows as they are
      {"\x1b[1;7B", "-160 (Alt+Down)"},  // Ctrl+Alt: the PC looks at Alt first
      {"\x1b[2~\x1b[3~", "-82 (Ins), -83 (Del)"},
      {"\x1b[5~\x1b[6~", "-73 (PgUp), -81 (PgDn)"},
      {"\x1b[3;5~", "-147 (Ctrl+Del)"},
      {"\x1b[5;5~", "-132 (Ctrl+PgUp)"},
      {"\x1b[Z", "-15 (Shift+Tab)"},
      {"\x1bOP\x1bOS", "-59 (F1), -62 (F4)"},
      {"\x1b[15~\x1b[21~", "-63 (F5), -68 (F10)"},
      {"\x1b[1;2P", "-84 (Shift+F1)"},
      {"\x1b[1;5P", "-94 (Ctrl+F1)"},
      {"\x1b[1;3P", "-104 (Alt+F1)"},
      {"\x1b[15;2~", "-88 (Shift+F5)"},
      {"\x1b[24;5~", "-138 (Ctrl+F12)"},
      {"\x1bO5A", "-141 (Ctrl+Up)"},  // old xterm: modifier as the only SS3 parameter
  });
}

TEST(KeyDecoder, AliasesOfOtherTerminals) {
  ExpectKeys({
      // application cursor mode
      {"\x1bOA\x1bOD", "-72 (Up), -75 (Left)"},
      {"\x1bOH\x1bOF", "-71 (Home), -79 (End)"},
      // tmux, screen and the Linux console
      {"\x1b[1~\x1b[4~", "-71 (Home), -79 (End)"},
      {"\x1b[[A\x1b[[E", "-59 (F1), -63 (F5)"},
      // rxvt
      {"\x1b[7~\x1b[8~", "-71 (Home), -79 (End)"},
      {"\x1b[7^", "-119 (Ctrl+Home)"},
      {"\x1b[3$", "-83 (Del)"},
      {"\x1bOd\x1bOc", "-115 (Ctrl+Left), -116 (Ctrl+Right)"},
      {"\x1b[a", "-72 (Up)"},
      {"\x1b[11~", "-59 (F1)"},
      {"\x1b\x1b[A", "-152 (Alt+Up)"},
  });
}

TEST(KeyDecoder, EscAndAlt) {
  ExpectKeys({
      {"\x1b", "27 (Esc)"},
      {"\x1b" "a", "-30 (Alt+a)"},
      {"\x1bQ", "-16 (Alt+q)"},
      {"\x1b" "1\x1b!", "-120 (Alt+1), -120 (Alt+1)"},
      {"\x1b\x7f", "-14 (Alt+Backspace)"},
      {"\x1b\r", "-28 (Alt+Enter)"},
      {"\x1b\x1b", "27 (Esc), 27 (Esc)"},
      {"\x1b[", "-26 (Alt+[)"},
      {"\x1bO", "-24 (Alt+o)"},
      {"\x1b \x1b\x03", "32 (' '), 3 (Ctrl+C)"},  // no Alt code: the key alone
  });
}

TEST(KeyDecoder, ControlKeysAndErase) {
  ExpectKeys({
      {"\x7f\x08", "8 (Backspace), 127 (Ctrl+Backspace)"},
      {"\r\n\t", "13 (Enter), 10 (Ctrl+Enter), 9 (Tab)"},
      {"\x03\x1a", "3 (Ctrl+C), 26 (Ctrl+Z)"},
  });
  ExpectKeys({{"\x08\x7f", "8 (Backspace), 127 (Ctrl+Backspace)"}}, 8);
  EXPECT_EQ(Decode(std::string_view("\0", 1)), "-3 (Ctrl+@)");
}

TEST(KeyDecoder, Utf8CharactersBecomeCodePage437Bytes) {
  ExpectKeys({
      {"\xc3\xa9", "130 (byte 130)"},            // é
      {"\xc3\x87" "a", "128 (byte 128), 97 ('a')"},  // Ç
      {"\xe2\x95\x94", "201 (byte 201)"},         // ╔
      {"\xe2\x82\xac", "0 (rejected)"},           // € has no code page 437 byte
      {"\xe2\x98\xba", "0 (rejected)"},           // ☺ would be Ctrl+A
      {"\xff" "a", "0 (rejected), 97 ('a')"},
      {"\xc3" "a", "0 (rejected), 97 ('a')"},
      {"\xe2\x95", "0 (rejected)"},               // cut short
  });
}

TEST(KeyDecoder, UnknownAndBrokenSequencesAreDropped) {
  ExpectKeys({
      {"\x1b[I\x1b[O" "x", "120 ('x')"},  // focus reports
      {"\x1b[99~" "y", "121 ('y')"},
      {"\x1b[1;5\r", "13 (Enter)"},
  });
}

TEST(KeyDecoder, TerminalRepliesNeverBecomeKeys) {
  // Each reply arrives between two keys; only the keys come out.
  const char* replies[] = {
      "\x1b[?64;1;2;6;9;15;18;21;22c",  // primary device attributes
      "\x1b[?1;2c",
      "\x1b[>41;371;0c",                // secondary device attributes
      "\x1b[24;80R",                    // cursor position
      "\x1b[1;1R",
      "\x1b[1;40R",
      "\x1b[?25;80R",                   // extended cursor position
      "\x1b[?1049;1$y",                 // private mode report
      "\x1b[4;2$y",                     // mode report
      "\x1b[0n",                        // device status
      "\x1b]11;rgb:0000/0000/0000\x07",  // OSC ended by BEL
      "\x1b]10;rgb:ffff/ffff/ffff\x1b\\",  // OSC ended by ST
      "\x1bP1$r0m\x1b\\",              // DCS: a setting's report
      "\x1bP>|xterm(380)\x1b\\",        // DCS: the terminal's name and version
      "\x1b[<0;10;5M",                  // mouse report
  };
  for (const char* reply : replies) {
    EXPECT_EQ(Decode(std::string("a") + reply + "\x1b[C" + "b"),
              "97 ('a'), -77 (Right), 98 ('b')")
        << "reply: " << std::string(reply + 1);
    // The same when every byte comes in a read of its own.
    KeyDecoder byByte;
    std::vector<int> keys;
    for (char c : std::string("a") + reply + "\x1b[C" + "b") {
      byByte.Add(std::string_view(&c, 1));
      while (byByte.HasKey()) keys.push_back(byByte.TakeKey());
    }
    EXPECT_EQ(keys, (std::vector<int>{'a', -77, 'b'})) << "reply by bytes: " << std::string(reply + 1);
  }
  // A reply cut into pieces by the reads waits for its end.
  KeyDecoder decoder;
  decoder.Add("\x1b]11;rgb:00");
  decoder.Add("00/0000/0000\x1b");
  EXPECT_FALSE(decoder.HasKey());
  decoder.Add("\\q");
  ASSERT_TRUE(decoder.HasKey());
  EXPECT_EQ(decoder.TakeKey(), 'q');
  EXPECT_FALSE(decoder.HasKey());
  // Alt+] and Alt+P typed alone stay keys, and the modified F3 is not a position report.
  ExpectKeys({
      {"\x1b]", "-27 (Alt+])"},
      {"\x1bP", "-25 (Alt+p)"},
      {"\x1b]x", "-27 (Alt+]), 120 ('x')"},
      {"\x1b[1;5R", "-96 (Ctrl+F3)"},
  });
}

TEST(KeyDecoder, ApplicationKeypad) {
  ExpectKeys({
      {"\x1bOM", "13 (Enter)"},
      {"\x1bOk\x1bOm\x1bOj\x1bOo", "43 ('+'), 45 ('-'), 42 ('*'), 47 ('/')"},
      {"\x1bOp\x1bOq\x1bOy\x1bOn", "48 ('0'), 49 ('1'), 57 ('9'), 46 ('.')"},
      {"\x1bOP", "-59 (F1)"},  // PF1
  });
}

TEST(KeyDecoder, EscDelayIsTheDecodersOwn) {
  KeyDecoder decoder(127, 300);
  EXPECT_EQ(decoder.escDelayMs(), 300);
  decoder.Add("\x1b");
  decoder.Idle(299);
  EXPECT_FALSE(decoder.HasKey());
  decoder.Add("[A");  // an arrow whose bytes came 299 ms apart is still the arrow
  ASSERT_TRUE(decoder.HasKey());
  EXPECT_EQ(decoder.TakeKey(), -72);
  decoder.Add("\x1b");
  decoder.Idle(300);
  ASSERT_TRUE(decoder.HasKey());
  EXPECT_EQ(decoder.TakeKey(), 27);
}

TEST(KeyDecoder, WaitsForTheRestOfASequenceUntilTheInputIsQuiet) {
  KeyDecoder decoder;
  decoder.Add("\x1b");
  decoder.Idle(KeyDecoder::kEscDelayMs - 1);
  EXPECT_FALSE(decoder.HasKey());
  EXPECT_TRUE(decoder.HasPartial());
  decoder.Add("[");
  decoder.Add("1;5");
  EXPECT_FALSE(decoder.HasKey());
  decoder.Add("C" "b");
  ASSERT_TRUE(decoder.HasKey());
  EXPECT_EQ(KeyName(decoder.TakeKey()), "-116 (Ctrl+Right)");
  ASSERT_TRUE(decoder.HasKey());
  EXPECT_EQ(decoder.TakeKey(), 'b');
  EXPECT_FALSE(decoder.HasPartial());

  decoder.Add("\xc3");
  EXPECT_FALSE(decoder.HasKey());
  decoder.Add("\xa9");
  ASSERT_TRUE(decoder.HasKey());
  EXPECT_EQ(decoder.TakeKey(), 130);
}

}  // namespace
}  // namespace orbeck
