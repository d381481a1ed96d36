#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/keys/key_decoder.h"
#include "platform/screen/presenter.h"

namespace orbeck {

// The terminfo entry of TERM, loaded for the terminal on standard output. One at a time.
class Terminfo {
 public:
  // Throws PlatformFailure with one line for stderr that says what to do when the screen
  // program cannot run on this terminal: standard input and output must be a terminal, and
  // TERM must name a terminfo entry that can position the cursor (not unset, not "dumb", not
  // unknown).
  Terminfo();
  ~Terminfo();
  Terminfo(const Terminfo&) = delete;
  Terminfo& operator=(const Terminfo&) = delete;

  // A string capability with its parameters applied and any padding removed; "" when the
  // entry lacks it.
  std::string String(const char* name) const;
  std::string String(const char* name, int p1) const;
  std::string String(const char* name, int p1, int p2) const;
  // A numeric capability, or -1 when the entry lacks it.
  int Number(const char* name) const;
  bool Flag(const char* name) const;

  // The number of colours the presenter can use: 0 when the terminal has none, or cannot set
  // them (no setaf and setab); kDirectColours or more when setaf and setab take RGB values
  // (colors of 2^24, or the RGB capability).
  int Colours() const;

  // The keys the entry names (Ins, Del, Home, End, PgUp, PgDn, the arrows, F1-F10) with the
  // bytes the terminal sends for them in keypad mode.
  std::vector<TerminalKey> Keys() const;

  // What starts and ends a session: the alternate screen, the line-drawing set enabled, the
  // keypad mode the key decoder reads (application keypad, application cursor keys), and the
  // cursor hidden; then everything back: attributes, the user's cursor shape, a visible
  // cursor, the normal keypad, the normal screen.
  std::string Start() const;
  std::string End() const;

  // The presenter's controls for this terminal in the given codeset.
  TerminalControls Controls(std::string_view codeset) const;
};

}  // namespace orbeck
