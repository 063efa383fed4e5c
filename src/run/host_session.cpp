#include "run/host_session.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <string>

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

// SA_RESETHAND has put the default action back; the raised signal is blocked while
// the handler runs and ends the process as soon as it returns.
void onTermination(int signal) {
  console::TerminalSession::releaseFromSignal();
  ::raise(signal);
}

struct Handled {
  int signal;
  void (*handler)(int);
  unsigned flags;
};
// The first two only once the terminal maps the pause and echo keys onto them.
constexpr std::size_t pauseAndEchoSignals = 2;
constexpr std::array<Handled, KeyboardWatcher::signalCount> handledSignals{{
    {SIGQUIT, onPauseKey, 0},
    {SIGTSTP, onPrinterEchoKey, 0},
    {SIGINT, onInterrupt, 0},
    {SIGTERM, onTermination, SA_RESETHAND},
    {SIGHUP, onTermination, SA_RESETHAND},
    {SIGPIPE, nullptr, 0},  // ignored
}};

void handle(const Handled& handled, struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = handled.handler != nullptr ? handled.handler : SIG_IGN;
  action.sa_flags = static_cast<int>(handled.flags);  // no SA_RESTART: waits see the signal
  sigemptyset(&action.sa_mask);
  sigaction(handled.signal, &action, previous);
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
