#include "console/keyboard/terminal_keys.h"

#include <cerrno>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace kalmirox::console {

bool isTerminal(int fd) { return ::isatty(fd) != 0; }

bool setTerminalMode(int fd, const termios& mode) {
  int result = 0;
  do {
    result = ::tcsetattr(fd, TCSANOW, &mode);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

RawMode::RawMode(int fd, SignalKeys signalKeys, KeptMode* kept) : fd_(fd) {
  if (::tcgetattr(fd, &saved_) != 0) return;
  termios raw = saved_;
  // Input: CR stays CR, no LF/CR swaps or dropping, no XON/XOFF, all 8 bits.
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
  // Local: every byte at once, not echoed, Ctrl+V and Ctrl+O without meaning.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  if (signalKeys == SignalKeys::off) raw.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  // A read returns as soon as one byte is there.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  active_ = changed_ = setTerminalMode(fd, raw);
  if (changed_ && kept != nullptr) {
    keptMode_ = kept;
    keptBefore_ = *kept;
    *kept = {.mode = raw, .known = true};
  }
}

RawMode::~RawMode() {
  if (changed_) setTerminalMode(fd_, saved_);
  if (keptMode_ != nullptr) *keptMode_ = keptBefore_;
}

KeyWait TerminalKeys::nextByte(std::uint8_t& byte, std::chrono::milliseconds timeout) {
  if (!kept_.empty()) {
    byte = static_cast<std::uint8_t>(kept_.front());
    kept_.erase(0, 1);
    return KeyWait::key;
  }
  return nextNewByte(byte, timeout);
}

void TerminalKeys::setTypeAheadAside() {
  std::uint8_t byte = 0;
  while (nextNewByte(byte, std::chrono::milliseconds{0}) == KeyWait::key) {
    kept_ += static_cast<char>(byte);
  }
}

KeyWait TerminalKeys::nextNewByte(std::uint8_t& byte, std::chrono::milliseconds timeout) {
  pollfd waiting{fd_, POLLIN, 0};
  // waitForever arrives here as -1, which poll takes as no time limit.
  int ready = ::poll(&waiting, 1, static_cast<int>(timeout.count()));
  if (ready < 0) return errno == EINTR ? KeyWait::interrupted : KeyWait::closed;
  if (ready == 0) return KeyWait::timeout;
  char got = 0;
  ssize_t count = ::read(fd_, &got, 1);
  if (count == 1) {
    byte = static_cast<std::uint8_t>(got);
    return KeyWait::key;
  }
  if (count < 0 && errno == EINTR) return KeyWait::interrupted;
  if (count < 0 && errno == EAGAIN) return KeyWait::timeout;
  // A hang-up also makes poll report the descriptor as ready; the read then gives 0 bytes or an
  // error and ends up here.
  return KeyWait::closed;
}

void TerminalKeys::discardTypeAhead() {
  kept_.clear();
  while (::tcflush(fd_, TCIFLUSH) != 0 && errno == EINTR) {
  }
}

void TerminalKeys::restoreMode() {
  if (keptMode_.known && ::tcgetpgrp(fd_) == ::getpgrp()) setTerminalMode(fd_, keptMode_.mode);
}

void TerminalKeys::keepMode(const termios* mode) {
  keptMode_.known = mode != nullptr;
  if (mode != nullptr) keptMode_.mode = *mode;
}

void TerminalKeys::returnTypeAhead() {
  for (char byte : kept_) {
    if (::ioctl(fd_, TIOCSTI, &byte) != 0) break;
  }
  kept_.clear();
}

}  // namespace kalmirox::console
