#pragma once

#include <csignal>
#include <string>

namespace orbeck {

// The command-line verbs end on SIGTERM, SIGHUP, SIGINT and SIGQUIT as the screen program does:
// the hidden temporary file of a replacement under way is removed, "orbeck: " and the signal's
// name go to standard error, and the exit status is 128 + the signal. The handler does it all
// itself, with async-signal-safe calls only, so that a verb ends at once wherever it is (busy
// in a long export, blocked writing to a pipe); a book keeps its records whole, as after a kill.
void EndOnTerminationSignals();

// The file the handler removes (an absolute path), or none for nullptr. ReplacementFile names
// its temporary file here from its creation until it is renamed or removed.
void RemoveOnTermination(const char* path);

// Holds back the ending signals while it lives (they are handled when it ends), so that a
// file made and then named to the handler is never left between the two.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t before_;
};

// Adds a file of the folder open on dirFd (a name in it) to those the handler removes besides:
// FolderBatch names each temporary file here as it makes it. One folder at a time.
void RemoveInFolderOnTermination(int dirFd, const std::string& name);
// Clears the files added by RemoveInFolderOnTermination, once they are renamed or removed.
void ClearFolderRemovalsOnTermination();

}  // namespace orbeck
