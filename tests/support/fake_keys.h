// A keyboard in memory for the tests of the code that reads keys: the line input,
// the pause and the key prompt. It plays a script of what is typed while the code
// waits, after the keys that were typed ahead before it began.
//
//   FakeKeys keys;
//   keys.typedAhead("ab").bytes("\x1b[2~").then(FakeKeys::pause).slowly("k\r");
//
// The bytes of the script up to its next pause have been typed already when the
// code looks: they are type-ahead too, and a discard drops them with the rest. A
// pause stands for a moment in which no key comes (one wait times out); the
// request events for a special key pressed then (its request set, the wait
// interrupted). After the script the keyboard is closed.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>

#include "console/keyboard/terminal_keys.h"
#include "failure/failure.h"

namespace kalmirox::support {

class FakeKeys final : public console::KeySource {
 public:
  static constexpr int pause = -1;
  static constexpr int requestBreak = -2;   // Ctrl+Break
  static constexpr int requestPause = -3;   // Ctrl+Num Lock
  static constexpr int requestResume = -4;  // the end of a stop (SIGCONT)

  // Bytes typed before the code under test began to read.
  FakeKeys& typedAhead(const std::string& typed) {
    typedAhead_ += typed;
    return *this;
  }
  FakeKeys& bytes(const std::string& typed) {
    for (char c : typed) script_.push_back(static_cast<unsigned char>(c));
    return *this;
  }
  // Each character with a pause after it, as typed by hand.
  FakeKeys& slowly(const std::string& typed) {
    for (char c : typed) script_.insert(script_.end(), {static_cast<unsigned char>(c), pause});
    return *this;
  }
  FakeKeys& then(int event) {
    script_.push_back(event);
    return *this;
  }

  // No terminal: the keys come one by one in any case.
  console::RawMode deliverEachKey(console::SignalKeys) override {
    return console::RawMode::notNeeded();
  }
  console::KeyWait nextByte(std::uint8_t& byte, std::chrono::milliseconds timeout) override {
    if (typedAhead_.empty()) return nextNewByte(byte, timeout);
    byte = static_cast<std::uint8_t>(typedAhead_.front());
    typedAhead_.erase(0, 1);
    return console::KeyWait::key;
  }
  void setTypeAheadAside() override {
    while (!script_.empty() && script_.front() >= 0) {
      typedAhead_ += static_cast<char>(script_.front());
      script_.pop_front();
    }
  }
  console::KeyWait nextNewByte(std::uint8_t& byte, std::chrono::milliseconds) override {
    if (script_.empty()) return console::KeyWait::closed;
    int next = script_.front();
    script_.pop_front();
    switch (next) {
      case pause:
        return console::KeyWait::timeout;
      case requestBreak:
        return interrupt(failure::breakRequested);
      case requestPause:
        return interrupt(failure::pauseRequested);
      case requestResume:
        return interrupt(failure::resumeRequested);
      default:
        byte = static_cast<std::uint8_t>(next);
        return console::KeyWait::key;
    }
  }
  void discardTypeAhead() override {
    ++discards;
    typedAhead_.clear();
    while (!script_.empty() && script_.front() >= 0) script_.pop_front();
  }

  // Every byte not read yet: the type-ahead, then the script's bytes.
  std::string unread() const {
    std::string bytes = typedAhead_;
    for (int next : script_) {
      if (next >= 0) bytes += static_cast<char>(next);
    }
    return bytes;
  }

  void restoreMode() override { ++modeRestores; }

  int discards = 0;
  int modeRestores = 0;

 private:
  console::KeyWait interrupt(failure::RequestBit request) {
    failure::detail::activeControl->requests.fetch_or(request);
    return console::KeyWait::interrupted;
  }

  std::string typedAhead_;
  std::deque<int> script_;
};

}  // namespace kalmirox::support
