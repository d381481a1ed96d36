#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orbeck {

class SignalWatch;

struct TerminalSize {
  int rows;
  int cols;
};

// Owns the terminal on standard input and output while ORBECK runs: raw input (no echo; Ctrl+C,
// Ctrl+Z, Ctrl+S and Ctrl+Q arrive as keys), the alternate screen, a hidden cursor, and the
// signal handlers. Each set-up step registers its undo; the destructor runs them in reverse and
// leaves the terminal as it was found. One session at a time.
class TerminalSession {
 public:
  // Throws PlatformFailure when standard input and output are not a terminal.
  TerminalSession();
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // The terminal's erase character (VERASE), which the key decoder takes as Backspace.
  unsigned char eraseChar() const { return erase_; }
  // The number of colours terminfo gives for TERM (8 when it gives none).
  int colours() const { return colours_; }
  TerminalSize Size() const;

  // Writes all the bytes; a terminal that cannot be written to is a PlatformFailure.
  void Write(std::string_view bytes);
  // Waits up to timeoutMs (negative: without limit) for keyboard bytes or a signal, and
  // returns the bytes read: empty after a timeout or a signal. A closed terminal is a
  // PlatformFailure.
  std::string Wait(int timeoutMs);

  // The SIGTERM or SIGHUP received, else 0.
  int terminationSignal() const;
  // True once after each change of the terminal's size.
  bool TakeResize();

 private:
  void OnExit(std::function<void()> undo);
  void Restore();

  std::vector<std::function<void()>> undo_;
  std::unique_ptr<SignalWatch> signals_;
  unsigned char erase_ = 127;
  int colours_ = 8;
};

}  // namespace orbeck
