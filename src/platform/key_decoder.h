#pragma once

#include <deque>
#include <string>
#include <string_view>

namespace orbeck {

// Turns the bytes a terminal sends into the PC key codes of platform/key_codes.h. It knows the
// sequences of xterm-compatible terminals, tmux/screen, rxvt and the Linux console; every
// sequence is reduced to a base key and its modifiers, and one table gives the PC code.
//
// The terminal feeds it bytes as they arrive (Add) and tells it how long the input has been
// quiet (Idle): an Esc with nothing after it becomes a key once kEscDelayMs have passed, while
// Esc followed by a character within that time is one Alt key.
class KeyDecoder {
 public:
  static constexpr int kEscDelayMs = 25;
  // Given in place of a key for a character the PC keyboard cannot type (one without a code
  // page 437 byte, or a broken UTF-8 sequence): the platform beeps and reads on.
  static constexpr int kRejected = 0;

  // eraseChar is the terminal's erase character (termios VERASE): it is Backspace (8), and the
  // other of ^H and DEL is Ctrl+Backspace (127).
  explicit KeyDecoder(unsigned char eraseChar = 127);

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
  std::size_t DecodeUtf8(bool final);
  int PlainByte(unsigned char byte) const;

  unsigned char erase_;
  std::string pending_;
  std::deque<int> keys_;
};

// A key code by name for messages and tests: "-59 (F1)", "13 (Enter)", "65 ('A')".
std::string KeyName(int code);

}  // namespace orbeck
