// The run's side of the host: the keyboard watcher (signals) and the waits at the
// terminal that the check points and the end of the run need.
//
// The special keys arrive as signals; the terminal session (console/
// terminal_session.h) maps the keys onto them while the run lasts (the pause and
// the printer echo only when the run is a job of its own):
//   SIGINT   Ctrl+C   the break request
//   SIGQUIT  Ctrl+S   the pause request
//   SIGTSTP  Ctrl+P   the printer echo toggle request
// Their handlers only set request bits of the run's control (async-signal-safe, a
// relaxed fetch_or on a lock-free atomic); the check points act on them. Every other
// key stays in the terminal's input queue as type-ahead.
//
// SIGTERM and SIGHUP give the terminal back (TerminalSession::releaseFromSignal)
// and then end the process by the same signal, as it would have ended without the
// handler. SIGPIPE is ignored: a write to a closed pipe fails and its bytes are lost.
#pragma once

#include <array>
#include <cstddef>
#include <signal.h>

namespace kalmirox::run {

// While it exists, the signals above are the watcher's. It is made before the
// terminal is put into the run's mode, so that a termination at any time after
// finds the handler that gives the terminal back. The waits below use the terminal's
// keyboard that the run's control names.
class KeyboardWatcher {
 public:
  KeyboardWatcher();
  ~KeyboardWatcher();
  KeyboardWatcher(const KeyboardWatcher&) = delete;
  KeyboardWatcher& operator=(const KeyboardWatcher&) = delete;

  // Takes SIGQUIT and SIGTSTP as the pause and printer-echo requests: only when the
  // terminal session maps those keys onto them; else the signals keep their own
  // meaning (Ctrl+\ and Ctrl+Z act as they always do).
  void watchPauseAndEchoKeys();

  // The signals listed above: SIGQUIT, SIGTSTP, SIGINT, SIGTERM, SIGHUP and SIGPIPE.
  static constexpr std::size_t signalCount = 6;

 private:
  std::array<struct sigaction, signalCount> previous_{};
  bool pauseAndEchoWatched_ = false;
};

// The pause at a check point: shows all output so far, then holds the run until a
// key is typed (not one typed ahead, which stays ahead); that key is swallowed,
// Ins (which only toggles a mode) excepted. A break requested meanwhile only ends
// the pause; a second pause request does nothing. Without a terminal, no hold.
void holdForPause();
// Discards the keys typed ahead at the terminal.
void discardTypeAhead();
// The key prompt's wait: a short pause, the keys typed ahead discarded, then one
// key press awaited, not echoed. The special keys do not end the wait (their
// signals only set requests that no check point serves any more).
void awaitAnyKey();

}  // namespace kalmirox::run
