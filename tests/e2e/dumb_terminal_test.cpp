// Terminals that take no cursor control: TERM unset, empty or "dumb" gets the
// stream form with every byte shown as its UTF-8 glyph, the failure report, the
// break and the key prompt included, and never an escape sequence; and a terminal
// that does not answer the cursor position query in time, on a pseudo-terminal the
// test holds itself.
//
// The tmux cases are skipped, saying so, only where tmux is not installed.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/table_builder.h"
#include "support/temp_dir.h"
#include "support/terminal_run.h"
#include "support/tool_runner.h"
#include "support/waiting_table.h"

namespace kalmirox::support {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto keyPromptPause = 600ms;

// How each way of saying "no cursor control" is set up before the tool starts.
struct NoCursorControl {
  const char* name;
  const char* setUp;
};
constexpr NoCursorControl terminals[] = {
    {"TERM=dumb", "export TERM=dumb"},
    {"TERM unset", "unset TERM"},
    {"TERM empty", "export TERM="},
};

// A table of code page 437 letters and control bytes: ü (81h), ß (E1h), the smiley
// (01h), ESC (1Bh) as in a colour sequence, Ü (9Ah), a box corner (C9h).
void writeGlyphTable(const TempDir& dir) {
  TableRecipe t;
  t.field("TEXT", 'C', 16)
      .record({"Gr\x81\xE1"
               "e \x01\x1b[31m\x9a\xC9"});
  t.writeTo(dir.path(), "GLYPH");
}

// The bytes of that table's record and of the messages, as their UTF-8 glyphs.
std::string glyphsOf(std::string bytes) {
  const std::pair<std::string, std::string> glyphs[] = {
      {"\x81", "ü"}, {"\xE1", "ß"}, {"\x01", "☺"}, {"\x1b", "←"},
      {"\x9a", "Ü"}, {"\xC9", "╔"}, {"\x84", "ä"},
  };
  std::string shown;
  for (char byte : bytes) {
    const auto* glyph = std::find_if(std::begin(glyphs), std::end(glyphs),
                                     [byte](const auto& g) { return g.first[0] == byte; });
    shown += glyph != std::end(glyphs) ? glyph->second : std::string(1, byte);
  }
  return shown;
}

// What the terminal's output processing makes of a line end (ONLCR: LF as CR LF).
std::string onTheWire(const std::string& bytes) {
  std::string wire;
  for (char byte : bytes) {
    if (byte == '\n') wire += '\r';
    wire += byte;
  }
  return wire;
}

class NoCursorControlTest : public AtATerminal {};

// The listing reaches the terminal as the stream's bytes, each shown as its glyph:
// the terminal gets no escape sequence, a table's own ESC included.
TEST_F(NoCursorControlTest, TheListingIsTheStreamFormInGlyphs) {
  writeGlyphTable(dir_);
  const std::string stream =
      Invocation::tool().arg("glyph").workingDirectory(dir_.path()).run().out;
  for (const NoCursorControl& terminal : terminals) {
    SCOPED_TRACE(terminal.name);
    TempDir dir;
    fs::copy_file(dir_.file("GLYPH.DBF"), dir.file("GLYPH.DBF"));
    TerminalRun run(*tmux_, dir, 80, 25, TerminalRun::tool("glyph").first(terminal.setUp));
    ASSERT_EQ(run.awaitStatus(), 0) << run.screenText();
    EXPECT_EQ(run.file("output.bin"), onTheWire(glyphsOf(stream)));
    EXPECT_TRUE(run.shows("Gr\u00fc\u00dfe \u263a\u2190[31m\u00dc\u2554")) << run.screenText();
    EXPECT_EQ(run.file("stty.after"), run.file("stty.before"));
  }
}

// A table whose header claims more records than the 16-bit counter holds: failure 6.
void writeOverflowTable(const TempDir& dir) {
  TableRecipe t;
  t.field("NAME", 'C', 4).record({"ABCD"});
  t.header().recordCount = 40000;
  t.writeTo(dir.path(), "OVER");
}

// The failure report and the key prompt in glyphs; a key ends the run.
TEST_F(NoCursorControlTest, TheFailureReportAndTheKeyPromptShowTheirGlyphs) {
  writeOverflowTable(dir_);
  const std::string stream = Invocation::tool().arg("over").workingDirectory(dir_.path()).run().out;
  for (const NoCursorControl& terminal : terminals) {
    SCOPED_TRACE(terminal.name);
    TempDir dir;
    fs::copy_file(dir_.file("OVER.DBF"), dir.file("OVER.DBF"));
    TerminalRun run(*tmux_, dir, 80, 25, TerminalRun::tool("over").first(terminal.setUp));
    ASSERT_TRUE(run.waitFor("Beliebige Taste zum Fortsetzen drücken")) << run.screenText();
    std::this_thread::sleep_for(keyPromptPause);
    EXPECT_EQ(run.status(), std::nullopt);  // waits for its key
    run.type("x");
    ASSERT_EQ(run.awaitStatus(), 1) << run.screenText();
    const std::string prompt = "\r\nBeliebige Taste zum Fortsetzen dr\u00fccken\r\n";
    EXPECT_EQ(run.file("output.bin"), onTheWire(glyphsOf(stream)) + onTheWire(prompt));
    EXPECT_TRUE(run.shows("\u00dcberlauf in Zeile")) << run.screenText();
    EXPECT_EQ(run.file("stty.after"), run.file("stty.before"));
  }
}

// Ctrl+C is the break: "*Unterbrochen*" behind the last output, then the key prompt.
// The table comes through a FIFO whose writer stays silent after five records, so
// the break finds the run still listing however fast the terminal takes the stream.
TEST_F(NoCursorControlTest, TheBreakEndsTheListingWithTheKeyPrompt) {
  for (const NoCursorControl& terminal : terminals) {
    SCOPED_TRACE(terminal.name);
    TempDir dir;
    WaitingTable table(dir, 5);
    TerminalRun run(*tmux_, dir, 80, 25, TerminalRun::tool("cust").first(terminal.setUp));
    ASSERT_TRUE(run.waitFor("record 4")) << run.screenText();
    table.awaitTaken();
    run.press("C-c");
    ASSERT_TRUE(run.waitFor("Beliebige Taste")) << run.screenText();
    std::this_thread::sleep_for(keyPromptPause);
    run.type(" ");
    ASSERT_EQ(run.awaitStatus(), 130) << run.screenText();
    const std::string output = run.file("output.bin");
    EXPECT_NE(output.find("*Unterbrochen*\r\r\nBeliebige Taste zum Fortsetzen dr\u00fccken\r\r\n"),
              std::string::npos);
    EXPECT_EQ(output.find('\x1b'), std::string::npos);
    EXPECT_EQ(run.file("stty.after"), run.file("stty.before"));
  }
}

// ---- a terminal that never answers the cursor position query ----------------

// The tool on a pseudo-terminal of the test's own, its controlling terminal and
// standard input and output, in the foreground; TERM says it takes cursor control.
// The test reads all it writes, answering nothing unless told.
class SilentTerminal {
 public:
  SilentTerminal(const fs::path& dir, const std::string& table) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
      throw std::runtime_error("no pseudo-terminal");
    }
    const std::string slave = ::ptsname(master_);
    winsize size{25, 80, 0, 0};
    ::ioctl(master_, TIOCSWINSZ, &size);
    const std::string tool = toolBinary().string();
    child_ = ::fork();
    if (child_ == 0) {
      ::setsid();
      const int fd = ::open(slave.c_str(), O_RDWR);  // the session's controlling terminal
      if (fd < 0 || ::chdir(dir.c_str()) != 0) ::_exit(127);
      for (int stream = 0; stream <= 2; ++stream) ::dup2(fd, stream);
      const char* argv[] = {tool.c_str(), table.c_str(), nullptr};
      const char* envp[] = {"PATH=/usr/bin:/bin", "TERM=xterm", nullptr};
      ::execve(tool.c_str(), const_cast<char* const*>(argv), const_cast<char* const*>(envp));
      ::_exit(127);
    }
  }
  ~SilentTerminal() {
    if (child_ > 0 && !status_) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
    ::close(master_);
  }
  SilentTerminal(const SilentTerminal&) = delete;
  SilentTerminal& operator=(const SilentTerminal&) = delete;

  // Reads what the tool writes until `text` has come, or `limit` has passed (a
  // guard against a hang, not a measure). True when it came.
  bool readUntil(const std::string& text, std::chrono::milliseconds limit = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (output_.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !readSome(left)) return false;
    }
    return true;
  }
  // Answers the position query, as a terminal would, with the cursor at `row`, column 1.
  void answer(int row) {
    const std::string reply = "\x1b[" + std::to_string(row) + ";1R";
    if (::write(master_, reply.data(), reply.size()) < 0) ADD_FAILURE() << "answer not written";
  }
  // Reads to the end of the tool's output; its exit status (the guard as above).
  std::optional<int> finish(std::chrono::milliseconds limit = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(child_, &status, WNOHANG) == child_) {
        while (readSome(0ms)) {
        }
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return status_;
      }
      readSome(50ms);
    }
    return std::nullopt;
  }
  const std::string& output() const { return output_; }

 private:
  bool readSome(std::chrono::milliseconds wait) {
    pollfd ready{master_, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(wait.count())) <= 0) return false;
    char chunk[4096];
    const ssize_t got = ::read(master_, chunk, sizeof chunk);
    if (got <= 0) return false;
    output_.append(chunk, static_cast<std::size_t>(got));
    return true;
  }

  int master_ = -1;
  pid_t child_ = -1;
  std::optional<int> status_;
  std::string output_;
};

constexpr std::string_view cursorQuery = "\x1b[6n";

// CUST.DBF: one record, ALPHA.
void writeOneRecordTable(const TempDir& dir) {
  TableRecipe t;
  t.field("NAME", 'C', 8).record({"ALPHA"});
  t.writeTo(dir.path(), "CUST");
}

TEST(SilentTerminalTest, ARunAtATerminalThatNeverAnswersStillLists) {
  TempDir dir;
  writeOneRecordTable(dir);
  SilentTerminal terminal(dir.path(), "cust");
  ASSERT_TRUE(terminal.readUntil(std::string(cursorQuery))) << terminal.output();
  ASSERT_TRUE(terminal.readUntil("ALPHA")) << terminal.output();
  EXPECT_EQ(terminal.finish(), 0) << terminal.output();
}

// An answer that comes long after the start's wait (500 ms after the query) is no
// answer: the run has begun where a terminal that does not say leaves the cursor,
// on the last row (the window scrolled up first: CR LF on the wire, as the
// terminal sends a line end out), not on the row answered.
TEST(SilentTerminalTest, AnAnswerLongAfterTheQueryDoesNotPlaceTheCursor) {
  TempDir dir;
  writeOneRecordTable(dir);
  SilentTerminal terminal(dir.path(), "cust");
  ASSERT_TRUE(terminal.readUntil(std::string(cursorQuery))) << terminal.output();
  std::this_thread::sleep_for(500ms);
  terminal.answer(5);
  ASSERT_EQ(terminal.finish(), 0) << terminal.output();
  const std::string& output = terminal.output();
  EXPECT_EQ(output.find("\x1b[5;1H"), std::string::npos) << output;
  const std::size_t listing = output.find("Structure for database");
  ASSERT_NE(listing, std::string::npos) << output;
  EXPECT_NE(output.substr(0, listing).find("\x1b[24;1H\r\r\n"), std::string::npos) << output;
}

}  // namespace
}  // namespace kalmirox::support
