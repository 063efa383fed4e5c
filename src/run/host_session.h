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
// Every other signal whose default action ends the process, or stops it, is the
// watcher's too, so that the terminal is never left in the run's mode:
//   ending   SIGHUP, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
//            SIGIO, SIGPWR, SIGSTKFLT, the real-time signals, and SIGQUIT where it
//            is no key: the stream route's bytes collected so far are written (the
//            listing they hold is not lost), the terminal is given back
//            (HostConsole::releaseFromSignal), and the same signal ends the process,
//            as it would have without the handler. When one comes while the run is
//            itself writing those bytes, the handler leaves them to that write and
//            the run ends by the signal at its next check point (endByTermination).
//            A second one ends the process at once, also while the handler waits
//            for a slow reader; the other ending signals wait meanwhile.
//   fatal    SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS: the terminal
//            is given back, nothing more (the run's memory may be what failed), and
//            the signal goes on to the action it had before the run: a fault comes
//            again as its instruction runs again, a signal sent is sent again.
//   stop     SIGTSTP where it is no key, SIGTTIN, SIGTTOU: the terminal is given back
//            (HostConsole::releaseFromSignal), the process stops by the signal, and
//            once it goes on the resume is asked for.
//   SIGCONT  the resume request: the next check point or wait sets the run's
//            terminal mode again and repaints the screen (console::resumeTerminal).
//   SIGWINCH the same request: the terminal changed its size, which the repaint
//            takes anew (W and R, the scroll region); several that come before it
//            is served make one repaint at the last size.
// SIGPIPE is ignored: a write to a closed pipe fails and its bytes are lost.
// SIGXFSZ is ignored: a write past the file-size limit fails (EFBIG), its bytes are
// lost, and the run goes on to report it at its end.
// SIGKILL and SIGSTOP cannot be caught: after them the terminal stays as the run
// left it (a SIGCONT after SIGSTOP still sets it again and repaints). SIGCHLD and
// SIGURG are ignored by default and left so.
//
// A signal that is ignored when the run starts (SIGHUP under nohup, SIGINT and
// SIGQUIT in a script's background job) stays ignored: the watcher never takes it.
// No handler is made with SA_RESTART: an interrupted wait (a read of a FIFO or of
// the terminal) sees the signal and runs the check point of its wait.
#pragma once

#include <array>
#include <bitset>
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

// While it exists, the signals above are the watcher's (SIGQUIT and SIGTSTP as the
// ending and stop signals they are by default, until watchPauseAndEchoKeys), and
// the actions they had before it come back with its end. It is made before the
// terminal is put into the run's mode, so that an ending signal at any time after
// finds the handler that gives the terminal back. One exists at a time.
class KeyboardWatcher {
 public:
  KeyboardWatcher();
  ~KeyboardWatcher();
  KeyboardWatcher(const KeyboardWatcher&) = delete;
  KeyboardWatcher& operator=(const KeyboardWatcher&) = delete;

  // Takes SIGQUIT and SIGTSTP as the pause and printer-echo requests: only when the
  // terminal session maps those keys onto them; else the signals keep their own
  // meaning (Ctrl+\ ends the run and Ctrl+Z stops it, the terminal given back).
  void watchPauseAndEchoKeys();

 private:
  // Makes `action` the signal's, unless the signal was ignored at the start and
  // `evenIfIgnored` is not set; the action before the first take is kept.
  // REQUIRES: every signal is held (blocked) meanwhile.
  void take(int signal, const struct sigaction& action, bool evenIfIgnored = false);

  // By signal number. Only the entries of the signals taken are ever set or read,
  // so the start leaves the others unset rather than clear the whole table.
  std::array<struct sigaction, NSIG> previous_;
  std::bitset<NSIG> taken_;  // the signals whose action is the watcher's
};

// Ends the run by the signal that asked for it while the run was writing its
// stream: writes what the stream still holds, then the signal ends the process.
[[noreturn]] void endByTermination(int signal);

}  // namespace kalmirox::run
