// Asking for the table name: the prompt and the typed line, from redirected
// standard input (every byte as if typed) and at a real terminal under tmux.
#include <array>
#include <chrono>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/failure_text.h"
#include "support/table_builder.h"
#include "support/temp_dir.h"
#include "support/terminal_run.h"
#include "support/tool_runner.h"

namespace kalmirox::support {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using ::testing::IsEmpty;

const std::string prompt = "Please enter the name of a database file  ";
// The prompt as a terminal's screen shows it with nothing behind it: a screen
// capture drops the blanks at the end of a row.
const std::string shownPrompt = "Please enter the name of a database file";

// A table CUST.DBF of one field and one record in `dir`.
void writeCustomers(const TempDir& dir) {
  TableRecipe t;
  t.field("NAME", 'C', 4).record({"ABCD"});
  t.writeTo(dir.path(), "CUST");
}

// What the run gives with the name on its command line.
std::string listingOf(const TempDir& dir, const std::string& tail) {
  RunResult r = Invocation::tool().arg(tail).workingDirectory(dir.path()).run();
  EXPECT_TRUE(r.exitedWith(0)) << r.describe();
  return r.out;
}

RunResult typedFrom(const TempDir& dir, const std::string& input, bool asFile = false) {
  Invocation run = Invocation::tool().workingDirectory(dir.path());
  if (asFile) {
    run.stdinFile(input);
  } else {
    run.stdinPipe(input);
  }
  return run.run();
}

// Every entry of the directory, whatever its kind, by name.
std::vector<std::string> filesIn(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

TEST(LineInputRedirected, TypedNameGoesOnAsTheCommandTailWould) {
  TempDir dir;
  writeCustomers(dir);
  const std::string listing = listingOf(dir, "cust");
  struct Case {
    const char* name;
    std::string input;
    bool asFile;
    std::string echoed;  // what the closing rewrite puts into the stream
  } cases[] = {
      {"a name", "cust\r", false, "cust"},
      {"a name in capitals", "CUST\r", false, "CUST"},
      {"CR LF from a file", "cust\r\nmore lines\r\n", true, "cust"},
      {"CR LF from a pipe", "cust\r\n", false, "cust"},
      {"LF, as echo ends its line", "cust\n", false, "cust"},
      {"LF from a file, more lines after it", "cust\nmore lines\n", true, "cust"},
      {"Esc, then a name ended by LF",
       "x\x1b"
       "cust\n",
       false, "cust"},
      {"the name and more after the CR", "cust\rjunk", false, "cust"},
      {"Backspace", "cusx\x08t\r", false, "cust"},
      {"Home, insert mode, a character",
       "ust\x0b\x12"
       "c\r",
       false, "ustcust"},
      {"Esc clears what came before",
       "nothing\x1b"
       "cust\r",
       false, "cust"},
      {"the cursor moved left", "cust\x1d\x1d\r", false, "stcust"},
      {"a name with an extension", "cust.txt\r", false, "cust.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = typedFrom(dir, c.input, c.asFile);
    EXPECT_TRUE(r.exitedWith(0)) << r.describe();
    EXPECT_EQ(r.out, prompt + c.echoed + "\r\n" + listing);
  }
}

TEST(LineInputRedirected, EmptyLineEndsTheRunWithNothingOpened) {
  for (std::string input : {"\r"s, "\r\ncust\r"s, "abc\x15\r"s, "\n"s, "\ncust\n"s}) {
    SCOPED_TRACE(input);
    TempDir dir;
    RunResult r = typedFrom(dir, input);
    EXPECT_TRUE(r.exitedWith(0)) << r.describe();
    EXPECT_EQ(r.out, prompt + "\r\n");
    EXPECT_THAT(filesIn(dir), IsEmpty());
  }
}

TEST(LineInputRedirected, InputEndingBeforeTheCrIsFailure62AndNothingIsOpened) {
  const std::string report62 = failureReportText("Eingabe nach Dateiende", "0E5D:0028");
  struct Case {
    const char* name;
    std::string input;
    std::string beforeReport;
  } cases[] = {
      {"a name without CR", "cust", ""},
      {"the cursor at home: the line reaches the stream", "cust\x0b", "cust"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    RunResult r = typedFrom(dir, c.input);
    EXPECT_TRUE(r.exitedWith(1)) << r.describe();
    EXPECT_EQ(r.out, prompt + c.beforeReport + report62);
    EXPECT_THAT(filesIn(dir), IsEmpty());
  }
}

TEST(LineInputRedirected, CtrlCIsTheBreak) {
  TempDir dir;
  RunResult r = typedFrom(dir, "cust\x1d\x1d\x03\r");
  EXPECT_TRUE(r.exitedWith(130)) << r.describe();
  EXPECT_EQ(r.out, prompt + "st*Unterbrochen*");
  EXPECT_THAT(filesIn(dir), IsEmpty());
}

TEST(LineInputRedirected, ThreeHundredCharactersBeepThriceAndKeep252) {
  TempDir dir;
  std::string typed;
  for (int i = 0; i < 300; ++i) typed += static_cast<char>('a' + i % 26);
  RunResult r = typedFrom(dir, typed + "\r");
  std::string line = typed.substr(0, 240) + typed.substr(288);
  EXPECT_EQ(r.out.substr(0, prompt.size() + 3 + line.size() + 2),
            prompt + "\a\a\a" + line + "\r\n");
}

// Each key of no meaning (Ctrl+G) beeps: a bell byte on standard output. With the
// prompt before them, the bells fill the stream's 64 KiB buffer to its last byte
// and one more follows; then the typed name is echoed and its table listed. Every
// byte arrives, in order, as a few bells give them.
TEST(LineInputRedirected, BellsAcrossAFullStreamBufferLoseNoByte) {
  TempDir dir;
  writeCustomers(dir);
  constexpr std::size_t bufferBytes = 64 * 1024;
  const std::string few = typedFrom(dir, "\a\acust\r").out;
  for (std::size_t bells : {bufferBytes - prompt.size(), bufferBytes - prompt.size() + 1}) {
    SCOPED_TRACE(bells);
    RunResult r = typedFrom(dir, std::string(bells, '\a') + "cust\r");
    ASSERT_TRUE(r.exitedWith(0)) << r.describe();
    EXPECT_TRUE(r.out == prompt + std::string(bells, '\a') + few.substr(prompt.size() + 2))
        << "the output differs from the few bells' " << r.out.size() << " bytes against "
        << few.size() + bells - 2;
  }
}

// Whatever redirected input holds, the run ends: with a line, a beep or failure
// 62, never with a hang or a crash. No byte of a path separator or drive is
// sent, so whatever name comes out stays in the test's own directory.
TEST(LineInputRedirected, AnyBytesOfAnyLengthEndTheRun) {
  std::mt19937 random(62);
  std::uniform_int_distribution<int> anyByte(0, 255);
  std::uniform_int_distribution<int> crChance(0, 3);
  const std::array<std::size_t, 6> lengths = {0, 1, 17, 300, 5000, 70000};
  for (int round = 0; round < 18; ++round) {
    std::size_t length = lengths[static_cast<std::size_t>(round) % lengths.size()];
    std::string input;
    for (std::size_t i = 0; i < length; ++i) {
      char byte = static_cast<char>(anyByte(random));
      if (byte == '/' || byte == '\\' || byte == ':') byte = 'x';
      if (byte == '\r' && crChance(random) != 0) byte = '\x1d';
      input += byte;
    }
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(length) + " bytes");
    TempDir dir;
    RunResult r = typedFrom(dir, input, round % 2 == 1);
    ASSERT_FALSE(r.timedOut) << r.describe();
    ASSERT_FALSE(r.signal.has_value()) << r.describe();
    EXPECT_TRUE(r.exitedWith(0) || r.exitedWith(1) || r.exitedWith(130)) << r.describe();
    EXPECT_EQ(r.out.substr(0, prompt.size()), prompt);
  }
}

// ---- at a real terminal -----------------------------------------------------

class LineInputAtTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    std::optional<std::filesystem::path> tmux = findTmux();
    if (!tmux) GTEST_SKIP() << "tmux is not installed";
    writeCustomers(dir_);
    // The tool without a name on its command line, on 80 columns and 25 rows; the
    // script then says below its screen how it ended ("[exit n]").
    terminal_.emplace(*tmux, dir_, 80, 25, TerminalRun::tool("").then("echo \"[exit $status]\""));
    ASSERT_TRUE(terminal_->waitFor(shownPrompt)) << terminal_->screenText();
  }
  TerminalRun& terminal() { return *terminal_; }

  TempDir dir_;
  std::optional<TerminalRun> terminal_;
};

TEST_F(LineInputAtTerminal, TypedNameIsEditedAndEnterListsTheTable) {
  terminal().press("ust Home IC c End z z BSpace BSpace");
  ASSERT_TRUE(terminal().waitFor(prompt + "cust\n")) << terminal().screenText();
  terminal().press("C-Left Right Right DC IC s Enter");  // Del, then s inserted: "cust"
  ASSERT_TRUE(terminal().waitFor("[exit 0]")) << terminal().screenText();
  std::string screen = terminal().screenText();
  EXPECT_NE(screen.find(prompt + "cust\nStructure for database: CUST.DBF\n"), std::string::npos)
      << screen;
}

TEST_F(LineInputAtTerminal, LineWrapsOverRowsAndEscBlanksItsCells) {
  terminal().press(std::string(50, 'x'));
  ASSERT_TRUE(terminal().waitFor(prompt + std::string(38, 'x') + "\n" + std::string(12, 'x')))
      << terminal().screenText();
  terminal().press("Escape");
  ASSERT_TRUE(terminal().waitFor(shownPrompt + "\n\n")) << terminal().screenText();
  terminal().press("cust Enter");
  ASSERT_TRUE(terminal().waitFor("[exit 0]")) << terminal().screenText();
  EXPECT_NE(terminal().screenText().find(prompt + "cust\nStructure for database: CUST.DBF\n"),
            std::string::npos)
      << terminal().screenText();
}

TEST_F(LineInputAtTerminal, CtrlCBreaksAtTheEndOfTheLineAndTheKeyPromptFollows) {
  terminal().press("abc Left Left");
  ASSERT_TRUE(terminal().waitFor(prompt + "abc")) << terminal().screenText();
  terminal().press("C-c");
  ASSERT_TRUE(terminal().waitFor(prompt + "abc*Unterbrochen*\nBeliebige Taste zum Fortsetzen"))
      << terminal().screenText();
  // The key prompt drops keys typed during its pause: press a key until one is taken.
  bool ended = false;
  for (int presses = 0; presses < 20 && !ended; ++presses) {
    terminal().press("q");
    ended = terminal().waitFor("[exit 130]", 500ms);
  }
  EXPECT_TRUE(ended) << terminal().screenText();
  EXPECT_FALSE(std::filesystem::exists(dir_.file("ABC.DBF")));
}

TEST_F(LineInputAtTerminal, EmptyLineEndsTheRunNormally) {
  terminal().press("F1 Up Enter");  // F1 does nothing, Up only beeps
  ASSERT_TRUE(terminal().waitFor("[exit 0]")) << terminal().screenText();
  EXPECT_NE(terminal().screenText().find(shownPrompt + "\n[exit 0]"), std::string::npos)
      << terminal().screenText();
}

}  // namespace
}  // namespace kalmirox::support
