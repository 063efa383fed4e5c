#include "run/host_session.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <unistd.h>
#include <utility>

#include "console/console.h"
#include "failure/failure.h"

namespace kalmirox::run {
namespace {

// The reserve a StorageReserve holds, for its new-handler, which can reach nothing
// but a process-wide pointer.
void* storageReserve = nullptr;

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
// the run goes on to finish its write, or the step that defers a termination
// (TerminationDeferral), it finds errno as the signal found it.
void onTermination(int signal) {
  const int interruptedErrno = errno;
  const bool deferred = detail::activeControl != nullptr &&
                        detail::activeControl->terminationDeferred.load(std::memory_order_relaxed);
  const bool written = !deferred && console::writeStreamFromSignal();
  console::HostConsole::releaseFromSignal();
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
  std::free(std::exchange(storageReserve, nullptr));
  throw std::bad_alloc();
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
  storageReserve = std::malloc(size);
  taken_ = storageReserve != nullptr;
  previous_ = std::set_new_handler(onStorageExhausted);
}

StorageReserve::~StorageReserve() {
  std::set_new_handler(previous_);
  std::free(std::exchange(storageReserve, nullptr));
}

void endByTermination(int signal) {
  console::flushOutput();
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

}  // namespace kalmirox::run
