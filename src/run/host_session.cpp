#include "run/host_session.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <new>
#include <string>
#include <unistd.h>
#include <utility>

#include "console/console.h"
#include "console/terminal.h"
#include "console/terminal_session.h"
#include "run/run.h"

namespace kalmirox::run {
namespace {

using namespace std::chrono_literals;
using console::KeyWait;

// The key prompt's short pause before the type-ahead is discarded.
constexpr auto promptPause = 250ms;
// How long the rest of a key's escape sequence may take to arrive.
constexpr auto sequenceGap = 30ms;

void request(RequestBit bit) {
  if (detail::activeControl != nullptr) {
    detail::activeControl->requests.fetch_or(bit, std::memory_order_relaxed);
  }
}

void onInterrupt(int) { request(breakRequested); }
void onPauseKey(int) { request(pauseRequested); }
void onPrinterEchoKey(int) { request(printerEchoToggleRequested); }

// The first of the termination signals that come while the run writes its stream.
void requestTermination(int signal) {
  if (detail::activeControl == nullptr) return;
  int none = 0;
  detail::activeControl->terminationSignal.compare_exchange_strong(none, signal);
  request(terminationRequested);
}

// SA_RESETHAND has put the default action back and SA_NODEFER left the signal
// unblocked, so a second one ends the process at once; the other termination
// signal is blocked meanwhile (sa_mask). The raised signal ends the process. When
// the run goes on to finish its write, it finds errno as the signal found it.
void onTermination(int signal) {
  const int interruptedErrno = errno;
  const bool written = console::writeStreamFromSignal();
  console::TerminalSession::releaseFromSignal();
  if (!written) {
    requestTermination(signal);
    errno = interruptedErrno;
    return;
  }
  ::raise(signal);
}

struct Handled {
  int signal;
  void (*handler)(int);
  unsigned flags;
  int alsoBlocked;  // while the handler runs; 0 for none
};
// The first two only once the terminal maps the pause and echo keys onto them.
constexpr std::size_t pauseAndEchoSignals = 2;
constexpr unsigned terminationFlags = SA_RESETHAND | SA_NODEFER;
constexpr std::array<Handled, KeyboardWatcher::signalCount> handledSignals{{
    {SIGQUIT, onPauseKey, 0, 0},
    {SIGTSTP, onPrinterEchoKey, 0, 0},
    {SIGINT, onInterrupt, 0, 0},
    {SIGTERM, onTermination, terminationFlags, SIGHUP},
    {SIGHUP, onTermination, terminationFlags, SIGTERM},
    {SIGPIPE, nullptr, 0, 0},  // ignored
    {SIGXFSZ, nullptr, 0, 0},  // ignored
}};

void handle(const Handled& handled, struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = handled.handler != nullptr ? handled.handler : SIG_IGN;
  action.sa_flags = static_cast<int>(handled.flags);  // no SA_RESTART: waits see the signal
  sigemptyset(&action.sa_mask);
  if (handled.alsoBlocked != 0) sigaddset(&action.sa_mask, handled.alsoBlocked);
  sigaction(handled.signal, &action, previous);
}

// The new-handler while a StorageReserve exists.
void onStorageExhausted() {
  std::free(std::exchange(detail::storageReserve, nullptr));
  throw std::bad_alloc();
}

console::TerminalKeys* watchedKeys() {
  return detail::activeControl != nullptr ? detail::activeControl->keyboard : nullptr;
}

// Reads the rest of a key whose first byte was `first`: an escape sequence comes
// in a burst. Returns false for Ins (CSI 2 ~), which does not count as a key here.
bool finishKey(console::TerminalKeys& keys, std::uint8_t first) {
  if (first != 0x1B) return true;
  std::uint8_t byte = 0;
  if (keys.terminalByte(byte, sequenceGap) != KeyWait::key) return true;  // Esc itself
  if (byte == 'O') {
    keys.terminalByte(byte, sequenceGap);
    return true;
  }
  if (byte != '[') return true;  // Alt with a key
  std::string parameters;
  while (keys.terminalByte(byte, sequenceGap) == KeyWait::key) {
    if (byte >= 0x40 && byte <= 0x7E) return !(byte == '~' && parameters == "2");
    parameters += static_cast<char>(byte);
  }
  return true;
}

void sleepFor(std::chrono::nanoseconds time) {
  timespec left{static_cast<time_t>(time.count() / 1'000'000'000),
                static_cast<long>(time.count() % 1'000'000'000)};
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace

ClosedStreams claimStandardStreams() noexcept {
  ClosedStreams closed;
  bool* const wasClosed[] = {&closed.input, &closed.output, &closed.error};
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    *wasClosed[fd] = true;
    // The lowest free number is this one: the ones below are open or claimed.
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
  return closed;
}

StorageReserve::StorageReserve() noexcept {
  detail::storageReserve = std::malloc(size);
  taken_ = detail::storageReserve != nullptr;
  previous_ = std::set_new_handler(onStorageExhausted);
}

StorageReserve::~StorageReserve() {
  std::set_new_handler(previous_);
  std::free(std::exchange(detail::storageReserve, nullptr));
}

void endByTermination(int signal) {
  console::theConsole().flushOutput();
  ::raise(signal);  // the default action, since the handler was reset
  std::_Exit(128 + signal);
}

KeyboardWatcher::KeyboardWatcher() {
  for (std::size_t i = pauseAndEchoSignals; i < handledSignals.size(); ++i) {
    handle(handledSignals[i], &previous_[i]);
  }
}

void KeyboardWatcher::watchPauseAndEchoKeys() {
  if (pauseAndEchoWatched_) return;
  for (std::size_t i = 0; i < pauseAndEchoSignals; ++i) handle(handledSignals[i], &previous_[i]);
  pauseAndEchoWatched_ = true;
}

KeyboardWatcher::~KeyboardWatcher() {
  std::size_t first = pauseAndEchoWatched_ ? 0 : pauseAndEchoSignals;
  for (std::size_t i = first; i < handledSignals.size(); ++i) {
    sigaction(handledSignals[i].signal, &previous_[i], nullptr);
  }
}

void holdForPause() {
  console::theConsole().flushOutput();
  console::TerminalKeys* keys = watchedKeys();
  if (keys == nullptr) return;
  console::RawMode raw(keys->fd(), console::SignalKeys::on);
  if (!raw.active()) return;
  keys->keepQueuedBytes();
  for (;;) {
    std::uint8_t byte = 0;
    switch (keys->terminalByte(byte, console::waitForever)) {
      case KeyWait::key:
        if (finishKey(*keys, byte)) return;
        break;
      case KeyWait::interrupted: {
        unsigned seen = detail::activeControl->requests.fetch_and(
            ~unsigned{breakRequested | pauseRequested}, std::memory_order_relaxed);
        if ((seen & breakRequested) != 0) return;
        break;
      }
      case KeyWait::timeout:
        break;
      case KeyWait::closed:
        return;
    }
  }
}

void discardTypeAhead() {
  if (console::TerminalKeys* keys = watchedKeys(); keys != nullptr) keys->discardTypeAhead();
}

void awaitAnyKey() {
  console::TerminalKeys* keys = watchedKeys();
  if (keys == nullptr) return;
  console::RawMode raw(keys->fd(), console::SignalKeys::on);
  if (!raw.active()) return;
  sleepFor(promptPause);
  keys->discardTypeAhead();
  for (;;) {
    std::uint8_t byte = 0;
    KeyWait got = keys->nextByte(byte, console::waitForever);
    if (got == KeyWait::key) {
      finishKey(*keys, byte);
      return;
    }
    if (got == KeyWait::closed) return;
  }
}

}  // namespace kalmirox::run
