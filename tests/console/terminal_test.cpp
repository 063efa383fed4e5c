// The terminal layer on a pseudo-terminal: the raw-mode guard, key bytes with a
// time limit and the kept type-ahead, the cursor position query and its answer
// among typed keys, giving the terminal back; and the printer device on a file.
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "console/keyboard/terminal_keys.h"
#include "console/printer_device.h"
#include "console/screen/terminal_screen.h"
#include "support/table_builder.h"
#include "support/temp_dir.h"

namespace kalmirox::console {
namespace {

using namespace std::chrono_literals;

// A pseudo-terminal: the test plays the terminal on `master`, the code under test
// uses `slave` as its terminal.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
    slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  }
  ~PseudoTerminal() {
    if (slave >= 0) ::close(slave);
    if (master >= 0) ::close(master);
  }
  bool ok() const { return master >= 0 && slave >= 0; }
  // No echo, no line mode, no output processing: the bytes pass as they are.
  void makeRaw() {
    termios mode{};
    ::tcgetattr(slave, &mode);
    ::cfmakeraw(&mode);
    ::tcsetattr(slave, TCSANOW, &mode);
  }
  void setRows(int rows) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = 80;
    ::ioctl(master, TIOCSWINSZ, &size);
  }
  void type(std::string_view bytes) {
    ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Everything the slave side has written so far.
  std::string shown() {
    std::string got;
    char chunk[4096];
    pollfd waiting{master, POLLIN, 0};
    while (::poll(&waiting, 1, 50) > 0) {
      ssize_t count = ::read(master, chunk, sizeof chunk);
      if (count <= 0) break;
      got.append(chunk, static_cast<std::size_t>(count));
    }
    return got;
  }

  int master = -1;
  int slave = -1;
};

// A test that plays the terminal: the pseudo-terminal as the line discipline
// starts it (line mode, echo), for the code under test to set its modes on.
class TerminalLayerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pty.ok()); }
  PseudoTerminal pty;
};

// The same with the bytes passing as they are, on a terminal of 30 rows.
class TerminalScreenTest : public TerminalLayerTest {
 protected:
  void SetUp() override {
    TerminalLayerTest::SetUp();
    pty.makeRaw();
    pty.setRows(30);
  }
};

TEST(CursorReplyTest, FindsTheAnswerAmongTypedBytes) {
  struct Case {
    const char* name;
    std::string_view bytes;
    std::optional<ScreenPosition> position;
    std::string_view other;
  } cases[] = {
      {"the answer alone", "\x1b[12;34R", ScreenPosition{12, 34}, ""},
      {"keys around it", "ab\x1b[3;4Rcd", ScreenPosition{3, 4}, "abcd"},
      {"an arrow key before it", "\x1b[A\x1b[25;1R", ScreenPosition{25, 1}, "\x1b[A"},
      {"a cut-off answer is held back", "ab\x1b[3;", std::nullopt, "ab"},
      {"an ESC at the end is held back", "ab\x1b", std::nullopt, "ab"},
      {"a broken answer is type-ahead", "x\x1b[5;\x1b[2;3R", ScreenPosition{2, 3}, "x\x1b[5;"},
      {"no answer", "hello\r", std::nullopt, "hello\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CursorReply reply = scanCursorReply(c.bytes);
    EXPECT_EQ(reply.position, c.position);
    EXPECT_EQ(reply.otherBytes, c.other);
  }
}

TEST_F(TerminalLayerTest, RawModeDeliversEveryByteAndRestoresTheModeFound) {
  termios before{};
  ASSERT_EQ(::tcgetattr(pty.slave, &before), 0);
  {
    RawMode raw(pty.slave, SignalKeys::off);
    ASSERT_TRUE(raw.active());
    termios inside{};
    ::tcgetattr(pty.slave, &inside);
    EXPECT_EQ(inside.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(inside.c_iflag & (ICRNL | IXON | ISTRIP), 0u);
    EXPECT_EQ(inside.c_oflag, before.c_oflag);  // output processing is left alone
    pty.type("\r\x03\x13");                     // Enter, Ctrl+C, Ctrl+S arrive as bytes
    TerminalKeys keys(pty.slave);
    std::string got;
    std::uint8_t byte = 0;
    while (keys.nextByte(byte, 200ms) == KeyWait::key) got += static_cast<char>(byte);
    EXPECT_EQ(got, "\r\x03\x13");
  }
  {
    RawMode raw(pty.slave, SignalKeys::on);
    termios inside{};
    ::tcgetattr(pty.slave, &inside);
    EXPECT_NE(inside.c_lflag & ISIG, 0u);
  }
  termios after{};
  ::tcgetattr(pty.slave, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);

  int notTerminal[2];
  ASSERT_EQ(::pipe(notTerminal), 0);
  EXPECT_FALSE(RawMode(notTerminal[0], SignalKeys::off).active());
  EXPECT_FALSE(isTerminal(notTerminal[0]));
  EXPECT_TRUE(isTerminal(pty.slave));
  ::close(notTerminal[0]);
  ::close(notTerminal[1]);
}

TEST_F(TerminalLayerTest, KeptBytesComeFirstAndDiscardingDropsThemWithTheQueue) {
  pty.makeRaw();
  TerminalKeys keys(pty.slave);
  std::uint8_t byte = 0;
  EXPECT_EQ(keys.nextByte(byte, 0ms), KeyWait::timeout);
  EXPECT_EQ(keys.nextByte(byte, 30ms), KeyWait::timeout);

  pty.type("q");
  keys.keepTypeAhead("k1");
  std::string got;
  while (keys.nextByte(byte, 100ms) == KeyWait::key) got += static_cast<char>(byte);
  EXPECT_EQ(got, "k1q");

  // Bytes waiting when the pause begins are kept; the pause reads only newer ones.
  pty.type("ab");
  ::usleep(20000);
  keys.setTypeAheadAside();
  pty.type("n");
  ASSERT_EQ(keys.nextNewByte(byte, 200ms), KeyWait::key);
  EXPECT_EQ(byte, 'n');
  ASSERT_EQ(keys.nextByte(byte, 0ms), KeyWait::key);
  EXPECT_EQ(byte, 'a');

  pty.type("zz");
  ::usleep(20000);
  keys.discardTypeAhead();  // the kept "b" and the queued "zz"
  EXPECT_EQ(keys.nextByte(byte, 30ms), KeyWait::timeout);
}

TEST_F(TerminalScreenTest, AsksTheCursorAndKeepsTheKeysTypedAroundTheAnswer) {
  TerminalKeys keys(pty.slave);
  TerminalScreen screen(pty.slave, &keys);
  EXPECT_FALSE(screen.taken());
  pty.type("ab\x1b[7;12Rc");  // the terminal's answer, with keys typed ahead
  EXPECT_EQ(screen.cursor(), (ScreenPosition{7, 12}));
  EXPECT_EQ(screen.windowRows(), 29);
  EXPECT_TRUE(screen.taken());
  EXPECT_EQ(pty.shown(), "\x1b[6n");  // the set-up waits for the first flush
  screen.putByte('x', false);
  screen.flush();
  EXPECT_EQ(pty.shown(), "\x1b[?7l\x1b[1;29r\x1b[7;12Hx");
  std::string typed;
  std::uint8_t byte = 0;
  while (keys.nextByte(byte, 50ms) == KeyWait::key) typed += static_cast<char>(byte);
  EXPECT_EQ(typed, "abc");

  screen.setCursorShape(CursorShape::hidden);
  screen.writeHostText(
      "\r\n\x9A"
      "berlauf");
  EXPECT_EQ(pty.shown(), "\x1b[?25l\r\nÜberlauf");
  screen.release();
  EXPECT_FALSE(screen.taken());
  EXPECT_EQ(pty.shown(),
            "\x1b"
            "7\x1b[r\x1b"
            "8\x1b[?7h\x1b[?25h");
  screen.putByte('y', false);
  screen.flush();
  screen.release();
  EXPECT_EQ(pty.shown(), "");
}

TEST_F(TerminalScreenTest, ATerminalThatDoesNotAnswerHasItsCursorOnTheLastRow) {
  TerminalKeys keys(pty.slave);
  TerminalScreen screen(pty.slave, &keys);
  pty.type("typed");
  EXPECT_EQ(screen.cursor(), (ScreenPosition{29, 1}));  // row 30, then the window scrolled
  screen.flush();
  EXPECT_EQ(pty.shown(), "\x1b[6n\x1b[?7l\x1b[1;29r\x1b[29;1H\r\n\x1b[29;1H");
  std::uint8_t byte = 0;
  ASSERT_EQ(keys.nextByte(byte, 0ms), KeyWait::key);
  EXPECT_EQ(byte, 't');
}

TEST_F(TerminalScreenTest, TheSignalPathCancelsAnyCutSequenceAndGivesTheModesBack) {
  TerminalScreen screen(pty.slave, nullptr);  // no keyboard: the cursor is not asked for
  screen.releaseFromSignal();
  EXPECT_EQ(pty.shown(), "");  // nothing was taken yet
  screen.setCursorShape(CursorShape::underline);
  screen.flush();
  pty.shown();
  screen.releaseFromSignal();
  EXPECT_EQ(pty.shown(),
            "\x18\x1b"
            "7\x1b[r\x1b"
            "8\x1b[?7h\x1b[0 q");
}

TEST(PrinterDeviceTest, EachLineReachesThePrinterAtItsEndAsCrLf) {
  support::TempDir dir;
  const std::filesystem::path path = dir.write("LPT1", "");
  {
    PrinterDevice printer(path.string());
    printer.write("one\r");
    EXPECT_EQ(support::readBytes(path), "one\r\n");  // at the line end, not at 512 bytes
    printer.write("tw");
    printer.write("o\n");
    printer.write("three");
    EXPECT_EQ(support::readBytes(path), "one\r\ntwo\r\n");
  }
  EXPECT_EQ(support::readBytes(path), "one\r\ntwo\r\nthree");  // the rest at the end
}

TEST(PrinterDeviceTest, AMissingPrinterDropsTheBytes) {
  PrinterDevice missing("/nonexistent-directory/lp0");
  EXPECT_NO_THROW(missing.write("lost\r"));  // the bytes are gone, the run goes on
}

}  // namespace
}  // namespace kalmirox::console
