// The keyboard's waits outside the line input: the pause and the key prompt. Both
// read whole key presses through the terminal key decoder.
#include <cerrno>
#include <chrono>
#include <ctime>

#include "console/console_state.h"
#include "console/keyboard/key_decoder.h"
#include "console/keyboard/terminal_keys.h"
#include "failure/failure.h"

namespace kalmirox::console {
namespace {

using namespace std::chrono_literals;

// The key prompt's short pause before the type-ahead is discarded.
constexpr auto promptPause = 250ms;

// Whole key presses, decoded from one of a key source's byte reads: nextByte, or
// nextNewByte for keys typed from now on.
class KeyPresses {
 public:
  using ByteRead = KeyWait (KeySource::*)(std::uint8_t&, std::chrono::milliseconds);
  KeyPresses(KeySource& keys, ByteRead read) : keys_(keys), read_(read) {}

  // One wait for a byte, fed to the decoder: without a time limit, or within
  // escapeDelay while the decoder holds the start of a key press. `presses` gets
  // the key presses that the byte, or the time-out, completes.
  KeyWait await(TerminalKeyDecoder::Presses& presses) {
    std::uint8_t byte = 0;
    const KeyWait wait = (keys_.*read_)(byte, decoder_.holding() ? escapeDelay : waitForever);
    if (wait == KeyWait::key) presses = decoder_.feed(byte);
    if (wait == KeyWait::timeout) presses = decoder_.timeOut();
    return wait;
  }

 private:
  KeySource& keys_;
  ByteRead read_;
  TerminalKeyDecoder decoder_;
};

// What the key waits serve as it comes: a termination that came while the run
// wrote (it ends the run), and the end of a stop (the terminal is the run's again).
// The break and the pause have their own meaning there.
void serveKeyWaitRequests() {
  failure::serveRequestsNow(failure::terminationRequested | failure::resumeRequested);
}

// Ins only switches the insert mode: it is no key that ends the pause.
bool endsPause(KeyPress press) { return press != named(NamedKey::insert); }

// Holds until a key typed from now on ends the pause, a break is asked for, or the
// keyboard is gone.
void holdUntilKey(KeySource& keys) {
  KeyPresses typed(keys, &KeySource::nextNewByte);
  for (;;) {
    TerminalKeyDecoder::Presses presses;
    switch (typed.await(presses)) {
      case KeyWait::key:
      case KeyWait::timeout:
        for (KeyPress press : presses) {
          if (endsPause(press)) return;
        }
        break;
      case KeyWait::interrupted: {
        serveKeyWaitRequests();
        const unsigned seen =
            failure::takeRequests(failure::breakRequested | failure::pauseRequested);
        if ((seen & failure::breakRequested) != 0) return;
        break;
      }
      case KeyWait::closed:
        return;
    }
  }
}

// Waits for one key press of any kind.
void awaitKeyPress(KeySource& keys) {
  KeyPresses typed(keys, &KeySource::nextByte);
  for (;;) {
    TerminalKeyDecoder::Presses presses;
    const KeyWait wait = typed.await(presses);
    if (wait == KeyWait::closed || presses.count > 0) return;
    if (wait == KeyWait::interrupted) serveKeyWaitRequests();
  }
}

void sleepFor(std::chrono::nanoseconds time) {
  timespec left{static_cast<time_t>(time.count() / 1'000'000'000),
                static_cast<long>(time.count() % 1'000'000'000)};
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace

void holdForPause() {
  Console& console = theConsole();
  console.flushOutput();
  KeySource* keys = console.keyboard();
  if (keys == nullptr) return;
  RawMode raw = keys->deliverEachKey(SignalKeys::on);
  if (!raw.active()) return;
  keys->setTypeAheadAside();
  holdUntilKey(*keys);
}

void discardTypeAhead() {
  if (KeySource* keys = theConsole().keyboard(); keys != nullptr) keys->discardTypeAhead();
}

void awaitAnyKey() {
  KeySource* keys = theConsole().keyboard();
  if (keys == nullptr) return;
  RawMode raw = keys->deliverEachKey(SignalKeys::on);
  if (!raw.active()) return;
  sleepFor(promptPause);
  keys->discardTypeAhead();
  serveKeyWaitRequests();  // what came before or in the short pause
  awaitKeyPress(*keys);
}

}  // namespace kalmirox::console
