// The terminal's keyboard side, as the line input and the key waits use it:
// telling a terminal from a redirected handle, the raw mode that delivers every key
// at once, and key bytes read with a time limit.
//
// The console's host side owns every object here (its terminal session, HostConsole
// in console.h); the run's console is handed the keyboard through
// ConsoleSetup::keyboard. Outside a RawMode
// the terminal is in its line mode and no key byte can be read before Enter, so read
// keys only while the RawMode of KeySource::deliverEachKey exists.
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

// Sets the terminal's mode (tcsetattr, at once), again when a signal interrupts the
// request (a stop of a run in the background, SIGTTOU, ends so). False when refused.
bool setTerminalMode(int fd, const termios& mode);

// The terminal mode the run keeps in force on its keyboard, as last set: the run's
// mode (terminal_session.h), or the RawMode that lasts. After a stop gave the
// terminal back, it is set again (KeySource::restoreMode).
struct KeptMode {
  termios mode{};
  bool known = false;
};

// While it exists, the terminal on `fd` hands over every key byte as it is typed:
// no line editing (ICANON), no echo (ECHO), Enter gives 13 (no ICRNL), Ctrl+S and
// Ctrl+Q are no flow control (IXON), Ctrl+V and Ctrl+O are plain bytes (IEXTEN),
// all 8 bits pass (ISTRIP). With SignalKeys::off, ISIG is cleared too. Output
// processing is left as it is. The mode found is restored on destruction; on a
// descriptor that is no terminal the guard does nothing.
class RawMode {
 public:
  // `kept`, when given, is noted the raw mode while it lasts, and what it was after.
  RawMode(int fd, SignalKeys signalKeys, KeptMode* kept = nullptr);
  // For keys that come one by one without any terminal mode (a test's key source):
  // active, and nothing is changed.
  static RawMode notNeeded() { return RawMode(); }
  ~RawMode();
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;

  bool active() const { return active_; }

 private:
  RawMode() : active_(true) {}

  int fd_ = -1;
  bool active_ = false;
  bool changed_ = false;  // the mode found is to be restored
  termios saved_{};
  KeptMode* keptMode_ = nullptr;
  KeptMode keptBefore_{};
};

// What one wait for a key byte gave.
enum class KeyWait : std::uint8_t {
  key,          // a byte arrived
  timeout,      // none came within the time
  interrupted,  // a signal came first: a special key may have set a request, so run
                // the check point (failure::checkBreak) and wait again
  closed,       // the terminal is gone (hang-up, error): no byte will come
};

// Waiting without a time limit, until a byte or a signal comes.
inline constexpr std::chrono::milliseconds waitForever{-1};

// Key bytes typed at the terminal, in the order typed. Bytes typed and not yet
// taken are the type-ahead.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // While the returned guard exists, every key byte comes as it is typed (RawMode).
  // When its active() is false, no key can be read and none may be waited for.
  virtual RawMode deliverEachKey(SignalKeys signalKeys) = 0;
  // Waits at most `timeout` for the next byte (zero: takes only a byte already
  // waiting; waitForever: no limit). On KeyWait::key, `byte` holds it; otherwise
  // `byte` is left as it was.
  virtual KeyWait nextByte(std::uint8_t& byte, std::chrono::milliseconds timeout) = 0;
  // Sets the whole type-ahead aside: it stays ahead, in order, for nextByte, and
  // nextNewByte gives only bytes typed from now on (the pause waits for such a key).
  virtual void setTypeAheadAside() = 0;
  // The next byte typed since the type-ahead was last set aside, passing over what
  // was set aside (it stays); otherwise as nextByte.
  virtual KeyWait nextNewByte(std::uint8_t& byte, std::chrono::milliseconds timeout) = 0;
  // Drops the whole type-ahead, what was set aside included.
  virtual void discardTypeAhead() = 0;
  // Sets the terminal's mode that the run keeps (its run mode, or the RawMode in
  // force) again after a stop gave the terminal back; only while the run is in the
  // terminal's foreground, where the mode is its to set.
  virtual void restoreMode() = 0;
};

// The key bytes of the terminal on `fd`. Bytes the run had to take from the
// terminal before anyone asked for them (typed ahead while the screen asked the
// terminal for its cursor position, or set aside while a pause waited for its key)
// are kept here and come first, before what is still in the terminal's input queue.
class TerminalKeys final : public KeySource {
 public:
  explicit TerminalKeys(int fd) : fd_(fd) {}
  TerminalKeys(const TerminalKeys&) = delete;
  TerminalKeys& operator=(const TerminalKeys&) = delete;

  int fd() const { return fd_; }
  RawMode deliverEachKey(SignalKeys signalKeys) override {
    return RawMode(fd_, signalKeys, &keptMode_);
  }
  KeyWait nextByte(std::uint8_t& byte, std::chrono::milliseconds timeout) override;
  // Keeps every byte that is waiting in the terminal's input queue now.
  void setTypeAheadAside() override;
  // The next byte from the terminal's input queue itself.
  KeyWait nextNewByte(std::uint8_t& byte, std::chrono::milliseconds timeout) override;
  void discardTypeAhead() override;
  void restoreMode() override;
  // Notes the mode the run has set on the terminal (the run's mode), or that it
  // keeps none any more (nullptr: the terminal was given back for good).
  void keepMode(const termios* mode);

  // Keeps bytes taken early; they come after the bytes kept before them.
  void keepTypeAhead(std::string_view bytes) { kept_ += bytes; }
  // Puts the kept bytes back into the terminal's input queue, for whatever reads
  // the terminal after the run (TIOCSTI; where the host refuses it they are lost).
  void returnTypeAhead();

 private:
  int fd_;
  std::string kept_;
  KeptMode keptMode_;
};

}  // namespace kalmirox::console
