/*
 * Records the first of SIGINT, SIGTERM or SIGHUP in a flag that stop_signal() reads. A
 * StopSignalCatcher installs the recording handler, saves the handlers it replaced, and on
 * restore() or destruction puts them back once.
 */
#include "platform/stop_signal.hpp"

#include <iterator>

namespace zok {

namespace {

// The program's one mutable global, written only by the handler.
volatile std::sig_atomic_t g_stop_signal = 0;

extern "C" void on_stop_signal(int sig) {
  // Only the first signal is kept; later ones never overwrite it.
  if (g_stop_signal == 0) g_stop_signal = sig;
}

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

int stop_signal() { return g_stop_signal; }

StopSignalCatcher::StopSignalCatcher(bool raise_again) : raise_again_(raise_again) {
  static_assert(std::size(kStopSignals) == kCount);
  for (size_t i = 0; i < kCount; ++i) {
    struct sigaction old {};
    if (sigaction(kStopSignals[i], nullptr, &old) != 0) continue;
    // A signal already ours belongs to another catcher, so installed_ stays false and restore()
    // leaves it alone.
    if (old.sa_handler == SIG_IGN || old.sa_handler == on_stop_signal) continue;
    struct sigaction sa {};
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no restart: a blocked call returns to look at the flag
    if (sigaction(kStopSignals[i], &sa, &old_[i]) == 0) installed_[i] = true;
  }
}

StopSignalCatcher::~StopSignalCatcher() { restore(); }

void StopSignalCatcher::restore() {
  if (!active_) return;
  active_ = false;
  const int noted = g_stop_signal;
  int raise_now = 0;
  for (size_t i = 0; i < kCount; ++i) {
    if (!installed_[i]) continue;
    sigaction(kStopSignals[i], &old_[i], nullptr);
    if (raise_again_ && noted == kStopSignals[i] && old_[i].sa_handler == SIG_DFL) {
      raise_now = noted;
    }
  }
  // Raised only after every handler is back, so the default action ends the process.
  if (raise_now != 0) std::raise(raise_now);
}

}  // namespace zok
