#include "platform/terminal/terminfo.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/codeset.h"
#include "platform/failure.h"

namespace orbeck {
namespace {

// tputs writes through a function of one character; this is where it writes.
std::string* gTputsOut = nullptr;
int AppendToTputsOut(int c) {
  gTputsOut->push_back(static_cast<char>(c));
  return c;
}

// The capability as it goes to the terminal: tputs expands the padding ($<2>), which at the
// speed of a pseudo-terminal or a modern line is no bytes at all, or NUL bytes that mean
// nothing to the terminal and are dropped here.
std::string Expand(const char* capability) {
  std::string out;
  gTputsOut = &out;
  tputs(capability, 1, AppendToTputsOut);
  gTputsOut = nullptr;
  out.erase(std::remove(out.begin(), out.end(), '\0'), out.end());
  return out;
}

const char* Capability(const char* name) {
  const char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return nullptr;
  return value;
}

constexpr const char* kExample = "for example TERM=xterm-256color";

// Loads the terminfo entry of TERM for standard output. Returns why the screen program cannot
// run on this terminal, as one line for stderr that says what to do, with nothing left loaded;
// empty once the entry is loaded.
std::string LoadEntry() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    return "standard input and output must be a terminal; start ORBECK in a terminal window";
  }
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    return std::string("TERM is not set; set it to your terminal's type (") + kExample + ")";
  }
  int error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) {
    return "TERM=" + std::string(term) +
           " is not known to terminfo; set TERM to your terminal's type (" + kExample +
           ") or install its terminfo entry";
  }
  if (Capability("cup") == nullptr) {
    del_curterm(cur_term);
    return "TERM=" + std::string(term) +
           " cannot position the cursor; ORBECK needs a terminal that can (" + kExample + ")";
  }
  return {};
}

}  // namespace

Terminfo::Terminfo() {
  if (std::string problem = LoadEntry(); !problem.empty()) throw PlatformFailure(problem);
}

Terminfo::~Terminfo() { del_curterm(cur_term); }

std::string Terminfo::String(const char* name) const {
  const char* value = Capability(name);
  return value ? Expand(value) : std::string();
}

std::string Terminfo::String(const char* name, int p1) const {
  const char* value = Capability(name);
  return value ? Expand(tiparm(value, p1)) : std::string();
}

std::string Terminfo::String(const char* name, int p1, int p2) const {
  const char* value = Capability(name);
  return value ? Expand(tiparm(value, p1, p2)) : std::string();
}

int Terminfo::Number(const char* name) const { return tigetnum(const_cast<char*>(name)); }

int Terminfo::Colours() const {
  if (!Capability("setaf") || !Capability("setab")) return 0;
  return std::max(Number("colors"), 0);
}

std::string Terminfo::Start() const {
  return String("smcup") + String("enacs") + String("smkx") + String("civis");
}

std::string Terminfo::End() const {
  // Ss 0 gives back the cursor shape the user has set up.
  return String("sgr0") + String("Ss", 0) + String("cnorm") + String("rmkx") + String("rmcup");
}

TerminalControls Terminfo::Controls(std::string_view codeset) const {
  TerminalControls controls;
  controls.colours = Colours();
  controls.moveTo = [this](int row, int col) { return String("cup", row - 1, col - 1); };
  controls.resetAttributes = String("sgr0");
  controls.rendition = [this, reset = controls.resetAttributes](const Rendition& r) {
    std::string out = reset;
    if (r.bold) out += String("bold");
    if (r.blink) out += String("blink");
    if (r.reverse) out += String("rev");
    if (r.foreground >= 0) out += String("setaf", r.foreground);
    if (r.background >= 0) out += String("setab", r.background);
    return out;
  };
  controls.clearScreen = String("clear");
  controls.ringBell = String("bel");
  controls.cursorHidden = String("civis");
  controls.cursorShown = String("cnorm");
  if (Capability("Ss")) controls.cursorStyle = [this](int style) { return String("Ss", style); };
  if (IsUtf8Codeset(codeset)) {
    controls.glyphs = Utf8Glyphs();
  } else {
    const bool hasSet = Capability("smacs") && Capability("rmacs");
    const char* acsc = Capability("acsc");
    controls.glyphs = CodesetGlyphs(codeset, hasSet && acsc ? acsc : "");
    if (hasSet && acsc) {
      controls.lineDrawingOn = String("smacs");
      controls.lineDrawingOff = String("rmacs");
    }
  }
  return controls;
}

}  // namespace orbeck
