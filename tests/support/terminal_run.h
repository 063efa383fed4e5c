// The tool at a real terminal: tmux runs it in a pane of a server of the test's
// own, the test reads the pane back as text (capture-pane), presses keys
// (send-keys) and asks tmux for the pane's modes. Each run starts from a small sh
// script that records the terminal's termios before and after the tool and the
// tool's exit status, then keeps the pane open as the tool left it.
//
//   std::optional<std::filesystem::path> tmux = findTmux();
//   if (!tmux) GTEST_SKIP() << "tmux is not installed";
//   TerminalRun run(*tmux, dir, 80, 25, TerminalRun::tool("cust"));
//   ASSERT_EQ(run.awaitStatus(), 0);
//   EXPECT_EQ(run.screen()[0], "Structure for database: CUST.DBF");
//
// tmux, like every program the runner starts, gets only the minimal environment;
// the server and its socket go with the TerminalRun.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "support/temp_dir.h"
#include "support/tool_runner.h"

namespace kalmirox::support {

// The tmux program, from PATH or the usual directories; nothing when it is not
// installed.
std::optional<std::filesystem::path> findTmux();

// The fixture of the tests that run the tool at a terminal: tmux found, and a
// directory of the test's own. Skipped, saying so, only where tmux is not installed.
class AtATerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    tmux_ = findTmux();
    if (!tmux_) GTEST_SKIP() << "tmux is not installed: the terminal tests need it";
  }
  std::optional<std::filesystem::path> tmux_;
  TempDir dir_;
};

// Asks `done` every 20 ms until it holds or `limit` has passed; true when it held.
bool waitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(15));

// One run of the tool in a tmux pane of `columns` x `rows`, in a directory of the
// test's own.
class TerminalRun {
 public:
  struct Options {
    std::string arguments;      // the tool's command line, as sh words
    std::string redirections;   // e.g. "> out.lst" or "< /dev/null"
    std::string before;         // sh commands before the tool (after termios is noted)
    std::string after;          // sh commands after the tool (after termios is noted);
                                // $status holds the tool's exit status
    bool ownJob = true;         // the tool as its own job; else a child of a plain script
    bool throughShell = false;  // started by `sh -c`, the leader of its job
    Options& redirect(std::string r) {
      redirections = std::move(r);
      return *this;
    }
    Options& first(std::string commands) {
      before = std::move(commands);
      return *this;
    }
    Options& then(std::string commands) {
      after = std::move(commands);
      return *this;
    }
    Options& insideAScript() {
      ownJob = false;
      return *this;
    }
    // As `sh -c "kalmirox ..."` typed at a prompt starts it: the job's leader is
    // that shell, so the tool is no job of its own.
    Options& underShC() {
      throughShell = true;
      return *this;
    }
  };
  static Options tool(std::string arguments) {
    Options options;
    options.arguments = std::move(arguments);
    return options;
  }

  // Writes the script into `dir` (run.sh, and the files it records there) and
  // starts it in the pane.
  TerminalRun(const std::filesystem::path& tmux, const TempDir& dir, int columns, int rows,
              const Options& run);
  // The server goes, and with it the socket file it may leave behind.
  ~TerminalRun();
  TerminalRun(const TerminalRun&) = delete;
  TerminalRun& operator=(const TerminalRun&) = delete;

  // The pane's rows as text (UTF-8), trailing blanks cut.
  std::vector<std::string> screen() const;
  // The rows, each followed by a line end.
  std::string screenText() const;
  bool shows(const std::string& text) const;
  // Waits until the screen shows `text`; true when it did.
  bool waitFor(const std::string& text,
               std::chrono::milliseconds limit = std::chrono::seconds(15)) const;

  // Presses keys as tmux names them, separated by blanks: "C-c", "Home IC c Enter";
  // a word that names no key is typed as its letters.
  void press(const std::string& keys) const;
  // Types the text as it stands, blanks included.
  void type(const std::string& text) const;

  // The tool's exit status once the script has recorded it.
  std::optional<int> status() const;
  std::optional<int> awaitStatus() const;
  // Makes the pane `columns` x `rows`, as dragging the terminal's corner does: the
  // programs in it get SIGWINCH.
  void resize(int columns, int rows);
  // The pane's cursor, 1-based row and column.
  std::pair<int, int> cursor() const;
  // The pane's scroll region, its 1-based first and last row.
  std::pair<int, int> scrollRegion() const;
  // The pane's modes: scroll region, auto-wrap and cursor visibility as tmux keeps them.
  std::string modes() const;
  std::string originalModes() const { return "0 " + std::to_string(rows_ - 1) + " 1 1\n"; }
  // The bytes of a file in the run's directory (stty.before, stty.after: the
  // termios as `stty -g` gives it; stty-a.before, stty-a.after: as `stty -a` shows
  // it; output.bin: everything the pane's programs wrote). Throws when it cannot be
  // read.
  std::string file(const std::string& name) const;
  // The process id of the tool, a child of the pane's shell; 0 when there is none.
  pid_t toolProcess() const;
  // Waits until the tool has started and sleeps (in a key wait, when it reads the
  // typed name); true when it did. Keys typed before would meet the terminal's own
  // mode, not the tool's.
  bool awaitToolAsleep(std::chrono::milliseconds limit = std::chrono::seconds(15)) const;

 private:
  RunResult command(std::vector<std::string> arguments) const;

  std::filesystem::path tmux_;
  std::filesystem::path dir_;
  int rows_;
  std::string socket_;
  std::filesystem::path socketPath_;
};

}  // namespace kalmirox::support
