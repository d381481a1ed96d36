#include "platform/keys/key_decoder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/key_codes.h"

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
      "\x1b]l ORBECK - FRIENDS\x1b\\",    // window title report
      "\x1b]LORBECK\x1b\\",               // icon label report
      "\x1b]lKing's Road\x07",           // a title report ended by BEL
      "\x1b]\x1b\\",                      // an empty string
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

// Decodes bytes arriving in one read, then again one byte per read, with the keys given.
std::vector<int> DecodeWith(const std::vector<TerminalKey>& keys, std::string_view bytes,
                            unsigned char erase, bool byteByByte) {
  KeyDecoder decoder(erase, KeyDecoder::kEscDelayMs, keys);
  std::vector<int> codes;
  if (byteByByte) {
    for (char c : bytes) decoder.Add(std::string_view(&c, 1));
  } else {
    decoder.Add(bytes);
  }
  decoder.Idle(KeyDecoder::kEscDelayMs);
  while (decoder.HasKey()) codes.push_back(decoder.TakeKey());
  return codes;
}

TEST(KeyDecoder, TheTerminalsOwnKeysComeBeforeTheBuiltInTable) {
  const std::vector<TerminalKey> keys = {
      {"\x1b[L", key::kIns},     // ansi's Insert, unknown to the table
      {"\x1b[P", key::F(4)},     // cons25's F4, the table's F1
      {"\x1bu", key::F(1)},      // a key that begins another
      {"\x1bu\r", key::F(2)},
      {"\x1b[L", key::kDel},     // the same bytes again: the first stays
      {"\x08", key::kLeft},      // a single control character keeps its PC meaning
      {"\x01@\r", key::F(1)},    // and so does a string that does not begin with Esc
  };
  struct TerminalCase {
    const char* bytes;
    std::vector<int> codes;
  };
  const std::vector<TerminalCase> cases = {
      {"a\x1b[Lb", {'a', key::kIns, 'b'}},
      {"\x1b[P\x1b[Q", {key::F(4), key::F(2)}},
      {"\x1bu\x1bu\r\x1bux", {key::F(1), key::F(2), key::F(1), 'x'}},
      {"\x08\x01@\r", {key::kBackspace, 1, '@', key::kEnter}},
      {"\x1b[A\x1b" "a", {key::kUp, -30}},
  };
  for (const TerminalCase& c : cases) {
    for (bool byteByByte : {false, true}) {
      EXPECT_EQ(DecodeWith(keys, c.bytes, 8, byteByByte), c.codes)
          << "input " << testing::PrintToString(std::string(c.bytes)) << " one byte a read: "
          << byteByByte;
    }
  }
}

// A terminfo string value as infocmp prints it, back to its bytes.
std::string Unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '^' && i + 1 < text.size()) {
      char next = text[++i];
      out += next == '?' ? '\x7f' : static_cast<char>(next & 0x1f);
    } else if (c == '\\' && i + 1 < text.size()) {
      char next = text[++i];
      if (next >= '0' && next <= '7') {
        int value = 0;
        std::size_t digits = 0;
        for (; digits < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7'; ++digits) {
          value = value * 8 + (text[i++] - '0');
        }
        --i;
        out += static_cast<char>(value == 0 ? 0x80 : value);  // \0 is terminfo's NUL
      } else {
        static const std::map<char, char> kNamed = {{'E', '\x1b'}, {'e', '\x1b'}, {'n', '\n'},
                                                    {'l', '\n'},   {'r', '\r'},   {'t', '\t'},
                                                    {'b', '\b'},   {'f', '\f'},   {'s', ' '}};
        auto named = kNamed.find(next);
        out += named != kNamed.end() ? named->second : next;
      }
    } else {
      out += c;
    }
  }
  return out;
}

// Every entry of the system's terminfo database (ncurses-base, ncurses-term), read with
// infocmp: each key the entry names, in a string that begins with Esc, is decoded as that key,
// whatever the built-in table makes of the same bytes, whole and one byte per read.
TEST(KeyDecoder, EveryTerminfoEntrysKeysAreThoseKeys) {
  const std::vector<std::pair<std::string, int>> kCapabilities = {
      {"kich1", key::kIns},  {"kdch1", key::kDel}, {"khome", key::kHome},
      {"kend", key::kEnd},   {"kpp", key::kPgUp},  {"knp", key::kPgDn},
      {"kcuu1", key::kUp},   {"kcud1", key::kDown}, {"kcub1", key::kLeft},
      {"kcuf1", key::kRight}, {"kf1", key::F(1)},   {"kf2", key::F(2)},
      {"kf3", key::F(3)},    {"kf4", key::F(4)},   {"kf5", key::F(5)},
      {"kf6", key::F(6)},    {"kf7", key::F(7)},   {"kf8", key::F(8)},
      {"kf9", key::F(9)},    {"kf10", key::F(10)},
  };
  namespace fs = std::filesystem;
  if (!fs::exists("/usr/share/terminfo/c/cons25") && !fs::exists("/usr/share/terminfo/63/cons25")) {
    GTEST_SKIP() << "the terminfo entries of ncurses-term are not installed";
  }
  if (std::system("infocmp -V >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "infocmp (ncurses-bin) is not installed";
  }
  // An entry's other names are links to its file.
  std::set<std::string> names;
  for (const char* directory : {"/lib/terminfo", "/usr/share/terminfo"}) {
    if (!fs::is_directory(directory)) continue;
    for (const fs::directory_entry& file : fs::recursive_directory_iterator(directory)) {
      if (file.is_regular_file() && !file.is_symlink()) {
        names.insert(file.path().filename().string());
      }
    }
  }
  // infocmp writes each entry to a file of its own, eight at a time.
  const fs::path scratch = fs::temp_directory_path() / ("orbeck-terminfo-" + std::to_string(getpid()));
  fs::create_directories(scratch);
  {
    std::FILE* list = std::fopen((scratch / "names").c_str(), "w");
    ASSERT_NE(list, nullptr);
    for (const std::string& name : names) std::fprintf(list, "%s\n", name.c_str());
    std::fclose(list);
  }
  const std::string command = "cd '" + scratch.string() +
                              "' && xargs -P 8 -n 64 sh -c 'for t; do infocmp -1 -q \"$t\" "
                              "> \"entry.$t\" 2>/dev/null; done' _ < names";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::map<std::string, std::map<std::string, std::string>> entries;
  for (const std::string& name : names) {
    std::FILE* file = std::fopen((scratch / ("entry." + name)).c_str(), "r");
    ASSERT_NE(file, nullptr) << name;
    std::map<std::string, std::string>& entry = entries[name];
    char line[8192];
    while (std::fgets(line, sizeof line, file) != nullptr) {
      std::string_view text(line);
      if (text.ends_with('\n')) text.remove_suffix(1);
      const std::size_t equals = text.find('=');
      if (!text.starts_with('\t') || !text.ends_with(',') || equals == std::string_view::npos) {
        continue;
      }
      entry[std::string(text.substr(1, equals - 1))] =
          Unescape(text.substr(equals + 1, text.size() - equals - 2));
    }
    std::fclose(file);
  }
  fs::remove_all(scratch);

  int checked = 0;
  for (const auto& [name, capabilities] : entries) {
    std::vector<TerminalKey> keys;
    for (const auto& [capability, code] : kCapabilities) {
      auto found = capabilities.find(capability);
      if (found != capabilities.end()) keys.push_back({found->second, code});
    }
    auto kbs = capabilities.find("kbs");
    const unsigned char erase = kbs != capabilities.end() && kbs->second == "\b" ? 8 : 127;
    std::set<std::string> seen;
    for (const TerminalKey& key : keys) {
      if (key.bytes.size() < 2 || key.bytes[0] != '\x1b') continue;
      // Where two keys send the same bytes, the first in the table is the one.
      if (!seen.insert(key.bytes).second) continue;
      for (bool byteByByte : {false, true}) {
        EXPECT_EQ(DecodeWith(keys, "a" + key.bytes + "b", erase, byteByByte),
                  (std::vector<int>{'a', key.code, 'b'}))
            << "TERM=" << name << ": " << testing::PrintToString(key.bytes) << " as "
            << KeyName(key.code) << ", one byte a read: " << byteByByte;
      }
      ++checked;
    }
  }
  EXPECT_GT(checked, 10000) << "key strings in " << entries.size() << " entries";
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
