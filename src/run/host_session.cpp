#include "run/host_session.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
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

// The actions the watcher's signals had before it, for the fatal signals' handler,
// which hands each one back to its own.
std::atomic<const std::array<struct sigaction, NSIG>*> actionsBefore{nullptr};

void request(failure::RequestBit bit) {
  if (failure::detail::activeControl != nullptr) {
    failure::detail::activeControl->requests.fetch_or(bit, std::memory_order_relaxed);
  }
}

void onInterrupt(int) { request(failure::breakRequested); }
void onPauseKey(int) { request(failure::pauseRequested); }
void onPrinterEchoKey(int) { request(failure::printerEchoToggleRequested); }
void onContinue(int) { request(failure::resumeRequested); }

// The first of the ending signals that come while the run writes its stream.
void requestTermination(int signal) {
  if (failure::detail::activeControl == nullptr) return;
  int none = 0;
  failure::detail::activeControl->terminationSignal.compare_exchange_strong(none, signal);
  request(failure::terminationRequested);
}

// SA_RESETHAND has put the default action back and SA_NODEFER left the signal
// unblocked, so a second one ends the process at once; the other ending signals
// are blocked meanwhile (sa_mask). The raised signal ends the process. When the
// run goes on to finish its write, or the step that defers a termination
// (TerminationDeferral), it finds errno as the signal found it.
void onTermination(int signal) {
  const int interruptedErrno = errno;
  const bool deferred =
      failure::detail::activeControl != nullptr &&
      failure::detail::activeControl->terminationDeferred.load(std::memory_order_relaxed);
  const bool written = !deferred && console::writeStreamFromSignal();
  console::HostConsole::releaseFromSignal();
  if (!written) {
    requestTermination(signal);
    errno = interruptedErrno;
    return;
  }
  ::raise(signal);
}

// The signal is blocked while its handler runs: raised again here, it comes once
// the handler returns, to the action put back; a fault of an instruction comes
// again by itself as the instruction runs again.
void onFatal(int signal, siginfo_t* info, void*) {
  console::HostConsole::releaseFromSignal();
  struct sigaction before {};
  before.sa_handler = SIG_DFL;
  if (const auto* actions = actionsBefore.load(std::memory_order_relaxed); actions != nullptr) {
    before = (*actions)[static_cast<std::size_t>(signal)];
  }
  ::sigaction(signal, &before, nullptr);
  if (info == nullptr || info->si_code <= 0) ::raise(signal);  // sent by a process
}

// The stop comes from the signal's own default action, while the handler waits
// for it with the signal unblocked; the process goes on there. Where the host
// discards the stop (an orphaned process group), it goes on at once. Either way the
// terminal is to be the run's again.
void onStop(int signal) {
  const int interruptedErrno = errno;
  console::HostConsole::releaseFromSignal();
  struct sigaction own {};
  struct sigaction stopping {};
  stopping.sa_handler = SIG_DFL;
  sigemptyset(&stopping.sa_mask);
  ::sigaction(signal, &stopping, &own);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::raise(signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);  // the process stops here
  ::sigprocmask(SIG_BLOCK, &only, nullptr);
  ::sigaction(signal, &own, nullptr);
  request(failure::resumeRequested);
  errno = interruptedErrno;
}

enum class Role : std::uint8_t {
  breakKey,
  pauseKey,
  printerEchoKey,
  ending,
  fatal,
  stop,
  resume,
  ignored,
};

struct Taken {
  int signal;
  Role role;
};

// The signals a watcher takes at its start, with their roles; the real-time
// signals join the ending ones (their numbers are known only at run time). SIGQUIT
// and SIGTSTP become the pause and printer-echo keys later, where the terminal
// maps those keys onto them.
constexpr Taken rolesAtStart[] = {
    {SIGINT, Role::breakKey},  {SIGQUIT, Role::ending},  {SIGTSTP, Role::stop},
    {SIGTTIN, Role::stop},     {SIGTTOU, Role::stop},    {SIGCONT, Role::resume},
    {SIGWINCH, Role::resume},  {SIGHUP, Role::ending},   {SIGTERM, Role::ending},
    {SIGUSR1, Role::ending},   {SIGUSR2, Role::ending},  {SIGALRM, Role::ending},
    {SIGVTALRM, Role::ending}, {SIGPROF, Role::ending},  {SIGXCPU, Role::ending},
    {SIGIO, Role::ending},
#ifdef SIGPWR
    {SIGPWR, Role::ending},
#endif
#ifdef SIGSTKFLT
    {SIGSTKFLT, Role::ending},
#endif
    {SIGSEGV, Role::fatal},    {SIGBUS, Role::fatal},    {SIGFPE, Role::fatal},
    {SIGILL, Role::fatal},     {SIGABRT, Role::fatal},   {SIGTRAP, Role::fatal},
    {SIGSYS, Role::fatal},     {SIGPIPE, Role::ignored}, {SIGXFSZ, Role::ignored},
};

template <class Each>
void forEachRoleAtStart(Each each) {
  for (const Taken& taken : rolesAtStart) each(taken.signal, taken.role);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) each(signal, Role::ending);
}

// Every signal that ends the run by its handler: blocked while one of them is served.
sigset_t endingSignals() {
  sigset_t set;
  sigemptyset(&set);
  forEachRoleAtStart([&set](int signal, Role role) {
    if (role == Role::ending) sigaddset(&set, signal);
  });
  return set;
}

// The action of a role; `ending` is endingSignals(), worked out once by the caller.
struct sigaction actionFor(Role role, const sigset_t& ending) {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  switch (role) {
    case Role::breakKey:
      action.sa_handler = onInterrupt;
      break;
    case Role::pauseKey:
      action.sa_handler = onPauseKey;
      break;
    case Role::printerEchoKey:
      action.sa_handler = onPrinterEchoKey;
      break;
    case Role::ending:
      action.sa_handler = onTermination;
      action.sa_flags = SA_RESETHAND | SA_NODEFER;
      action.sa_mask = ending;
      break;
    case Role::fatal:
      action.sa_sigaction = onFatal;
      action.sa_flags = SA_SIGINFO;
      break;
    case Role::stop:
      action.sa_handler = onStop;
      for (int stop : {SIGTSTP, SIGTTIN, SIGTTOU}) sigaddset(&action.sa_mask, stop);
      break;
    case Role::resume:
      action.sa_handler = onContinue;
      break;
    case Role::ignored:
      action.sa_handler = SIG_IGN;
      break;
  }
  return action;
}

// Every signal held back while it exists: while the watcher's actions change hands,
// a signal that comes waits, so that one ignored at the start finds its SIG_IGN put
// back (which discards it) and never the handler that was there for a moment.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &before_);
  }
  ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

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
  // Given back by the signal's handler already, the terminal may have been taken
  // again since (a raw mode's end, a key wait).
  console::HostConsole::releaseFromSignal();
  ::raise(signal);  // the default action, since the handler was reset
  std::_Exit(128 + signal);
}

KeyboardWatcher::KeyboardWatcher() {
  actionsBefore.store(&previous_);
  const sigset_t ending = endingSignals();
  SignalsHeld held;
  forEachRoleAtStart([this, &ending](int signal, Role role) {
    take(signal, actionFor(role, ending), role == Role::ignored);
  });
}

// One request both sets the action and reports the one before; an action that was
// ignored (and is to stay so) is put back at once, while the signals are held.
void KeyboardWatcher::take(int signal, const struct sigaction& action, bool evenIfIgnored) {
  const auto at = static_cast<std::size_t>(signal);
  if (taken_.test(at)) {
    ::sigaction(signal, &action, nullptr);
    return;
  }
  struct sigaction found {};
  if (::sigaction(signal, &action, &found) != 0) return;  // no such signal here
  const bool ignored = (found.sa_flags & SA_SIGINFO) == 0 && found.sa_handler == SIG_IGN;
  if (ignored && !evenIfIgnored) {
    ::sigaction(signal, &found, nullptr);
    return;
  }
  previous_[at] = found;
  taken_.set(at);
}

void KeyboardWatcher::watchPauseAndEchoKeys() {
  const sigset_t ending = endingSignals();
  SignalsHeld held;
  take(SIGQUIT, actionFor(Role::pauseKey, ending));
  take(SIGTSTP, actionFor(Role::printerEchoKey, ending));
}

KeyboardWatcher::~KeyboardWatcher() {
  for (int signal = 1; signal < NSIG; ++signal) {
    if (taken_.test(static_cast<std::size_t>(signal))) {
      ::sigaction(signal, &previous_[static_cast<std::size_t>(signal)], nullptr);
    }
  }
  actionsBefore.store(nullptr);
}

}  // namespace kalmirox::run
