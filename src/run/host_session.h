// The run's side of the host: the standard streams as the run finds them, the
// storage held back for reporting, and the keyboard watcher (signals).
//
// The special keys arrive as signals; the console's terminal (console::HostConsole)
// maps the keys onto them while the run lasts (the pause and the printer echo only
// when the run is a job of its own):
//   SIGINT   Ctrl+C   the break request
//   SIGQUIT  Ctrl+S   the pause request
//   SIGTSTP  Ctrl+P   the printer echo toggle request
// Their handlers only set request bits of the run's control (async-signal-safe, a
// relaxed fetch_or on a lock-free atomic); the check points act on them. Every other
// key stays in the terminal's input queue as type-ahead.
//
// SIGTERM and SIGHUP first write the stream route's bytes collected so far (the
// listing they hold is not lost), then give the terminal back
// (HostConsole::releaseFromSignal) and end the process by the same signal, as
// it would have ended without the handler. When one comes while the run is itself
// writing those bytes, the handler leaves them to that write and the run ends by
// the signal at its next check point (endByTermination). A second one ends the
// process at once, also while the handler waits for a slow reader.
// SIGPIPE is ignored: a write to a closed pipe fails and its bytes are lost.
// SIGXFSZ is ignored: a write past the file-size limit fails (EFBIG), its bytes are
// lost, and the run goes on to report it at its end.
#pragma once

#include <array>
#include <cstddef>
#include <signal.h>

namespace kalmirox::run {

// Which standard streams were closed when the run began.
struct ClosedStreams {
  bool input = false;
  bool output = false;
  bool error = false;
};

// Points every standard stream (0, 1, 2) that is closed at the null device, before
// the run opens any file: else the first file opened would take its number, and
// what the run writes to that stream would go into the table. A closed stream whose
// null device cannot be opened stays closed. Returns which were closed: a closed
// standard output still loses every byte written to it.
ClosedStreams claimStandardStreams() noexcept;

// Storage held back from the start of the run for its end. When an allocation
// fails, the reserve is given back and std::bad_alloc raised, once room is there
// again for what the failure needs: the exception itself, the failure report and
// the end of the run. While it exists, it is the new-handler of the process.
class StorageReserve {
 public:
  static constexpr std::size_t size = 64 * 1024;

  StorageReserve() noexcept;
  ~StorageReserve();
  StorageReserve(const StorageReserve&) = delete;
  StorageReserve& operator=(const StorageReserve&) = delete;

  // Whether the reserve could be had at the start: if not, the run cannot start.
  bool taken() const { return taken_; }

 private:
  bool taken_ = false;
  void (*previous_)() = nullptr;
};

// While it exists, the signals above are the watcher's. It is made before the
// terminal is put into the run's mode, so that a termination at any time after
// finds the handler that gives the terminal back.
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

  // The signals listed above: SIGQUIT, SIGTSTP, SIGINT, SIGTERM, SIGHUP, SIGPIPE and SIGXFSZ.
  static constexpr std::size_t signalCount = 7;

 private:
  std::array<struct sigaction, signalCount> previous_{};
  bool pauseAndEchoWatched_ = false;
};

// Ends the run by the SIGTERM or SIGHUP that asked for it while the run was writing
// its stream: writes what the stream still holds, then the signal ends the process.
[[noreturn]] void endByTermination(int signal);

}  // namespace kalmirox::run
