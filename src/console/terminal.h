// The terminal's keyboard side, as the line input and the run's waits use it:
// telling a terminal from a redirected handle, the raw mode that delivers every key
// at once, and key bytes read with a time limit.
//
// The run owns every object here (the terminal session that runTool makes); the
// console hands the keyboard on through ConsoleSetup::keys. Outside a RawMode the
// terminal is in its line mode and no key byte can be read before Enter, so read
// keys only while a RawMode exists.
//
// Special keys at the terminal: Ctrl+C is SIGINT. While the run lasts, Ctrl+S is
// SIGQUIT and Ctrl+P is SIGTSTP (the run's pause and printer echo toggle); under
// RawMode with SignalKeys::off all three arrive as the bytes 3, 19 and 16 instead.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <termios.h>

namespace kalmirox::console {

// Whether the descriptor is a terminal (isatty).
bool isTerminal(int fd);

// Whether the special keys stay signals while a RawMode lasts.
enum class SignalKeys : std::uint8_t { off, on };

// While it exists, the terminal on `fd` hands over every key byte as it is typed:
// no line editing (ICANON), no echo (ECHO), Enter gives 13 (no ICRNL), Ctrl+S and
// Ctrl+Q are no flow control (IXON), Ctrl+V and Ctrl+O are plain bytes (IEXTEN),
// all 8 bits pass (ISTRIP). With SignalKeys::off, ISIG is cleared too. Output
// processing is left as it is. The mode found is restored on destruction; on a
// descriptor that is no terminal the guard does nothing.
class RawMode {
 public:
  RawMode(int fd, SignalKeys signalKeys);
  ~RawMode();
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;

  bool active() const { return active_; }

 private:
  int fd_;
  bool active_ = false;
  termios saved_{};
};

// What one wait for a key byte gave.
enum class KeyWait : std::uint8_t {
  key,          // a byte arrived
  timeout,      // none came within the time
  interrupted,  // a signal came first: a special key may have set a request, so run
                // the check point (run::checkBreak) and wait again
  closed,       // the terminal is gone (hang-up, error): no byte will come
};

// Waiting without a time limit, until a byte or a signal comes.
inline constexpr std::chrono::milliseconds waitForever{-1};

// Key bytes typed at the terminal, in the order typed.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // Waits at most `timeout` for the next byte (zero: takes only a byte already
  // waiting; waitForever: no limit). On KeyWait::key, `byte` holds it; otherwise
  // `byte` is left as it was.
  virtual KeyWait nextByte(std::uint8_t& byte, std::chrono::milliseconds timeout) = 0;
  // Drops every byte typed so far and not yet taken.
  virtual void discardTypeAhead() = 0;
};

// The key bytes of the terminal on `fd`. Bytes the run had to take from the
// terminal before anyone asked for them (typed ahead while the screen asked the
// terminal for its cursor position, or while a pause waited for its key) are kept
// here and come first, before what is still in the terminal's input queue.
class TerminalKeys final : public KeySource {
 public:
  explicit TerminalKeys(int fd) : fd_(fd) {}
  TerminalKeys(const TerminalKeys&) = delete;
  TerminalKeys& operator=(const TerminalKeys&) = delete;

  int fd() const { return fd_; }
  KeyWait nextByte(std::uint8_t& byte, std::chrono::milliseconds timeout) override;
  void discardTypeAhead() override;

  // Keeps bytes taken early; they come after the bytes kept before them.
  void keepTypeAhead(std::string_view bytes) { kept_ += bytes; }
  // Keeps every byte that is waiting in the terminal's input queue now, so that the
  // next terminalByte is one typed from now on (the pause waits for such a key).
  void keepQueuedBytes();
  // The next byte from the terminal's input queue itself, passing over the kept
  // bytes (they stay kept); otherwise as nextByte.
  KeyWait terminalByte(std::uint8_t& byte, std::chrono::milliseconds timeout);
  // Puts the kept bytes back into the terminal's input queue, for whatever reads
  // the terminal after the run (TIOCSTI; where the host refuses it they are lost).
  void returnTypeAhead();

 private:
  int fd_;
  std::string kept_;
};

}  // namespace kalmirox::console
