// The run's side of the host: the keyboard watcher (signals) and the waits at the
// terminal that the check points and the end of the run need.
//
// The special keys arrive as signals: Ctrl+C (SIGINT) is the break. Every other key
// stays in the terminal's input queue as type-ahead.
#pragma once

#include <signal.h>

namespace kalmirox::run {

// While it exists, the special keys set request bits of the run's control, and a
// write to a closed pipe fails quietly instead of ending the process.
class KeyboardWatcher {
 public:
  KeyboardWatcher();
  ~KeyboardWatcher();
  KeyboardWatcher(const KeyboardWatcher&) = delete;
  KeyboardWatcher& operator=(const KeyboardWatcher&) = delete;

 private:
  struct sigaction previousInterrupt_ {};
  struct sigaction previousPipe_ {};
};

// Holds the run until an ordinary key is pressed at the terminal (it is swallowed).
// A break requested during the hold only ends the hold.
void holdForPause();
// Discards the keys typed ahead at the terminal.
void discardTypeAhead();
// Waits for one key press at the terminal, not echoed; type-ahead is discarded first.
void awaitAnyKey();

}  // namespace kalmirox::run
