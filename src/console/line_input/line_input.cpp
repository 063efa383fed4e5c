// Reading the typed line: readLine and its two roads, the keyboard and redirected
// standard input. Key decoding (keyboard/key_decoder.h), editing (line_editor.h) and the echo
// (line_echo.h) are their own layers; this file feeds them and ends the input.
#include "console/line_input/line_input.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <poll.h>
#include <string_view>
#include <unistd.h>

#include "console/keyboard/key_decoder.h"
#include "console/line_input/line_echo.h"
#include "console/line_input/line_editor.h"
#include "failure/failure.h"

namespace kalmirox::console {
namespace {

// The check point while the input waits, in the step the caller is in.
void pollBreak() { failure::checkBreak(failure::currentStep()); }

// One input, from its start to its end. While it lasts the console is in the
// typed-line state with glyph mode on; every way out leaves both off and the
// cursor hidden.
class TypedLineSession {
 public:
  explicit TypedLineSession(Console& console) : console_(console), echo_(console) {
    console_.beginTypedLine();
    console_.setGlyphMode(true);
    echo_.hideCursor();  // until the input waits for a key
  }
  ~TypedLineSession() {
    console_.endTypedLine();
    console_.setGlyphMode(false);
    echo_.hideCursor();
  }
  TypedLineSession(const TypedLineSession&) = delete;
  TypedLineSession& operator=(const TypedLineSession&) = delete;

  // One key, edited and echoed.
  EditResult take(Key key) {
    followScreen();
    EditResult result = editor_.feed(key);
    echo_.show(editor_.state(), editor_.takeChange());
    return result;
  }
  bool hasPending() const { return editor_.hasPending(); }
  void putPending() {
    followScreen();
    editor_.putPending();
    echo_.show(editor_.state(), editor_.takeChange());
  }
  // After a check point that may have repainted the screen at a new width: the
  // line laid out again there. Returns whether it was.
  bool followScreen() { return echo_.followWidth(editor_.state()); }
  void showWaitingCursor() { echo_.showWaitingCursor(editor_.state().insertMode); }
  void hideCursor() { echo_.hideCursor(); }

  // Enter: the closing rewrite, the typed line's line end; gives the line.
  std::string finish();
  // Ctrl+C: the closing steps, then the break.
  [[noreturn]] void breakOff() {
    closeEarly();
    throw failure::RunBreak{};
  }
  // The input ran out: what is pending goes in, the closing steps, then failure 62;
  // the line is dropped.
  [[noreturn]] void inputEnded() {
    putPending();
    closeEarly();
    failure::raiseFailure(failure::FailureCode::inputPastEnd);
  }

 private:
  // Home's rewriting: from the cursor's place to the end, then the screen cursor
  // back to the start of the line.
  void rewriteAsHome(int cursor) {
    echo_.rewrite(editor_.state(), cursor);
    echo_.placeCursor(editor_.state(), 0);
  }
  // End's rewriting: from the cursor's place to the end, the cursor behind it.
  void rewriteAsEnd(int cursor) {
    const LineState& state = editor_.state();
    echo_.rewrite(state, cursor);
    echo_.placeCursor(state, static_cast<int>(state.line.size()));
  }
  // Before the break and failure 62: both modes off, then the cursor to the end,
  // so that a redirected standard output gets the rest of the line.
  void closeEarly() {
    followScreen();
    console_.endTypedLine();
    console_.setGlyphMode(false);
    rewriteAsEnd(editor_.state().cursor);
  }

  Console& console_;
  LineEcho echo_;
  LineEditor editor_;
};

// With the typed-line state off, these rewrites follow the console's ordinary
// routing: a redirected standard output receives the line from the cursor's place
// at Enter to its end and then the whole line; the printer echo the same.
std::string TypedLineSession::finish() {
  followScreen();
  const LineState& state = editor_.state();
  int cursor = state.cursor;
  ScreenPosition placeAtEnter = echo_.placeOf(state, cursor);
  console_.endTypedLine();  // glyph mode stays on for the rewriting
  if (console_.route() == ConsoleRoute::stream || console_.printerEchoOn()) {
    rewriteAsHome(cursor);
    cursor = 0;
  }
  rewriteAsEnd(cursor);
  echo_.moveCursor(placeAtEnter);
  console_.setGlyphMode(false);
  console_.writeTypedLineEnd();
  echo_.hideCursor();
  return state.line;
}

// Whether a read of `fd` would wait now: nothing to read yet, the writer still there.
bool readWouldWait(int fd) {
  pollfd waiting{fd, POLLIN, 0};
  return ::poll(&waiting, 1, 0) == 0;
}

// Redirected standard input, read in blocks. Before a read waits for bytes that
// are not there yet (a pipe, a FIFO, a terminal's other end), the prompt and all
// output before it are shown.
class RedirectedInput {
 public:
  RedirectedInput(int fd, Console& console) : fd_(fd), console_(console) {}
  ~RedirectedInput() { giveBackUnread(); }
  RedirectedInput(const RedirectedInput&) = delete;
  RedirectedInput& operator=(const RedirectedInput&) = delete;

  // The next byte; none at the end of the input (a read error counts as its end).
  std::optional<std::uint8_t> next() {
    if (next_ == filled_ && !fill()) return std::nullopt;
    return block_[next_++];
  }

 private:
  bool fill() {
    while (!ended_) {
      if (readWouldWait(fd_)) {
        console_.showOutputSoFar();
        pollBreak();
      }
      ssize_t got = ::read(fd_, block_.data(), block_.size());
      if (got > 0) {
        next_ = 0;
        filled_ = static_cast<std::size_t>(got);
        return true;
      }
      if (got < 0 && errno == EINTR) {
        pollBreak();  // a signal: perhaps the break
      } else if (got < 0 && errno == EAGAIN) {
        pollfd waiting{fd_, POLLIN, 0};  // a non-blocking descriptor: wait for bytes
        ::poll(&waiting, 1, static_cast<int>(breakPollInterval.count()));
        pollBreak();
      } else {
        ended_ = true;
      }
    }
    return false;
  }

  // The bytes read past the line go back to a file that can seek (a pipe cannot:
  // there they are lost, and nothing after the run reads them).
  void giveBackUnread() {
    if (filled_ > next_) ::lseek(fd_, -static_cast<off_t>(filled_ - next_), SEEK_CUR);
  }

  static constexpr std::size_t blockSize = 4096;
  int fd_;
  Console& console_;
  std::array<std::uint8_t, blockSize> block_{};
  std::size_t next_ = 0;    // the next byte of the block to hand out
  std::size_t filled_ = 0;  // the bytes of the block read
  bool ended_ = false;
};

// Waits for the next key byte, showing the cursor and running the check point
// again and again. Returns KeyWait::key or KeyWait::closed.
KeyWait awaitKeyByte(TypedLineSession& session, Console& console, KeySource& keys,
                     std::uint8_t& byte) {
  session.showWaitingCursor();
  console.flushOutput();
  for (;;) {
    pollBreak();
    if (session.followScreen()) console.flushOutput();
    KeyWait wait = keys.nextByte(byte, breakPollInterval);
    if (wait == KeyWait::key || wait == KeyWait::closed) {
      session.hideCursor();
      return wait;
    }
  }
}

}  // namespace

std::string readKeyboardLine(Console& console, KeySource& keys) {
  TypedLineSession session(console);
  TerminalKeyDecoder decoder;
  for (;;) {
    TerminalKeyDecoder::Presses presses;
    std::uint8_t byte = 0;
    KeyWait wait =
        keys.nextByte(byte, decoder.holding() ? escapeDelay : std::chrono::milliseconds{0});
    if (wait == KeyWait::interrupted) {
      pollBreak();
      continue;
    }
    if (wait == KeyWait::timeout && decoder.holding()) {
      presses = decoder.timeOut();
    } else {
      if (wait == KeyWait::timeout) {
        // No further key is waiting: the pending characters go in now.
        if (session.hasPending()) session.putPending();
        wait = awaitKeyByte(session, console, keys, byte);
      }
      if (wait == KeyWait::closed) session.inputEnded();
      presses = decoder.feed(byte);
    }
    for (KeyPress press : presses) {
      switch (session.take(actionOf(press))) {
        case EditResult::more:
          break;
        case EditResult::ended:
          return session.finish();
        case EditResult::brokenOff:
          keys.discardTypeAhead();
          session.breakOff();
      }
    }
  }
}

std::string readRedirectedLine(Console& console, int fd) {
  RedirectedInput input(fd, console);
  TypedLineSession session(console);
  for (;;) {
    std::optional<std::uint8_t> byte = input.next();
    if (!byte) session.inputEnded();
    switch (session.take(actionOf(redirectedByte(*byte)))) {
      case EditResult::more:
        break;
      case EditResult::ended:
        return session.finish();
      case EditResult::brokenOff:
        session.breakOff();
    }
  }
}

void readLine(text::TextArg prompt, text::TextValue& target) {
  Console& console = theConsole();
  if (!prompt.view().empty()) writeItem(std::move(prompt), false);
  std::string line;
  if (KeySource* keys = console.lineKeys(); keys != nullptr) {
    RawMode raw = keys->deliverEachKey(SignalKeys::off);
    line = readKeyboardLine(console, *keys);
  } else {
    line = readRedirectedLine(console, STDIN_FILENO);
  }
  text::assignText(target, std::string_view(line));
}

}  // namespace kalmirox::console
