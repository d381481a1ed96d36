#include "platform/files/termination_signals.h"

#include <pthread.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

namespace orbeck {
namespace {

constexpr std::array<int, 4> kEnding = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

// A signal handler reaches what it needs only through globals. The message of each signal is
// made beforehand: strsignal may not be called in a handler.
std::array<std::string, kEnding.size()> gMessages;
char gRemove[PATH_MAX];
volatile std::sig_atomic_t gHasRemove = 0;
// The files of a batch, in the folder open on gFolder. Changed only with the ending signals
// blocked, so that the handler never sees the vector part way through a change.
int gFolder = -1;
std::vector<std::string> gFolderNames;

void OnEndingSignal(int signal) {
  if (gHasRemove) ::unlink(gRemove);
  for (const std::string& name : gFolderNames) ::unlinkat(gFolder, name.c_str(), 0);
  for (std::size_t i = 0; i < kEnding.size(); ++i) {
    if (kEnding[i] != signal) continue;
    [[maybe_unused]] ssize_t written =
        ::write(STDERR_FILENO, gMessages[i].data(), gMessages[i].size());
  }
  ::_exit(128 + signal);
}

}  // namespace

void EndOnTerminationSignals() {
  struct sigaction action {};
  action.sa_handler = OnEndingSignal;
  sigemptyset(&action.sa_mask);
  // One handler at a time: a second signal waits, so the file is not removed twice over.
  for (int signal : kEnding) sigaddset(&action.sa_mask, signal);
  for (std::size_t i = 0; i < kEnding.size(); ++i) {
    gMessages[i] = std::string("orbeck: ") + ::strsignal(kEnding[i]) + "\n";
    ::sigaction(kEnding[i], &action, nullptr);
  }
}

void RemoveOnTermination(const char* path) {
  // Cleared while the name is copied, so that the handler never sees half of one.
  gHasRemove = 0;
  if (path == nullptr || std::strlen(path) >= sizeof gRemove) return;
  std::strcpy(gRemove, path);
  gHasRemove = 1;
}

EndingSignalsHeld::EndingSignalsHeld() {
  sigset_t ending;
  sigemptyset(&ending);
  for (int signal : kEnding) sigaddset(&ending, signal);
  ::pthread_sigmask(SIG_BLOCK, &ending, &before_);
}

EndingSignalsHeld::~EndingSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

void RemoveInFolderOnTermination(int dirFd, const std::string& name) {
  const EndingSignalsHeld held;
  gFolder = dirFd;
  gFolderNames.push_back(name);
}

void ClearFolderRemovalsOnTermination() {
  const EndingSignalsHeld held;
  gFolderNames.clear();
  gFolder = -1;
}

}  // namespace orbeck
