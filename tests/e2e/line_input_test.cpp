// Asking for the table name: the prompt and the typed line, from redirected
// standard input (every byte as if typed) and at a real terminal under tmux.
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/table_builder.h"
#include "support/temp_dir.h"
#include "support/tool_runner.h"

namespace kalmirox::support {
namespace {

using namespace std::string_literals;

const std::string prompt = "Please enter the name of a database file  ";
// The prompt as a terminal's screen shows it with nothing behind it: a screen
// capture drops the blanks at the end of a row.
const std::string shownPrompt = "Please enter the name of a database file";

// A table CUST.DBF of one field and one record in `dir`.
void writeCustomers(const TempDir& dir) {
  TableSpec t;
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

std::vector<std::filesystem::path> filesIn(const TempDir& dir) {
  std::vector<std::filesystem::path> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename());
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
  for (std::string input : {"\r"s, "\r\ncust\r"s, "abc\x15\r"s}) {
    SCOPED_TRACE(input);
    TempDir dir;
    RunResult r = typedFrom(dir, input);
    EXPECT_TRUE(r.exitedWith(0)) << r.describe();
    EXPECT_EQ(r.out, prompt + "\r\n");
    EXPECT_TRUE(filesIn(dir).empty());
  }
}

TEST(LineInputRedirected, InputEndingBeforeTheCrIsFailure62AndNothingIsOpened) {
  const std::string report62 =
      "\r\nEingabe nach Dateiende in Zeile Keine Zeilennummer in Modul KALMIROX an Adresse "
      "0E5D:0028\r\n";
  struct Case {
    const char* name;
    std::string input;
    std::string beforeReport;
  } cases[] = {
      {"a name without CR", "cust", ""},
      {"an LF is no line end", "cust\n", ""},
      {"the cursor at home: the line reaches the stream", "cust\x0b", "cust"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    RunResult r = typedFrom(dir, c.input);
    EXPECT_TRUE(r.exitedWith(1)) << r.describe();
    EXPECT_EQ(r.out, prompt + c.beforeReport + report62);
    EXPECT_TRUE(filesIn(dir).empty());
  }
}

TEST(LineInputRedirected, CtrlCIsTheBreak) {
  TempDir dir;
  RunResult r = typedFrom(dir, "cust\x1d\x1d\x03\r");
  EXPECT_TRUE(r.exitedWith(130)) << r.describe();
  EXPECT_EQ(r.out, prompt + "st*Unterbrochen*");
  EXPECT_TRUE(filesIn(dir).empty());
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

// A terminal of 80 columns and 25 rows, made by a tmux server of its own, running
// a shell command that says how the tool ended ("[exit n]") and then waits.
class TmuxTerminal {
 public:
  TmuxTerminal(const std::filesystem::path& directory, const std::string& command)
      : socket_("kalmirox-line-" + std::to_string(::getpid()) + "-" +
                std::to_string(nextNumber++)) {
    std::string shellCommand = command + "; echo \"[exit $?]\"; sleep 60";
    started_ = tmux("-f /dev/null new-session -d -x 80 -y 25 -c " + quoted(directory.string()) +
                    " " + quoted(shellCommand)) == 0;
  }
  ~TmuxTerminal() { tmux("kill-server"); }
  TmuxTerminal(const TmuxTerminal&) = delete;
  TmuxTerminal& operator=(const TmuxTerminal&) = delete;

  bool started() const { return started_; }
  // Types keys as tmux names them: "cust" as its letters, Enter, BSpace, Home, IC, ...
  void keys(const std::string& keyNames) { tmux("send-keys -t 0 " + keyNames); }
  // The rows of the screen, each with its trailing blanks removed.
  std::string screen() {
    std::string out;
    if (FILE* pipe = ::popen(command("capture-pane -p -t 0").c_str(), "r")) {
      std::array<char, 4096> buffer{};
      while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
        out.append(buffer.data(), n);
      }
      ::pclose(pipe);
    }
    return out;
  }
  // Waits until the screen shows `text` (in tries of 50 ms, for at most 10 s by
  // default, so that a hang fails the test); true when it did.
  bool waitFor(const std::string& text, int tries = 200) {
    for (; tries > 0; --tries) {
      if (screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  static std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? "'\\''"s : std::string(1, c);
    return out + "'";
  }
  std::string command(const std::string& arguments) const {
    return "tmux -L " + socket_ + " " + arguments + " 2>/dev/null";
  }
  int tmux(const std::string& arguments) const { return std::system(command(arguments).c_str()); }

  static inline int nextNumber = 0;
  std::string socket_;
  bool started_ = false;
};

bool haveTmux() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

class LineInputAtTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    writeCustomers(dir_);
    terminal_.emplace(dir_.path(), quotedTool());
    ASSERT_TRUE(terminal_->started());
    ASSERT_TRUE(terminal_->waitFor(shownPrompt)) << terminal_->screen();
  }
  static std::string quotedTool() { return "'" + toolBinary().string() + "'"; }
  TmuxTerminal& terminal() { return *terminal_; }

  TempDir dir_;
  std::optional<TmuxTerminal> terminal_;
};

TEST_F(LineInputAtTerminal, TypedNameIsEditedAndEnterListsTheTable) {
  terminal().keys("ust Home IC c End z z BSpace BSpace");
  ASSERT_TRUE(terminal().waitFor(prompt + "cust\n")) << terminal().screen();
  terminal().keys("C-Left Right Right DC IC s Enter");  // Del, then s inserted: "cust"
  ASSERT_TRUE(terminal().waitFor("[exit 0]")) << terminal().screen();
  std::string screen = terminal().screen();
  EXPECT_NE(screen.find(prompt + "cust\nStructure for database: CUST.DBF\n"), std::string::npos)
      << screen;
}

TEST_F(LineInputAtTerminal, LineWrapsOverRowsAndEscBlanksItsCells) {
  terminal().keys(std::string(50, 'x'));
  ASSERT_TRUE(terminal().waitFor(prompt + std::string(38, 'x') + "\n" + std::string(12, 'x')))
      << terminal().screen();
  terminal().keys("Escape");
  ASSERT_TRUE(terminal().waitFor(shownPrompt + "\n\n")) << terminal().screen();
  terminal().keys("cust Enter");
  ASSERT_TRUE(terminal().waitFor("[exit 0]")) << terminal().screen();
  EXPECT_NE(terminal().screen().find(prompt + "cust\nStructure for database: CUST.DBF\n"),
            std::string::npos)
      << terminal().screen();
}

TEST_F(LineInputAtTerminal, CtrlCBreaksAtTheEndOfTheLineAndTheKeyPromptFollows) {
  terminal().keys("abc Left Left");
  ASSERT_TRUE(terminal().waitFor(prompt + "abc")) << terminal().screen();
  terminal().keys("C-c");
  ASSERT_TRUE(terminal().waitFor(prompt + "abc*Unterbrochen*\nBeliebige Taste zum Fortsetzen"))
      << terminal().screen();
  // The key prompt drops keys typed during its pause: press a key until one is taken.
  bool ended = false;
  for (int presses = 0; presses < 20 && !ended; ++presses) {
    terminal().keys("q");
    ended = terminal().waitFor("[exit 130]", 10);
  }
  EXPECT_TRUE(ended) << terminal().screen();
  EXPECT_FALSE(std::filesystem::exists(dir_.file("ABC.DBF")));
}

TEST_F(LineInputAtTerminal, EmptyLineEndsTheRunNormally) {
  terminal().keys("F1 Up Enter");  // F1 does nothing, Up only beeps
  ASSERT_TRUE(terminal().waitFor("[exit 0]")) << terminal().screen();
  EXPECT_NE(terminal().screen().find(shownPrompt + "\n[exit 0]"), std::string::npos)
      << terminal().screen();
}

}  // namespace
}  // namespace kalmirox::support
