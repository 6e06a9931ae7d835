#pragma once
// Ctrl-C, SIGTERM and SIGHUP. While a terminal is open, or while a file is being
// replaced, they do not end the process on the spot: a handler notes the signal, and
// the program ends as soon as it can, with the terminal restored and no half-written
// file left behind.

#include <csignal>
#include <cstddef>

namespace zok {

// The signal that asked the program to end, 0 while none has. Once set it stays set:
// the program is ending.
int stop_signal();

// While it lives, Ctrl-C, SIGTERM and SIGHUP only note themselves for stop_signal(),
// unless they were ignored (they stay ignored) or already noted by another catcher.
// When it ends, the handlers it replaced come back. With raise_again, a signal noted
// while a replaced handler was the default action is raised once more at that point,
// so that the process ends as that action would have ended it.
class StopSignalCatcher {
 public:
  explicit StopSignalCatcher(bool raise_again);
  ~StopSignalCatcher();
  StopSignalCatcher(const StopSignalCatcher&) = delete;
  StopSignalCatcher& operator=(const StopSignalCatcher&) = delete;

  // Puts the replaced handlers back now (and raises again, as above); the destructor
  // then does nothing.
  void restore();

 private:
  static constexpr size_t kCount = 3;
  struct sigaction old_[kCount];
  bool installed_[kCount] = {};
  bool raise_again_;
  bool active_ = true;
};

}  // namespace zok
