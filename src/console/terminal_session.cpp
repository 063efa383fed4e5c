#include "console/terminal_session.h"

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalmirox::console {
namespace {

// The session a signal handler gives back: the one that exists, published only once
// its descriptors and saved mode are in place. A handler can reach nothing but a
// process-wide pointer.
std::atomic<TerminalSession*> signalSession{nullptr};

// The terminal device behind `fd`, opened anew with `flags`; -1 when it cannot be.
int openTerminalOf(int fd, int flags) {
  flags |= O_NOCTTY | O_CLOEXEC;
  if (const char* name = ::ttyname(fd); name != nullptr) {
    int opened = ::open(name, flags);
    if (opened >= 0) return opened;
  }
  return ::open("/dev/tty", flags);
}

// True when the run is a job of its own: its process group's leader, with no
// pipeline partner behind standard output to share the group.
bool runIsOwnJob() {
  struct stat output {};
  bool outputIsPipe = ::fstat(STDOUT_FILENO, &output) == 0 && S_ISFIFO(output.st_mode);
  return ::getpgrp() == ::getpid() && !outputIsPipe;
}

bool sameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(std::begin(a.c_cc), std::end(a.c_cc), b.c_cc);
}

}  // namespace

TerminalSession::TerminalSession(bool inputIsTerminal, bool outputIsTerminal, bool cursorControl) {
  if (inputIsTerminal) {
    keyboardFd_ = STDIN_FILENO;
  } else if (outputIsTerminal) {
    keyboardFd_ = ownedKeyboardFd_ = openTerminalOf(STDOUT_FILENO, O_RDONLY);
  }
  if (outputIsTerminal) {
    screenFd_ = STDOUT_FILENO;
  } else if (inputIsTerminal && cursorControl) {
    screenFd_ = ownedScreenFd_ = openTerminalOf(STDIN_FILENO, O_WRONLY);
  }
  if (keyboardFd_ >= 0) {
    foreground_ = ::tcgetpgrp(keyboardFd_) == ::getpgrp();
    keys_ = std::make_unique<TerminalKeys>(keyboardFd_);
  }
  if (screenFd_ >= 0 && cursorControl) {
    screen_ = std::make_unique<TerminalScreen>(screenFd_, foreground_ ? keys_.get() : nullptr);
  }
  if (foreground_) enterRunMode();
  signalSession.store(this);
}

TerminalSession::~TerminalSession() {
  release();
  if (ownedKeyboardFd_ >= 0) ::close(ownedKeyboardFd_);
  if (ownedScreenFd_ >= 0) ::close(ownedScreenFd_);
}

int TerminalSession::standardOutputLoss() const {
  return screenFd_ == STDOUT_FILENO && screen_ != nullptr ? screen_->outputLoss() : 0;
}

void TerminalSession::enterRunMode() {
  if (::tcgetattr(keyboardFd_, &found_) != 0) return;
  runMode_ = found_;
  runMode_.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  runMode_.c_lflag |= NOFLSH;
  bool mapKeys = runIsOwnJob();
  if (mapKeys) {
    runMode_.c_iflag &= ~static_cast<tcflag_t>(IXON);
    runMode_.c_cc[VQUIT] = pauseKey;
    runMode_.c_cc[VSUSP] = printerEchoKey;
  }
  if (!setTerminalMode(keyboardFd_, runMode_)) return;
  keysAsSignals_ = mapKeys;
  // What the terminal made of it, so that the end compares like with like.
  ::tcgetattr(keyboardFd_, &runMode_);
  keys_->keepMode(&runMode_);
  modeSet_ = true;
}

void TerminalSession::release() {
  signalSession.store(nullptr);
  if (screen_ != nullptr) screen_->release();
  if (!modeSet_) return;
  modeSet_ = false;
  keys_->keepMode(nullptr);
  keys_->returnTypeAhead();
  termios now{};
  if (::tcgetattr(keyboardFd_, &now) == 0 && sameMode(now, runMode_)) {
    setTerminalMode(keyboardFd_, found_);
  }
}

void TerminalSession::releaseFromSignal() noexcept {
  const TerminalSession* session = signalSession.load();
  if (session == nullptr) return;
  if (session->screen_ != nullptr) session->screen_->releaseFromSignal();
  // Also from inside the line input's raw mode: the mode found at the start. Also
  // when the shell has taken the terminal's foreground already: it may go on as
  // soon as the rest of the job has stopped, before this stop's handler has run.
  if (session->modeSet_) setTerminalMode(session->keyboardFd_, session->found_);
}

}  // namespace kalmirox::console
