#include "run/host_session.h"

#include <termios.h>
#include <unistd.h>

#include "run/run.h"

namespace kalmirox::run {
namespace {

void onInterrupt(int) {
  if (detail::activeControl != nullptr) {
    detail::activeControl->requests.fetch_or(breakRequested, std::memory_order_relaxed);
  }
}

// One byte from the terminal in non-canonical mode without echo.
void readOneKey() {
  termios saved{};
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return;
  termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  char key = 0;
  while (read(STDIN_FILENO, &key, 1) < 0 && detail::activeControl != nullptr &&
         (detail::activeControl->requests.load() & breakRequested) == 0) {
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

}  // namespace

KeyboardWatcher::KeyboardWatcher() {
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &previousInterrupt_);
  // A closed pipe on standard output loses the bytes; the run goes on.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &previousPipe_);
}

KeyboardWatcher::~KeyboardWatcher() {
  sigaction(SIGINT, &previousInterrupt_, nullptr);
  sigaction(SIGPIPE, &previousPipe_, nullptr);
}

void holdForPause() {
  if (isatty(STDIN_FILENO) != 0) readOneKey();
}

void discardTypeAhead() {
  if (isatty(STDIN_FILENO) != 0) tcflush(STDIN_FILENO, TCIFLUSH);
}

void awaitAnyKey() {
  if (isatty(STDIN_FILENO) == 0) return;
  discardTypeAhead();
  readOneKey();
}

}  // namespace kalmirox::run
