#include "platform/keys/key_decoder.h"

#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/text/cp437.h"
#include "platform/key_codes.h"

namespace orbeck {
namespace {

constexpr char kEsc = '\x1b';

// The keys that terminals send as escape sequences.
enum class BaseKey {
  kUp, kDown, kLeft, kRight, kHome, kEnd, kPgUp, kPgDn, kIns, kDel,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12, kTab,
};

enum Modifier { kPlain = 0, kShift = 1, kCtrl = 2, kAlt = 3 };

struct KeyCodes {
  BaseKey key;
  const char* name;
  std::array<int, 4> codes;  // indexed by Modifier
};

// The codes a PC keyboard gives for each key alone and with Shift, Ctrl or Alt. Shift leaves
// the grey cursor keys as they are; Ctrl/Alt with them are the enhanced keyboard's codes.
constexpr std::array<KeyCodes, 23> kKeyTable = {{
    {BaseKey::kUp, "Up", {key::kUp, key::kUp, key::kCtrlUp, key::kAltUp}},
    {BaseKey::kDown, "Down", {key::kDown, key::kDown, key::kCtrlDown, key::kAltDown}},
    {BaseKey::kLeft, "Left", {key::kLeft, key::kLeft, key::kCtrlLeft, key::kAltLeft}},
    {BaseKey::kRight, "Right", {key::kRight, key::kRight, key::kCtrlRight, key::kAltRight}},
    {BaseKey::kHome, "Home", {key::kHome, key::kHome, key::kCtrlHome, key::kAltHome}},
    {BaseKey::kEnd, "End", {key::kEnd, key::kEnd, key::kCtrlEnd, key::kAltEnd}},
    {BaseKey::kPgUp, "PgUp", {key::kPgUp, key::kPgUp, key::kCtrlPgUp, key::kAltPgUp}},
    {BaseKey::kPgDn, "PgDn", {key::kPgDn, key::kPgDn, key::kCtrlPgDn, key::kAltPgDn}},
    {BaseKey::kIns, "Ins", {key::kIns, key::kIns, key::kCtrlIns, key::kAltIns}},
    {BaseKey::kDel, "Del", {key::kDel, key::kDel, key::kCtrlDel, key::kAltDel}},
    {BaseKey::kF1, "F1", {key::F(1), key::ShiftF(1), key::CtrlF(1), key::AltF(1)}},
    {BaseKey::kF2, "F2", {key::F(2), key::ShiftF(2), key::CtrlF(2), key::AltF(2)}},
    {BaseKey::kF3, "F3", {key::F(3), key::ShiftF(3), key::CtrlF(3), key::AltF(3)}},
    {BaseKey::kF4, "F4", {key::F(4), key::ShiftF(4), key::CtrlF(4), key::AltF(4)}},
    {BaseKey::kF5, "F5", {key::F(5), key::ShiftF(5), key::CtrlF(5), key::AltF(5)}},
    {BaseKey::kF6, "F6", {key::F(6), key::ShiftF(6), key::CtrlF(6), key::AltF(6)}},
    {BaseKey::kF7, "F7", {key::F(7), key::ShiftF(7), key::CtrlF(7), key::AltF(7)}},
    {BaseKey::kF8, "F8", {key::F(8), key::ShiftF(8), key::CtrlF(8), key::AltF(8)}},
    {BaseKey::kF9, "F9", {key::F(9), key::ShiftF(9), key::CtrlF(9), key::AltF(9)}},
    {BaseKey::kF10, "F10", {key::F(10), key::ShiftF(10), key::CtrlF(10), key::AltF(10)}},
    {BaseKey::kF11, "F11", {key::kF11, key::kShiftF11, key::kCtrlF11, key::kAltF11}},
    {BaseKey::kF12, "F12", {key::kF12, key::kShiftF12, key::kCtrlF12, key::kAltF12}},
    {BaseKey::kTab, "Tab", {key::kTab, key::kShiftTab, key::kCtrlTab, key::kAltTab}},
}};

int CodeOf(BaseKey key, Modifier modifier) {
  return kKeyTable[static_cast<std::size_t>(key)].codes[modifier];
}

// Alt with an ordinary key gives that key's scan code. Shifted symbols are the same key as
// their unshifted one (on the PC's US layout Alt+! is Alt+1).
struct AltKey {
  const char* chars;
  int code;
};
constexpr std::array<AltKey, 47> kAltTable = {{
    {"qQ", -16}, {"wW", -17}, {"eE", -18}, {"rR", -19}, {"tT", -20}, {"yY", -21},
    {"uU", -22}, {"iI", -23}, {"oO", -24}, {"pP", -25}, {"[{", -26}, {"]}", -27},
    {"aA", -30}, {"sS", -31}, {"dD", -32}, {"fF", -33}, {"gG", -34}, {"hH", -35},
    {"jJ", -36}, {"kK", -37}, {"lL", -38}, {";:", -39}, {"'\"", -40}, {"`~", -41},
    {"\\|", -43}, {"zZ", -44}, {"xX", -45}, {"cC", -46}, {"vV", -47}, {"bB", -48},
    {"nN", -49}, {"mM", -50}, {",<", -51}, {".>", -52}, {"/?", -53}, {"1!", -120},
    {"2@", -121}, {"3#", -122}, {"4$", -123}, {"5%", -124}, {"6^", -125}, {"7&", -126},
    {"8*", -127}, {"9(", -128}, {"0)", -129}, {"-_", -130}, {"=+", -131},
}};

// Each terminal family's names for the keys, reduced to one base key. Sequences are
// "ESC [ parameters final" (CSI) or "ESC O final" (SS3); modifiers come separately.
struct Alias {
  char introducer;  // '[' or 'O'
  char final;
  BaseKey key;
  Modifier modifier;
};
constexpr Alias kAliases[] = {
    // xterm and most others, normal cursor mode; with "1;m" parameters when modified.
    {'[', 'A', BaseKey::kUp, kPlain}, {'[', 'B', BaseKey::kDown, kPlain},
    {'[', 'C', BaseKey::kRight, kPlain}, {'[', 'D', BaseKey::kLeft, kPlain},
    {'[', 'H', BaseKey::kHome, kPlain}, {'[', 'F', BaseKey::kEnd, kPlain},
    {'[', 'Z', BaseKey::kTab, kShift},
    // xterm's modified F1-F4: ESC [ 1 ; m P.
    {'[', 'P', BaseKey::kF1, kPlain}, {'[', 'Q', BaseKey::kF2, kPlain},
    {'[', 'R', BaseKey::kF3, kPlain}, {'[', 'S', BaseKey::kF4, kPlain},
    // Application cursor mode, and F1-F4 of xterm, tmux and screen.
    {'O', 'A', BaseKey::kUp, kPlain}, {'O', 'B', BaseKey::kDown, kPlain},
    {'O', 'C', BaseKey::kRight, kPlain}, {'O', 'D', BaseKey::kLeft, kPlain},
    {'O', 'H', BaseKey::kHome, kPlain}, {'O', 'F', BaseKey::kEnd, kPlain},
    {'O', 'P', BaseKey::kF1, kPlain}, {'O', 'Q', BaseKey::kF2, kPlain},
    {'O', 'R', BaseKey::kF3, kPlain}, {'O', 'S', BaseKey::kF4, kPlain},
    // rxvt: Shift+arrows as ESC [ a-d, Ctrl+arrows as ESC O a-d.
    {'[', 'a', BaseKey::kUp, kShift}, {'[', 'b', BaseKey::kDown, kShift},
    {'[', 'c', BaseKey::kRight, kShift}, {'[', 'd', BaseKey::kLeft, kShift},
    {'O', 'a', BaseKey::kUp, kCtrl}, {'O', 'b', BaseKey::kDown, kCtrl},
    {'O', 'c', BaseKey::kRight, kCtrl}, {'O', 'd', BaseKey::kLeft, kCtrl},
};

// The keypad in application mode (ESC O final), which terminals left in keypad mode and nested
// multiplexers send: its keys are the characters they show; PF1-PF4 are F1-F4 above.
struct KeypadKey {
  char final;
  int code;
};
constexpr KeypadKey kKeypad[] = {
    {'M', key::kEnter}, {'j', '*'}, {'k', '+'}, {'l', ','}, {'m', '-'}, {'n', '.'},
    {'o', '/'},         {'X', '='}, {'p', '0'}, {'q', '1'}, {'r', '2'}, {'s', '3'},
    {'t', '4'},         {'u', '5'}, {'v', '6'}, {'w', '7'}, {'x', '8'}, {'y', '9'},
};

// The "ESC [ n ~" keys. 1 and 4 are Home and End on tmux, screen and the Linux console, 7 and
// 8 on rxvt; 11-15 are F1-F5 of rxvt and old xterm.
std::optional<BaseKey> TildeKey(int number) {
  switch (number) {
    case 1: case 7: return BaseKey::kHome;
    case 2: return BaseKey::kIns;
    case 3: return BaseKey::kDel;
    case 4: case 8: return BaseKey::kEnd;
    case 5: return BaseKey::kPgUp;
    case 6: return BaseKey::kPgDn;
    case 11: case 12: case 13: case 14: case 15:
      return static_cast<BaseKey>(static_cast<int>(BaseKey::kF1) + number - 11);
    case 17: case 18: case 19: case 20: case 21:
      return static_cast<BaseKey>(static_cast<int>(BaseKey::kF6) + number - 17);
    case 23: return BaseKey::kF11;
    case 24: return BaseKey::kF12;
    default: return std::nullopt;
  }
}

// xterm's modifier parameter is 1 + (Shift 1 | Alt 2 | Ctrl 4 | Meta 8). The PC BIOS looks at
// Alt first, then Ctrl, then Shift; Meta counts as Alt.
Modifier FromXtermModifier(int parameter) {
  int bits = parameter - 1;
  if (bits <= 0) return kPlain;
  if (bits & (2 | 8)) return kAlt;
  if (bits & 4) return kCtrl;
  return kShift;
}

Modifier Strongest(Modifier a, Modifier b) { return a > b ? a : b; }

bool IsCsiParameter(char c) { return c >= 0x30 && c <= 0x3f; }
// '<', '=', '>' and '?' among the parameters mark a private sequence: the terminal's replies
// (device attributes ESC [ ? ... c and ESC [ > ... c, mode reports ESC [ ? ... $ y, mouse
// reports) carry them, and no key sequence does.
bool IsCsiPrivateMarker(char c) { return c >= 0x3c && c <= 0x3f; }
bool IsCsiIntermediate(char c) { return c >= 0x20 && c <= 0x2f && c != '$'; }
// rxvt ends modified keys with '$' (Shift), '^' (Ctrl) or '@' (Ctrl+Shift) in place of '~'.
bool IsCsiFinal(char c) { return (c >= 0x40 && c <= 0x7e) || c == '$'; }

struct Sequence {
  char introducer;
  std::vector<int> numbers;
  char final;
};

// A cursor position report, ESC [ row ; col R. xterm's modified F3 has the same form with row 1
// and a modifier of 2 to 16 as the column; that one is taken as the key.
bool IsPositionReport(const Sequence& seq) {
  if (seq.introducer != '[' || seq.final != 'R' || seq.numbers.size() != 2) return false;
  return seq.numbers[0] != 1 || seq.numbers[1] < 2 || seq.numbers[1] > 16;
}

// What the bytes after ESC [ or ESC O turned out to be.
enum class Scanned {
  kIncomplete,  // the final byte has not arrived
  kKey,         // a sequence that may be a key: look it up
  kReply,       // a reply of the terminal: dropped
  kBroken,      // cut off by a control or non-ASCII byte: what came before is dropped
};

struct ScannedSequence {
  Scanned what;
  std::size_t length;  // the bytes it takes from the front, ESC included (not for kIncomplete)
  Sequence sequence;
};

// Reads the parameters, intermediates and final byte of the CSI or SS3 sequence in bytes
// whose parameters begin at `from`.
ScannedSequence ScanSequence(std::string_view bytes, std::size_t from, char introducer) {
  ScannedSequence scanned{Scanned::kIncomplete, 0, {introducer, {}, 0}};
  Sequence& seq = scanned.sequence;
  bool inNumber = false;
  bool reply = false;
  for (std::size_t i = from; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (IsCsiPrivateMarker(c)) {
      reply = true;
    } else if (IsCsiParameter(c)) {
      if (c >= '0' && c <= '9') {
        if (!inNumber) seq.numbers.push_back(0);
        inNumber = true;
        int& n = seq.numbers.back();
        if (n < 10000) n = n * 10 + (c - '0');
      } else {
        if (!inNumber) seq.numbers.push_back(0);
        inNumber = false;
      }
    } else if (IsCsiIntermediate(c)) {
      // Not part of any key sequence; keep scanning for the final byte.
    } else if (c == '$' && (reply || seq.numbers.size() > 1)) {
      // A mode report, ESC [ ? mode ; value $ y or ESC [ mode ; value $ y. rxvt's keys that
      // end in '$' carry one number and no marker, so they never come this way.
      if (i + 1 == bytes.size()) return scanned;
      scanned.what = Scanned::kReply;
      scanned.length = bytes[i + 1] == 'y' ? i + 2 : i + 1;
      return scanned;
    } else if (IsCsiFinal(c)) {
      seq.final = c;
      scanned.what = reply ? Scanned::kReply : Scanned::kKey;
      scanned.length = i + 1;
      return scanned;
    } else {
      scanned.what = Scanned::kBroken;
      scanned.length = i;
      return scanned;
    }
  }
  return scanned;
}

// The string sequences a terminal answers with: OSC (ESC ]) and DCS (ESC P), running to BEL or
// ST (ESC \). Every OSC string is a reply, whatever its first byte (xterm's window reports
// begin with l or L); DCS replies begin with a number or one of "$+!>|=", which tells them from
// Alt+P followed by a key.
bool StartsReplyString(char introducer, char next) {
  if (introducer == ']') return true;
  bool digit = next >= '0' && next <= '9';
  return introducer == 'P' &&
         (digit || std::string_view("$+!>|=").find(next) != std::string_view::npos);
}

// The length of the OSC or DCS string at the front of bytes, with its terminator; an escape
// that is no ST cuts the string off and begins what follows. Nothing while the end has not
// arrived.
std::optional<std::size_t> ReplyStringLength(std::string_view bytes) {
  for (std::size_t i = 2; i < bytes.size(); ++i) {
    if (bytes[i] == '\a') return i + 1;
    if (bytes[i] == kEsc) {
      if (i + 1 == bytes.size()) return std::nullopt;
      return bytes[i + 1] == '\\' ? i + 2 : i;
    }
  }
  return std::nullopt;
}

std::optional<int> KeyOfSequence(const Sequence& seq, Modifier extra) {
  if (IsPositionReport(seq)) return std::nullopt;
  if (seq.introducer == 'O') {
    for (const KeypadKey& keypad : kKeypad) {
      if (keypad.final == seq.final) return keypad.code;
    }
  }
  int first = seq.numbers.empty() ? 0 : seq.numbers[0];
  Modifier modifier =
      seq.numbers.size() >= 2 ? FromXtermModifier(seq.numbers[1]) : kPlain;
  // Old xterm sends SS3 with the modifier as its only parameter: ESC O 5 A.
  if (seq.introducer == 'O' && seq.numbers.size() == 1) modifier = FromXtermModifier(first);
  modifier = Strongest(modifier, extra);

  if (seq.introducer == '[') {
    std::optional<BaseKey> tilde;
    switch (seq.final) {
      case '~': tilde = TildeKey(first); break;
      case '$': tilde = TildeKey(first); modifier = Strongest(modifier, kShift); break;
      case '^': case '@': tilde = TildeKey(first); modifier = Strongest(modifier, kCtrl); break;
      default: break;
    }
    if (tilde) return CodeOf(*tilde, modifier);
  }
  // The parameters before the modifier ("1" in ESC [ 1 ; 5 A) carry nothing for these keys.
  for (const Alias& alias : kAliases) {
    if (alias.introducer == seq.introducer && alias.final == seq.final) {
      return CodeOf(alias.key, Strongest(alias.modifier, modifier));
    }
  }
  return std::nullopt;
}

int AltCode(unsigned char c, int plain) {
  for (const AltKey& entry : kAltTable) {
    for (const char* p = entry.chars; *p; ++p) {
      if (static_cast<unsigned char>(*p) == c) return entry.code;
    }
  }
  switch (plain) {
    case key::kBackspace: case key::kCtrlBackspace: return key::kAltBackspace;
    case key::kEnter: return key::kAltEnter;
    case key::kTab: return CodeOf(BaseKey::kTab, kAlt);
    default: return plain;  // no Alt code: the key as if Alt were not held
  }
}

}  // namespace

KeyDecoder::KeyDecoder(unsigned char eraseChar, int escDelayMs,
                       std::vector<TerminalKey> terminalKeys)
    : erase_(eraseChar == 8 ? 8 : 127), escDelayMs_(escDelayMs) {
  // Only strings that begin with Esc: a single control character (^H, ^K, ^? ...) or one that
  // begins with another (^A@ and the like) keeps the meaning it has on the PC keyboard
  // (Backspace, Enter, Tab, the Ctrl keys).
  for (TerminalKey& key : terminalKeys) {
    if (key.bytes.size() >= 2 && key.bytes[0] == kEsc) terminalKeys_.push_back(std::move(key));
  }
}

void KeyDecoder::Add(std::string_view bytes) {
  pending_.append(bytes);
  while (!pending_.empty() && DecodeOne(false)) {
  }
}

void KeyDecoder::Idle(int elapsedMs) {
  if (elapsedMs < escDelayMs_) return;
  while (!pending_.empty()) DecodeOne(true);
}

int KeyDecoder::TakeKey() {
  int code = keys_.front();
  keys_.pop_front();
  return code;
}

int KeyDecoder::PlainByte(unsigned char byte) const {
  if (byte == 0) return key::kCtrlAt;  // Ctrl+@ is Ctrl+2 on the PC
  if (byte == 8 || byte == 127) return byte == erase_ ? key::kBackspace : key::kCtrlBackspace;
  return byte;
}

bool KeyDecoder::DecodeOne(bool final) {
  std::size_t used = 0;
  auto first = static_cast<unsigned char>(pending_[0]);
  if (first == kEsc) {
    used = DecodeEscape(final);
  } else if (first >= 0x80) {
    used = DecodeUtf8(final);
  } else {
    keys_.push_back(PlainByte(first));
    used = 1;
  }
  if (used == 0) return false;
  pending_.erase(0, used);
  return true;
}

std::optional<std::size_t> KeyDecoder::DecodeTerminalKey(bool final) {
  const TerminalKey* match = nullptr;
  bool longerMayFollow = false;
  for (const TerminalKey& key : terminalKeys_) {
    if (pending_.starts_with(key.bytes)) {
      if (match == nullptr || key.bytes.size() > match->bytes.size()) match = &key;
    } else if (key.bytes.starts_with(pending_)) {
      longerMayFollow = true;
    }
  }
  if (longerMayFollow && !final) return 0;
  if (match == nullptr) return std::nullopt;
  keys_.push_back(match->code);
  return match->bytes.size();
}

std::size_t KeyDecoder::DecodeEscape(bool final) {
  if (std::optional<std::size_t> used = DecodeTerminalKey(final)) return *used;
  const std::string& p = pending_;
  if (p.size() == 1) {
    if (!final) return 0;
    keys_.push_back(key::kEsc);
    return 1;
  }
  // rxvt sends Alt+key as ESC followed by the key's own sequence.
  std::size_t start = 1;
  Modifier extra = kPlain;
  if (p[1] == kEsc) {
    if (p.size() == 2 && !final) return 0;
    if (p.size() == 2 || (p[2] != '[' && p[2] != 'O')) {
      keys_.push_back(key::kEsc);  // Esc pressed twice
      return 1;
    }
    start = 2;
    extra = kAlt;
  }
  char introducer = p[start];
  if (start == 1 && (introducer == ']' || introducer == 'P')) {
    if (p.size() == 2 && !final) return 0;
    if (p.size() > 2 && StartsReplyString(introducer, p[2])) {
      if (std::optional<std::size_t> length = ReplyStringLength(p)) return *length;
      if (!final) return 0;
      // The input went quiet before the string's end. One in the form of a reply (DCS, OSC
      // with a number) was cut short and is dropped; otherwise ESC ] was Alt+] and what
      // follows it keys.
      if (introducer == 'P' || (p[2] >= '0' && p[2] <= '9')) return p.size();
    }
  }
  if (introducer != '[' && introducer != 'O') {
    auto c = static_cast<unsigned char>(introducer);
    // Alt with a character beyond ASCII has no PC code: the character alone.
    if (c >= 0x80) return 1;
    keys_.push_back(AltCode(c, PlainByte(c)));
    return 2;
  }
  std::size_t i = start + 1;
  if (i == p.size()) {
    if (!final) return 0;
    // A quiet Esc [ or Esc O is Alt+[ or Alt+O.
    keys_.push_back(AltCode(static_cast<unsigned char>(introducer), introducer));
    return p.size();
  }
  // The Linux console's F1-F5: ESC [ [ A to ESC [ [ E.
  if (introducer == '[' && p[i] == '[') {
    if (i + 1 == p.size()) return final ? p.size() : 0;
    char letter = p[i + 1];
    if (letter >= 'A' && letter <= 'E') {
      auto fkey = static_cast<BaseKey>(static_cast<int>(BaseKey::kF1) + (letter - 'A'));
      keys_.push_back(CodeOf(fkey, extra));
    }
    return i + 2;
  }
  const ScannedSequence scanned = ScanSequence(p, i, introducer);
  switch (scanned.what) {
    case Scanned::kIncomplete:
      return final ? p.size() : 0;
    case Scanned::kKey:
      // Unknown sequences (focus, mouse reports ...) are dropped.
      if (std::optional<int> code = KeyOfSequence(scanned.sequence, extra)) keys_.push_back(*code);
      return scanned.length;
    case Scanned::kReply:
    case Scanned::kBroken:
      return scanned.length;
  }
  return scanned.length;
}

std::size_t KeyDecoder::DecodeUtf8(bool final) {
  const std::string& p = pending_;
  auto lead = static_cast<unsigned char>(p[0]);
  std::size_t length = lead >= 0xc2 && lead <= 0xdf   ? 2
                       : lead >= 0xe0 && lead <= 0xef ? 3
                       : lead >= 0xf0 && lead <= 0xf4 ? 4
                                                      : 0;
  if (length == 0) {
    keys_.push_back(kRejected);
    return 1;
  }
  char32_t code = lead & (0x7f >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if (i == p.size()) {
      if (!final) return 0;
      keys_.push_back(kRejected);
      return i;
    }
    auto c = static_cast<unsigned char>(p[i]);
    if ((c & 0xc0) != 0x80) {
      keys_.push_back(kRejected);
      return i;
    }
    code = (code << 6) | (c & 0x3f);
  }
  // Only the upper half: a typed symbol must not become a control key (☺ is byte 1, Ctrl+A).
  std::optional<std::uint8_t> byte = UnicodeToCp437(code);
  keys_.push_back(byte && *byte >= 0x80 ? *byte : kRejected);
  return length;
}

std::string KeyName(int code) {
  std::string number = std::to_string(code);
  auto named = [&](const std::string& name) { return number + " (" + name + ")"; };
  if (code == KeyDecoder::kRejected) return named("rejected");
  if (code < 0) {
    static constexpr const char* kPrefixes[] = {"", "Shift+", "Ctrl+", "Alt+"};
    for (const KeyCodes& entry : kKeyTable) {
      for (int m = 0; m < 4; ++m) {
        if (entry.codes[m] == code) return named(std::string(kPrefixes[m]) + entry.name);
      }
    }
    for (const AltKey& entry : kAltTable) {
      if (entry.code == code) return named(std::string("Alt+") + entry.chars[0]);
    }
    if (code == key::kCtrlAt) return named("Ctrl+@");
    if (code == key::kAltBackspace) return named("Alt+Backspace");
    if (code == key::kAltEnter) return named("Alt+Enter");
    return named("scan code " + std::to_string(-code));
  }
  switch (code) {
    case key::kBackspace: return named("Backspace");
    case key::kTab: return named("Tab");
    case key::kCtrlEnter: return named("Ctrl+Enter");
    case key::kEnter: return named("Enter");
    case key::kEsc: return named("Esc");
    case key::kCtrlBackspace: return named("Ctrl+Backspace");
    default: break;
  }
  if (code < 32) return named(std::string("Ctrl+") + static_cast<char>('A' + code - 1));
  if (code < 127) return named(std::string("'") + static_cast<char>(code) + "'");
  return named("byte " + number);
}

}  // namespace orbeck
