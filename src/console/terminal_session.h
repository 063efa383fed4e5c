// The terminal a run works at, from the start of the run to its end: found from
// standard input and output, put into the run's mode, and given back as it was
// found on every way out (the destructor, release(), and releaseFromSignal() for
// the signals that end the process) and for every stop (releaseFromSignal() too; the
// keyboard's restoreMode and the screen's repaint make it the run's again).
//
// The terminal is the one of standard input, or of standard output when only that
// is a terminal. The keyboard reads it on standard input, or on the terminal of
// standard output opened for reading (so that the pause can wait for a key and the
// screen can hear the answer to its cursor query). The screen writes it on
// standard output, or, when only standard input is a terminal, on that terminal
// opened for writing (the typed line is echoed there). A terminal without cursor
// control has no screen: the run draws nothing on it, and shows the typed line
// nowhere while it is typed.
//
// The run's mode, set on the terminal's termios while the session lasts:
//   ECHO off         keys typed ahead are not echoed over the listing; they wait
//                    in the input queue, still in line mode (ICANON stays on), as
//                    whatever reads the terminal after the run expects them
//   IXON off         Ctrl+S and Ctrl+Q are no flow control
//   VQUIT  = Ctrl+S  the terminal sends SIGQUIT: the pause request
//   VSUSP  = Ctrl+P  the terminal sends SIGTSTP: the printer echo toggle
//   VINTR            stays as it is (Ctrl+C): SIGINT, the break
//   NOFLSH on        those signals leave the input queue (keys typed ahead) and the
//                    output queue (painted bytes) alone
// The old Ctrl+\ and Ctrl+Z thus have no meaning during the run. A run that is not
// in the terminal's foreground process group changes no mode and asks the
// terminal nothing, since the terminal would stop it for that.
//
// The terminal sends its signals to the whole foreground process group. So the
// keys are mapped (and IXON cleared) only when the run is a job of its own: the
// leader of its process group, with no pipe on standard output through which a
// partner of a pipeline would share the group. Inside a script or a pipeline the
// signals would reach processes that do not expect them (SIGQUIT ends a shell
// script, SIGTSTP stops it); there Ctrl+S and Ctrl+P keep the terminal's own meaning.
#pragma once

#include <memory>
#include <termios.h>

#include "console/keyboard/terminal_keys.h"
#include "console/screen/terminal_screen.h"

namespace kalmirox::console {

// The keys that the run's mode maps, as the bytes the terminal receives.
inline constexpr cc_t pauseKey = 0x13;        // Ctrl+S
inline constexpr cc_t printerEchoKey = 0x10;  // Ctrl+P

class TerminalSession {
 public:
  // Finds the terminal from what start-up recorded about standard input and output.
  // A terminal without `cursorControl` gets no screen: its keyboard only.
  TerminalSession(bool inputIsTerminal, bool outputIsTerminal, bool cursorControl = true);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // The terminal's keyboard; null when there is no terminal.
  TerminalKeys* keys() { return keys_.get(); }
  // The terminal's screen; null when there is no terminal to show it on.
  TerminalScreen* screen() { return screen_.get(); }
  // The first loss of a write to the screen when the screen is standard output
  // (DescriptorSink::loss); 0 when none was lost or the screen is elsewhere.
  int standardOutputLoss() const;
  // Whether the pause and printer-echo keys arrive as SIGQUIT and SIGTSTP.
  bool keysAsSignals() const { return keysAsSignals_; }

  // Gives the terminal back: the screen's modes, then the kept type-ahead into the
  // input queue, then the termios found at the start, unless someone else changed
  // the terminal's mode meanwhile (then theirs stays). Doing it twice does nothing more.
  void release();
  // Gives the terminal of the session that exists back from a signal handler (one
  // that ends the run, or stops it): async-signal-safe; doing it again does no harm.
  // The session stays: after a stop, console::resumeTerminal takes the terminal again.
  static void releaseFromSignal() noexcept;

 private:
  void enterRunMode();

  int keyboardFd_ = -1;
  int screenFd_ = -1;
  int ownedKeyboardFd_ = -1;  // descriptors the session opened itself
  int ownedScreenFd_ = -1;
  bool foreground_ = false;
  bool modeSet_ = false;
  bool keysAsSignals_ = false;
  termios found_{};    // the mode at the start
  termios runMode_{};  // the run's mode, as set
  std::unique_ptr<TerminalKeys> keys_;
  std::unique_ptr<TerminalScreen> screen_;
};

}  // namespace kalmirox::console
