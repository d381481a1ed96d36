#pragma once

#include <deque>
#include <string>
#include <optional>
#include <string_view>
#include <vector>

namespace orbeck {

// A key as the running terminal's terminfo entry names it: the bytes the terminal sends for it
// and its PC key code.
struct TerminalKey {
  std::string bytes;
  int code;
};

// Turns the bytes a terminal sends into the PC key codes of platform/key_codes.h. It knows the
// sequences of xterm-compatible terminals, tmux/screen, rxvt and the Linux console; every
// sequence is reduced to a base key and its modifiers, and one table gives the PC code. Beside
// that table it takes the keys the running terminal's own entry names: what the entry says a
// key sends is that key, before any meaning the table gives the same bytes.
//
// The terminal feeds it bytes as they arrive (Add) and tells it how long the input has been
// quiet (Idle): an Esc with nothing after it becomes a key once the Esc delay has passed, while
// Esc followed by a character within that time is one Alt key. What the terminal sends of its
// own (replies to queries: device attributes, position and mode reports, OSC and DCS strings)
// is consumed and never becomes a key; an OSC string (ESC ] ... BEL or ST) is one whatever its
// first byte.
class KeyDecoder {
 public:
  // The Esc delay when ESCDELAY does not set one.
  static constexpr int kEscDelayMs = 25;
  // Given in place of a key for a character the PC keyboard cannot type (one without a code
  // page 437 byte, or a broken UTF-8 sequence): the platform beeps and reads on.
  static constexpr int kRejected = 0;

  // eraseChar is the terminal's erase character (termios VERASE): it is Backspace (8), and the
  // other of ^H and DEL is Ctrl+Backspace (127).
  // escDelayMs is how long a lone Esc waits for the rest of a sequence.
  // terminalKeys are the terminal's own key strings; where two have the same bytes, the first.
  explicit KeyDecoder(unsigned char eraseChar = 127, int escDelayMs = kEscDelayMs,
                      std::vector<TerminalKey> terminalKeys = {});

  int escDelayMs() const { return escDelayMs_; }

  void Add(std::string_view bytes);
  // The input has been quiet for the given milliseconds since the last Add.
  void Idle(int elapsedMs);

  bool HasKey() const { return !keys_.empty(); }
  // The next decoded key; call only when HasKey().
  int TakeKey();
  // Bytes are held that may still begin a longer sequence; call Idle when no more arrive.
  bool HasPartial() const { return !pending_.empty(); }

 private:
  // Decodes what it can from the front of pending_; false when it needs more bytes.
  bool DecodeOne(bool final);
  // Decodes an escape sequence at the front of pending_ (which starts with ESC); returns the
  // bytes used, or 0 when more bytes are needed.
  std::size_t DecodeEscape(bool final);
  // The longest of the terminal's own key strings at the front of pending_: its bytes, 0 while
  // a longer one may still arrive, nothing when none applies.
  std::optional<std::size_t> DecodeTerminalKey(bool final);
  std::size_t DecodeUtf8(bool final);
  int PlainByte(unsigned char byte) const;

  unsigned char erase_;
  int escDelayMs_;
  std::vector<TerminalKey> terminalKeys_;
  std::string pending_;
  std::deque<int> keys_;
};

// A key code by name for messages and tests: "-59 (F1)", "13 (Enter)", "65 ('A')".
std::string KeyName(int code);

}  // namespace orbeck
