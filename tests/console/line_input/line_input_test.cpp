// The two roads of the line input, from their bytes to the line: redirected
// standard input on a pipe or a file, and key bytes typed at a keyboard, with what
// reaches the screen, the stream and the printer, and how each input ends.
#include "console/line_input/line_input.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unistd.h>

#include "run/run_state.h"
#include "support/fake_keys.h"
#include "support/fake_screen.h"
#include "support/run_failure.h"

namespace kalmirox::console {
namespace {

using support::FakeScreen;

using namespace std::string_literals;
using support::FakeKeys;

// The fixture's setUp passes this step to checkBreak, and expectConsoleBackToNormal compares
// currentStep() with it, so a read that leaves another step behind is noticed. At the end of
// redirected input the failure must name it as its site too.
constexpr failure::StepSite callerStep{0x0028};

// A descriptor that reads `bytes`: a pipe, closed behind them, or a regular file.
class InputDescriptor {
 public:
  // The kind decides what a test can check afterwards: a file has an offset that shows how far the
  // reader went, a pipe has none.
  enum Kind { pipe, file };
  InputDescriptor(const std::string& bytes, Kind kind) {
    if (kind == pipe) {
      int ends[2];
      EXPECT_EQ(::pipe(ends), 0);
      // Nothing reads yet while the bytes go in, so they must fit the pipe's buffer or this write
      // would block. The test with 100,000 bytes takes a file.
      EXPECT_EQ(::write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
      ::close(ends[1]);
      // With the write end closed, a reader that has taken the last byte gets end of file instead
      // of waiting. The tests of inputs without a CR depend on this.
      fd_ = ends[0];
    } else {
      // mkstemp writes the final name into this array, so it cannot be a pointer to a literal. The
      // name is unlinked at once; the open descriptor keeps the file alive until the destructor
      // closes it.
      char name[] = "/tmp/line_input_testXXXXXX";
      fd_ = ::mkstemp(name);
      ::unlink(name);
      // Writing leaves the offset behind the last byte, so it has to go back to 0 before the
      // reader gets the descriptor.
      EXPECT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
      ::lseek(fd_, 0, SEEK_SET);
    }
  }
  // The object owns the descriptor and fd() only lends its number, so the object has to outlive
  // the read.
  ~InputDescriptor() { ::close(fd_); }
  int fd() const { return fd_; }
  // A seek by 0 moves nothing and returns the current offset. This works for the file kind; on a
  // pipe lseek returns -1.
  off_t position() const { return ::lseek(fd_, 0, SEEK_CUR); }

 private:
  int fd_ = -1;
};

// A run with its console set up as a test says, in the caller's step.
class LineInputTest : public ::testing::Test {
 protected:
  // Standard output redirected to the stream; the screen only when standard input
  // is the terminal (for the echo).
  void outputRedirected(bool inputIsConsole) {
    // The screen has to exist before setUp, which takes its address. For redirected input none is
    // made here, and setUp then passes a null screen.
    if (inputIsConsole) screen_.emplace(24, ScreenPosition{1, 1});
    setUp(ConsoleRoute::stream, inputIsConsole);
  }
  // Standard output on the screen, the cursor behind a prompt on `row`.
  void onScreen(bool inputIsConsole, int windowRows = 24, int row = 3) {
    screen_.emplace(windowRows, ScreenPosition{row, 1});
    setUp(ConsoleRoute::screen, inputIsConsole);
    // The prompt has 42 characters, so from column 1 it leaves the cursor at column 43 with 38
    // cells free on an 80-column row. The column numbers in the keyboard tests follow from this.
    writeItem(prompt, false);
  }
  // The console receives addresses of the fixture's sinks and screen, not copies. Calling this
  // again is how the table tests start each case from a newly set up console.
  void setUp(ConsoleRoute route, bool inputIsConsole) {
    ConsoleSetup setup;
    setup.route = route;
    setup.inputIsConsole = inputIsConsole;
    setup.stream = &out_;
    setup.screen = screen_ ? &*screen_ : nullptr;
    setup.printer = &printer_;
    theConsole().setUp(setup);
    failure::checkBreak(callerStep);
  }
  // Flushes first, because the console may still hold bytes the sink has not seen. The result is
  // the whole stream since the last clear, not only what is new.
  std::string streamed() {
    theConsole().flushOutput();
    return out_.bytes();
  }
  FakeScreen& screen() { return *screen_; }
  // The descriptor lives only for this call, so a test that looks at the offset afterwards builds
  // its own InputDescriptor.
  std::string redirected(const std::string& bytes,
                         InputDescriptor::Kind kind = InputDescriptor::pipe) {
    InputDescriptor input(bytes, kind);
    return readRedirectedLine(theConsole(), input.fd());
  }
  // After every way out: the typed-line state is off (a byte reaches the stream
  // again) and the step is the caller's.
  void expectConsoleBackToNormal() {
    EXPECT_EQ(failure::currentStep(), callerStep);
    if (theConsole().route() == ConsoleRoute::stream) {
      // The earlier content is kept for comparison because streamed() is cumulative: after
      // "ab\r\n" the stream must read "ab\r\n!". On the screen route only the step is checked.
      std::string before = streamed();
      theConsole().writeByte('!');
      EXPECT_EQ(streamed(), before + "!");
    }
  }

  static constexpr std::string_view prompt = "Please enter the name of a database file  ";
  // The sinks and the screen stand before state_ because members are destroyed in reverse order:
  // the run ends first and can still flush into them.
  StringSink out_;
  StringSink printer_;
  std::optional<FakeScreen> screen_;
  run::RunState state_;  // its console flushes into the sinks and the screen at its end
};

TEST_F(LineInputTest, RedirectedLineReachesTheStreamAsTheEndOfInputRewritesIt) {
  struct Case {
    const char* name;
    // Some literals are split after a hex escape because a following hex digit would join it:
    // "\x08c" would be one escape, not Backspace and c. The input with a zero byte needs the s
    // suffix, or the string would end there.
    std::string input;
    std::string line;
    // The stream gets the characters from the cursor to the end, then the whole line, then CR LF.
    // With Ctrl+R, "bc", home and an inserted a give "abc" with the cursor behind a, so "bc" comes
    // before "abc". With the cursor at the end the first part is empty.
    std::string stream;
  } cases[] = {
      {"a name", "cust\r", "cust", "cust\r\n"},
      {"an empty line", "\r", "", "\r\n"},
      {"blanks are kept", "  a b  \r", "  a b  ", "  a b  \r\n"},
      {"a comma and quotes are taken whole", "a,\"b\"\r", "a,\"b\"", "a,\"b\"\r\n"},
      {"the cursor at home: the whole line twice", "abc\x0b\r", "abc", "abcabc\r\n"},
      {"the cursor inside: the rest, then the line", "abcd\x1d\x1d\r", "abcd", "cdabcd\r\n"},
      {"Backspace (Ctrl+H)",
       "ab\x08"
       "c\r",
       "ac", "ac\r\n"},
      {"Esc clears the line",
       "abc\x1b"
       "d\r",
       "d", "d\r\n"},
      {"Ctrl+U clears, Ctrl+E deletes to the end",
       "xy\x15"
       "abc\x0b\x1c\x05\r",
       "a", "a\r\n"},
      {"Tab enters blanks", "ab\tc\r", "ab      c", "ab      c\r\n"},
      {"Ctrl+R inserts",
       "bc\x0b\x12"
       "a\r",
       "abc", "bcabc\r\n"},
      {"LF ends the line as CR does", "ab\ncd\r", "ab", "ab\r\n"},
      {"CR LF is one line end", "ab\r\ncd\r", "ab", "ab\r\n"},
      {"the cursor inside at an LF", "abcd\x1d\x1d\n", "abcd", "cdabcd\r\n"},
      {"zero byte is 254", "a\0b\r"s,
       "a\xfe"
       "b",
       "a\xfe"
       "b\r\n"},
      {"control characters stay raw", "\x01\x1a\r", "\x01\x1a", "\x01\x1a\r\n"},
      {"a meaningless key beeps into the stream",
       "a\x07"
       "b\r",
       "ab", "\aab\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the previous case's output, including the "!" from its closing check.
    out_.clear();
    outputRedirected(false);
    EXPECT_EQ(redirected(c.input), c.line);
    EXPECT_EQ(streamed(), c.stream);
    // Has to follow the stream comparison, since it writes a byte of its own.
    expectConsoleBackToNormal();
  }
}

TEST_F(LineInputTest, ThreeHundredRedirectedCharactersKeepTheFirst240AndTheLast12) {
  outputRedirected(false);
  std::string typed;
  for (int i = 0; i < 300; ++i) typed += static_cast<char>('A' + i % 26);
  // Characters enter in batches of 16. Fifteen batches make 240; a sixteenth would make 256, past
  // the limit of 255, and is refused whole. Three batches (48 characters) are lost that way up to
  // index 288, and the last 12 fit, for a line of 252.
  std::string line = typed.substr(0, 240) + typed.substr(288);
  EXPECT_EQ(redirected(typed + "\r"), line);
  EXPECT_EQ(streamed(), "\a\a\a" + line + "\r\n");  // a beep for each refused batch
}

TEST_F(LineInputTest, RedirectedFileIsLeftRightBehindTheCr) {
  outputRedirected(false);
  // Offset 5 counts "cust" and the CR. Whatever reads the same file next must find the LF there,
  // even if the reader fetched more than the line at once.
  InputDescriptor input("cust\r\nrest of the file", InputDescriptor::file);
  EXPECT_EQ(readRedirectedLine(theConsole(), input.fd()), "cust");
  EXPECT_EQ(input.position(), 5);  // the LF is never taken
}

TEST_F(LineInputTest, LongRedirectedInputIsReadInBlocksToItsCr) {
  outputRedirected(false);
  std::string junk(100000, 'x');
  // The Lefts break up the run. Plain x would come in 6,250 full batches, and each one after the
  // first 240 characters would be refused, so the line could not reach 255.
  for (std::size_t i = 0; i < junk.size(); i += 7) junk[i] = '\x1d';  // Left now and then
  InputDescriptor input(junk + "\rtail", InputDescriptor::file);
  std::string line = readRedirectedLine(theConsole(), input.fd());
  EXPECT_EQ(line.size(), 255u);
  // A full line does not end the reading: the rest up to the CR is consumed, and the offset stands
  // at 100,001, before "tail".
  EXPECT_EQ(input.position(), static_cast<off_t>(junk.size() + 1));
}

TEST_F(LineInputTest, EndOfRedirectedInputIsFailure62AfterTheRestOfTheLine) {
  struct Case {
    const char* name;
    std::string input;
    // Only the part from the cursor to the end is written, without the whole line or a line end.
    // In the last case "de" overwrites "ab" to make "dec" with the cursor before c, so "c" is
    // left.
    std::string stream;
  } cases[] = {
      {"empty input", "", ""},
      {"a line without CR", "cust", ""},
      {"the cursor at home: the line reaches the stream", "abc\x0b", "abc"},
      {"pending characters go in first",
       "abc\x0b"
       "de",
       "c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    out_.clear();
    outputRedirected(false);
    // Caught by hand because both the code and the site are checked. ADD_FAILURE does not stop the
    // test, so the stream and the console are still examined if nothing was thrown.
    try {
      redirected(c.input);
      ADD_FAILURE() << "no failure";
    } catch (const failure::RunFailure& failure) {
      EXPECT_EQ(failure.code(), failure::FailureCode::inputPastEnd);
      EXPECT_EQ(failure.site(), callerStep);
    }
    EXPECT_EQ(streamed(), c.stream);
    expectConsoleBackToNormal();
  }
}

TEST_F(LineInputTest, RedirectedCtrlCIsTheBreakAfterTheRestOfTheLine) {
  outputRedirected(false);
  // Two Lefts put the cursor before c, so "cd" is the rest that gets written. The break then ends
  // the input, and "more" reaches neither the line nor the stream.
  EXPECT_THROW(redirected("abcd\x1d\x1d\x03more\r"), failure::RunBreak);
  EXPECT_EQ(streamed(), "cd");
  expectConsoleBackToNormal();
}

TEST_F(LineInputTest, RedirectedInputShownOnTheScreenWhenOutputIsTheTerminal) {
  onScreen(false);
  EXPECT_EQ(redirected("ab\x01\x0b\r"), "ab\x01");
  // The row string counts from 0, so index 42 is column 43, the first cell behind the prompt.
  EXPECT_EQ(screen().row(3).substr(42, 3), "ab\x01");    // the control code as its glyph
  EXPECT_EQ(screen().cursor(), (ScreenPosition{4, 1}));  // from the cursor's place at Enter
  EXPECT_EQ(streamed(), "");
}

TEST_F(LineInputTest, KeyboardLineIsEchoedBehindThePromptAndEndsWithANewRow) {
  onScreen(true);
  FakeKeys keys;
  // slowly() hands over one key at a time, while bytes() makes them arrive together. The 0x7f
  // takes back the x before the t comes.
  keys.slowly("cusx").bytes("\x7f").slowly("t\r");
  EXPECT_EQ(readKeyboardLine(theConsole(), keys), "cust");
  // 42 + 4 + 34 makes 80 cells. Cells not yet written hold zero bytes; the one that held x was
  // used again by t.
  EXPECT_EQ(screen().row(3), std::string(prompt) + "cust" + std::string(34, '\0'));
  EXPECT_EQ(screen().cursor(), (ScreenPosition{4, 1}));
  EXPECT_EQ(screen().shapes.back(), CursorShape::hidden);
  EXPECT_EQ(streamed(), "");
  expectConsoleBackToNormal();
}

TEST_F(LineInputTest, KeyboardEditingKeysAsTheTerminalSendsThem) {
  struct Case {
    const char* name;
    // Typing overwrites until Ins. In the second case Home and Ins put X before ABC, Right steps
    // over A, and Y goes in before B: "XAYC". In the Ctrl+Right case no Ins came, so X replaces
    // the t of "two".
    std::string keys;
    std::string line;
  } cases[] = {
      {"ABC Left Left Backspace", "ABC\x1b[D\x1b[D\x7f", "BC"},
      {"Home Ins X Right Y", "ABC\x1b[H\x1b[2~X\x1b[CY", "XAYC"},
      {"VT220 Home and Del", "ABC\x1b[1~\x1b[3~", "BC"},
      {"application-mode End after Home", "ABC\x1bOH\x1bOFD", "ABCD"},
      {"Ctrl+Left and Ctrl+End", "one two\x1b[1;5D\x1b[1;5F", "one "},
      {"Ctrl+Right", "one two\x1b[H\x1b[1;5CX", "one Xwo"},
      {"F1 to F12 do nothing", "ab\x1bOP\x1b[24~\x1b[[Ac", "abc"},
      {"Up, Down and Alt+x beep and change nothing", "ab\x1b[A\x1b[B\x1bxc", "abc"},
      {"UTF-8 letter becomes its code page 437 code",
       "\xc3\xa4"
       "b",
       "\x84"
       "b"},
      {"a cut-off sequence beeps and the next key counts", "a\x1b[1;\rz", "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The console was given the address of this screen, so nothing may be written until onScreen
    // has set it up with the new one.
    screen_.reset();
    onScreen(true);
    FakeKeys keys;
    // This CR ends the line except in the last case: there the CR behind the cut-off sequence
    // counts as Enter, and z is not part of the line.
    keys.bytes(c.keys).then(FakeKeys::pause).bytes("\r");
    EXPECT_EQ(readKeyboardLine(theConsole(), keys), c.line);
  }
}

TEST_F(LineInputTest, LoneEscClearsTheLineWhenNoSequenceFollows) {
  onScreen(true);
  FakeKeys keys;
  // The pause is what makes this a lone Esc. With x right behind it the two bytes would be Alt+x,
  // which beeps and leaves the line as it was.
  keys.slowly("ABCDEFGHIJKLMNOPQRST").bytes("\x1b").then(FakeKeys::pause).slowly("x\r");
  EXPECT_EQ(readKeyboardLine(theConsole(), keys), "x");
  // Twenty letters stood here. Cleared cells hold blanks, unlike cells not yet written, which hold
  // zero bytes.
  EXPECT_EQ(screen().cells({3, 43}, 20), "x" + std::string(19, ' '));
}

TEST_F(LineInputTest, KeyboardBatchesEndWhenNoFurtherKeyIsWaiting) {
  std::string first(240, 'a');
  {
    // 20 keys arrive at once after 240: a batch of 16 would pass 255 and is refused.
    onScreen(true);
    FakeKeys keys;
    keys.bytes(first).then(FakeKeys::pause).bytes(std::string(20, 'b')).then(FakeKeys::pause);
    keys.bytes("\r");
    // Once 16 of the 20 are refused, the last 4 form a batch of their own and fit: 244 characters
    // and one bell.
    EXPECT_EQ(readKeyboardLine(theConsole(), keys), first + "bbbb");
    EXPECT_EQ(screen().bells, 1);
  }
  {
    // Typed by hand, each key goes in alone: the line fills to 255.
    screen_.reset();
    onScreen(true);
    FakeKeys keys;
    keys.bytes(first).then(FakeKeys::pause).slowly(std::string(20, 'b')).bytes("\r");
    EXPECT_EQ(readKeyboardLine(theConsole(), keys), first + std::string(15, 'b'));
    // 240 + 15 fills the line, and each of the other 5 keys is refused with its own bell.
    EXPECT_EQ(screen().bells, 5);
  }
}

TEST_F(LineInputTest, CursorShapeShowsTheModeWhileWaitingAndIsHiddenAfter) {
  onScreen(true);
  FakeKeys keys;
  // The pause behind Ins makes the console wait in insert mode. With the CR already there it would
  // not wait, and the half block would not appear.
  keys.slowly("a").bytes("\x1b[2~").then(FakeKeys::pause).bytes("\r");
  readKeyboardLine(theConsole(), keys);
  // Hidden from the start; the "a" was already waiting; Ins came while the cursor
  // waited in overwrite mode.
  EXPECT_EQ(screen().shapes, (std::vector<CursorShape>{CursorShape::hidden, CursorShape::underline,
                                                       CursorShape::hidden, CursorShape::halfBlock,
                                                       CursorShape::hidden}));
}

TEST_F(LineInputTest, KeyboardCtrlCIsTheBreakAndDiscardsTheKeysTypedAhead) {
  onScreen(true);
  FakeKeys keys;
  keys.slowly("abc").bytes("\x03more");
  EXPECT_THROW(readKeyboardLine(theConsole(), keys), failure::RunBreak);
  // The "more" behind Ctrl+C must not turn up in the next input, so the waiting keys are thrown
  // away, once.
  EXPECT_EQ(keys.discards, 1);
  EXPECT_EQ(screen().cursor(), (ScreenPosition{3, 46}));  // at the end of the line
  EXPECT_EQ(screen().shapes.back(), CursorShape::hidden);
  expectConsoleBackToNormal();
}

TEST_F(LineInputTest, BreakRequestedWhileWaitingEndsTheInputAtTheCursorsPlace) {
  onScreen(true);
  FakeKeys keys;
  keys.slowly("abc").bytes("\x1b[D").then(FakeKeys::pause).then(FakeKeys::requestBreak);
  // These keys let a missed break show itself: the read would return a line instead of running out
  // of keys.
  keys.slowly("never\r");
  EXPECT_THROW(readKeyboardLine(theConsole(), keys), failure::RunBreak);
  // Three characters from column 43 put the cursor at 46, and Left takes it to 45. The break
  // leaves it there instead of moving it to the end of the line.
  EXPECT_EQ(screen().cursor(), (ScreenPosition{3, 45}));
  expectConsoleBackToNormal();
}

TEST_F(LineInputTest, ClosedKeyboardIsFailure62) {
  onScreen(true);
  FakeKeys keys;
  // A script that runs out counts as a closed keyboard, so one that should return a line has to
  // end in a CR.
  keys.slowly("abc");
  EXPECT_FAILURE(readKeyboardLine(theConsole(), keys), failure::FailureCode::inputPastEnd);
  expectConsoleBackToNormal();
}

TEST_F(LineInputTest, WithOutputRedirectedTheEchoStaysOnTheScreenAndTheLineGoesToTheStream) {
  outputRedirected(true);
  writeItem(prompt, false);  // to the stream only
  FakeKeys keys;
  // Two Lefts put the cursor before c. Up has no meaning here and beeps; the pause lets the
  // letters and Lefts be handled before it.
  keys.slowly("abcd").bytes("\x1b[D\x1b[D").then(FakeKeys::pause).bytes("\x1b[A").slowly("\r");
  EXPECT_EQ(readKeyboardLine(theConsole(), keys), "abcd");
  EXPECT_EQ(screen().row(1).substr(0, 4), "abcd");
  EXPECT_EQ(screen().cursor(), (ScreenPosition{2, 1}));  // the second line end, on the screen
  EXPECT_EQ(screen().bells, 0);                          // the beep went to standard output
  // The beep is written when Up is handled, so it stands before the line. At Enter come the rest
  // "cd", the whole line and the line end.
  EXPECT_EQ(streamed(), std::string(prompt) + "\a" + "cd" + "abcd" + "\r\n");
}

TEST_F(LineInputTest, PrinterEchoGetsTheLineAsTheRedirectedStreamWould) {
  onScreen(true);
  // Switched on after onScreen, so the prompt is not printed and the printer sink holds only the
  // typed line.
  theConsole().togglePrinterEcho();
  FakeKeys keys;
  keys.slowly("abcd").bytes("\x1b[D\x1b[D").then(FakeKeys::pause).bytes("\r");
  EXPECT_EQ(readKeyboardLine(theConsole(), keys), "abcd");
  EXPECT_EQ(printer_.bytes(), "cdabcd\r");
  // The zero byte in the fifth cell proves that the rest "cd" is not repeated on the screen as it
  // is on the printer.
  EXPECT_EQ(screen().row(3).substr(42, 5), "abcd\0"s);
}

TEST_F(LineInputTest, LineEndStartsFromTheCursorsPlaceAtEnter) {
  onScreen(true, 24, 3);
  FakeKeys keys;
  // 45 characters run onto row 4; Home puts the cursor back on row 3.
  keys.bytes(std::string(45, 'n')).then(FakeKeys::pause).bytes("\x1b[H").then(FakeKeys::pause);
  keys.bytes("\r");
  EXPECT_EQ(readKeyboardLine(theConsole(), keys), std::string(45, 'n'));
  // Columns 43 to 80 take 38 of the characters and row 4 the other 7. Counted from the last
  // character, the line end would lead to row 5; from the cursor on row 3 it leads to row 4.
  EXPECT_EQ(screen().cursor(), (ScreenPosition{4, 1}));
}

}  // namespace
}  // namespace kalmirox::console
