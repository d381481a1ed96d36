#include "platform/terminal/terminfo.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/text/codeset.h"
#include "platform/failure.h"
#include "platform/key_codes.h"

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

// The terminfo names of the keys ORBECK reads, and their PC codes.
struct KeyCapability {
  const char* name;
  int code;
};
constexpr KeyCapability kKeyCapabilities[] = {
    {"kich1", key::kIns},   {"kdch1", key::kDel},   {"khome", key::kHome},
    {"kend", key::kEnd},    {"kpp", key::kPgUp},    {"knp", key::kPgDn},
    {"kcuu1", key::kUp},    {"kcud1", key::kDown},  {"kcub1", key::kLeft},
    {"kcuf1", key::kRight}, {"kf1", key::F(1)},     {"kf2", key::F(2)},
    {"kf3", key::F(3)},     {"kf4", key::F(4)},     {"kf5", key::F(5)},
    {"kf6", key::F(6)},     {"kf7", key::F(7)},     {"kf8", key::F(8)},
    {"kf9", key::F(9)},     {"kf10", key::F(10)},
};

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

bool Terminfo::Flag(const char* name) const { return tigetflag(const_cast<char*>(name)) > 0; }

int Terminfo::Colours() const {
  if (!Capability("setaf") || !Capability("setab")) return 0;
  const int colours = std::max(Number("colors"), 0);
  // RGB is a flag, a number (bits per colour) or a string, as the entry chooses.
  const bool rgb = Flag("RGB") || Number("RGB") > 0 || Capability("RGB");
  return rgb ? std::max(colours, kDirectColours) : colours;
}

std::vector<TerminalKey> Terminfo::Keys() const {
  std::vector<TerminalKey> keys;
  for (const KeyCapability& key : kKeyCapabilities) {
    if (const char* bytes = Capability(key.name)) keys.push_back({bytes, key.code});
  }
  return keys;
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
  controls.wrapsAtOnce = Flag("am") && !Flag("xenl");
  if (Capability("ich1")) {
    controls.insertOn = String("ich1");
  } else if (Capability("ich")) {
    controls.insertOn = String("ich", 1);
  } else if (Capability("smir") && Capability("rmir")) {
    controls.insertOn = String("smir");
    controls.insertOff = String("rmir");
  }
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
