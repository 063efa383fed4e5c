// The tool at a real terminal, in a tmux pane (support/terminal_run.h): the
// screen, the keys, and the terminal given back as it was found on every way out.
//
// Skipped, saying so, only where tmux is not installed.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/failure_text.h"
#include "support/signal_lists.h"
#include "support/table_builder.h"
#include "support/temp_dir.h"
#include "support/terminal_run.h"
#include "support/tool_runner.h"
#include "support/waiting_table.h"

namespace kalmirox::support {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const fs::path sourceDir = KALMIROX_SOURCE_DIR;
// Keys typed in the key prompt's short pause (250 ms) are discarded: the tests
// press their key after it.
constexpr auto keyPromptPause = 600ms;

// What a run must give back: the termios found (as the script noted it after the
// tool, in stty.`noted` and stty-a.`noted`), the pane's modes, and in the bytes the
// tool wrote, after its last change of a mode, the sequence that undoes it.
void expectTerminalGivenBack(const TerminalRun& run, const std::string& noted = "after") {
  EXPECT_NE(run.file("stty.before"), "");
  EXPECT_EQ(run.file("stty." + noted), run.file("stty.before"));
  EXPECT_EQ(run.file("stty-a." + noted), run.file("stty-a.before"));
  EXPECT_EQ(run.modes(), run.originalModes());
  std::string output = run.file("output.bin");
  auto undoneAfter = [&](const std::string& set, const std::string& undo) {
    std::size_t last = output.rfind(set);
    return last == std::string::npos || output.find(undo, last) != std::string::npos;
  };
  EXPECT_TRUE(undoneAfter("\x1b[?7l", "\x1b[?7h"));
  EXPECT_TRUE(undoneAfter("\x1b[1;", "\x1b[r"));
  EXPECT_TRUE(undoneAfter("\x1b[?25l", "\x1b[?25h"));
  EXPECT_TRUE(undoneAfter("\x1b[3 q", "\x1b[0 q"));
  EXPECT_TRUE(undoneAfter("\x1b[1 q", "\x1b[0 q"));
}

// A long listing: 32767 records of four fields, five screen rows each, with the
// structure report's lines before them. The terminal takes most of a second for it,
// so a test can act while it runs however slowly a loaded machine lets the test see
// the first record (three short rows a record took a tenth of a second).
void writeLongTable(const TempDir& dir) {
  TableRecipe t;
  t.field("NAME", 'C', 12).field("PLACE", 'C', 12).field("COUNT", 'N', 6).field("NOTE", 'C', 160);
  for (int i = 0; i < 32767; ++i) {
    t.record({"RECORD" + std::to_string(i), "somewhere", "42", std::string(160, '.')});
  }
  t.writeTo(dir.path(), "LONG");
}

// A table whose header claims more records than the 16-bit counter holds: failure 6.
void writeOverflowTable(const TempDir& dir) {
  TableRecipe t;
  t.field("NAME", 'C', 4).record({"ABCD"});
  t.header().recordCount = 40000;
  t.writeTo(dir.path(), "OVER");
}

// The message line of the failure report a redirected run writes, as shown in UTF-8.
std::string overflowLineOnScreen(const TempDir& dir) {
  RunResult piped = Invocation::tool().arg("over").workingDirectory(dir.path()).run();
  std::string address = piped.out.substr(piped.out.rfind(' ') + 1, 9);
  std::string report = failureReportText("Überlauf", address);
  return report.substr(2, report.size() - 4);  // without its line ends
}

// The stream listing's lines, for rows that hold no NUL, tab or control byte.
std::vector<std::string> streamLines(const std::string& bytes) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t end = std::min(bytes.find("\r\n", at), bytes.size());
    std::string line = bytes.substr(at, end - at);
    lines.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
    at = end + 2;
  }
  return lines;
}

// The rows a screen `width` cells wide shows for the stream's lines, each line
// wrapped at the edge and every row without its trailing blanks. For lines of
// ASCII bytes, with no NUL, tab or control byte.
std::vector<std::string> wrappedRows(const std::string& bytes, std::size_t width) {
  std::vector<std::string> rows;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t end = std::min(bytes.find("\r\n", at), bytes.size());
    std::string line = bytes.substr(at, end - at);
    std::size_t from = 0;
    do {
      std::string row = line.substr(from, width);
      rows.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
      from += width;
    } while (from < line.size());
    at = end + 2;
  }
  return rows;
}

// A UTF-8 text cut into rows of `width` characters.
std::vector<std::string> wrappedText(const std::string& text, std::size_t width) {
  std::vector<std::string> rows(1);
  std::size_t cells = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    bool starts = (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
    if (starts && cells == width) {
      rows.emplace_back();
      cells = 0;
    }
    if (starts) ++cells;
    rows.back() += text[at];
  }
  return rows;
}

class TerminalTest : public AtATerminal {};

TEST_F(TerminalTest, SampleTableShowsItsListingOnTheScreen) {
  fs::copy_file(sourceDir / "examples/CUST.DBF", dir_.file("CUST.DBF"));
  fs::copy_file(sourceDir / "examples/CUST.DBT", dir_.file("CUST.DBT"));
  TerminalRun run(*tmux_, dir_, 80, 70, TerminalRun::tool("cust"));
  ASSERT_EQ(run.awaitStatus(), 0);
  std::vector<std::string> rows = run.screen();
  // The template shows 7 bytes of each field name; its NUL bytes are blank cells on
  // the screen, where the stream drops them.
  const std::vector<std::string> report = {
      "Structure for database: CUST.DBF",
      "Number of dat           7",
      "Date of last      3/15/%124",
      "Field  Field Name     Type   Width  Dec",
      "    1  CUSTNO    Numeric         5    0",
      "    2  NAME      Character      20    0",
      "    3  CITY      Character      15    0",
      "    4  JOINED    Date            8    0",
      "    5  BALANCE   Numeric         9    2",
      "    6  VIP       Logical         1    0",
      "    7  NOTES     Memo           10    0",
  };
  for (std::size_t i = 0; i < report.size(); ++i) EXPECT_EQ(rows[i], report[i]) << "row " << i + 1;
  // The records hold no such bytes: each stream line is a row.
  std::vector<std::string> lines =
      streamLines(readBytes(sourceDir / "tests/e2e/expected/CUST.LST"));
  for (std::size_t i = report.size(); i < lines.size(); ++i) {
    EXPECT_EQ(rows[i], lines[i]) << "row " << i + 1;
  }
  for (std::size_t i = lines.size(); i < rows.size(); ++i)
    EXPECT_EQ(rows[i], "") << "row " << i + 1;
  EXPECT_FALSE(run.shows("Beliebige Taste"));  // a normal end has no key prompt
  expectTerminalGivenBack(run);
}

TEST_F(TerminalTest, TheWindowScrollsAboveTheLastRowFromACursorOnTheLastRow) {
  fs::copy_file(sourceDir / "examples/CUST.DBF", dir_.file("CUST.DBF"));
  fs::copy_file(sourceDir / "examples/CUST.DBT", dir_.file("CUST.DBT"));
  // The shell's output has left the cursor on the last row, as on a full screen.
  TerminalRun run(*tmux_, dir_, 80, 25,
                  TerminalRun::tool("cust").first(
                      "i=0; while [ $i -lt 30 ]; do echo; i=$((i+1)); done; printf 'shell line'"));
  ASSERT_EQ(run.awaitStatus(), 0);
  std::vector<std::string> rows = run.screen();
  std::vector<std::string> lines =
      streamLines(readBytes(sourceDir / "tests/e2e/expected/CUST.LST"));
  // Rows 1 to 23 hold the last 23 lines, row 24 the cursor after the last line end,
  // and row 25, outside the window, still the shell's line.
  for (int i = 0; i < 23; ++i) {
    EXPECT_EQ(rows[static_cast<std::size_t>(i)],
              lines[lines.size() - 23 + static_cast<std::size_t>(i)])
        << "row " << i + 1;
  }
  EXPECT_EQ(rows[23], "");
  EXPECT_EQ(rows[24], "shell line");
  expectTerminalGivenBack(run);
}

TEST_F(TerminalTest, AWiderTerminalShowsTheEightyColumnsAtItsLeft) {
  // 200 bytes of a character field: code page 437 letters, a smiley, NUL, a tab
  // (5 blanks from column 12), box drawing at byte 160 (cell 166).
  std::string text(
      std::string_view("Gr\x81\xE1"
                       "e \x01 A\0B\t|",
                       13));
  text += std::string(200 - text.size(), 'x');
  text.replace(160, 3, "\xC9\xCD\xBB");
  TableRecipe t;
  t.field("TEXT", 'C', 200).record({text});
  t.writeTo(dir_.path(), "WIDE");
  // Every cell of the 120 x 30 pane is '#' before the run, the cursor at home.
  TerminalRun run(*tmux_, dir_, 120, 30,
                  TerminalRun::tool("wide").first(
                      "r=1; while [ $r -le 30 ]; do printf '\\033[%d;1H' $r; "
                      "printf '%0120d' 0 | tr 0 '#'; r=$((r+1)); done; printf '\\033[H'"));
  ASSERT_EQ(run.awaitStatus(), 0);
  std::vector<std::string> rows = run.screen();
  const std::string hashes40(40, '#');
  // The field's 204 cells: 80, 80 and 44 on three rows; columns 81 to 120 untouched.
  std::string first = "Grüße ☺ A B     |" + std::string(63, 'x');
  std::string third = "xxxx╔═╗" + std::string(37, 'x');
  EXPECT_EQ(rows[5], first + hashes40);
  EXPECT_EQ(rows[6], std::string(80, 'x') + hashes40);
  EXPECT_EQ(rows[7], third + std::string(36, '#') + hashes40);
  EXPECT_EQ(rows[0], "Structure for database: WIDE.DBF" + std::string(48, '#') + hashes40);
  EXPECT_EQ(rows[29], std::string(120, '#'));  // the last row is never written
  expectTerminalGivenBack(run);
}

TEST_F(TerminalTest, ANarrowTerminalWrapsEveryLineAtItsEdge) {
  fs::copy_file(sourceDir / "examples/CUST.DBF", dir_.file("CUST.DBF"));
  fs::copy_file(sourceDir / "examples/CUST.DBT", dir_.file("CUST.DBT"));
  TerminalRun run(*tmux_, dir_, 60, 80, TerminalRun::tool("cust"));
  ASSERT_EQ(run.awaitStatus(), 0);
  std::vector<std::string> rows = run.screen();
  // The structure report's eleven rows fit; from the records on, every line longer
  // than 60 cells goes on in the next row, nothing is lost at the edge.
  EXPECT_EQ(rows[0], "Structure for database: CUST.DBF");
  EXPECT_EQ(rows[10], "    7  NOTES     Memo           10    0");
  std::vector<std::string> lines =
      wrappedRows(readBytes(sourceDir / "tests/e2e/expected/CUST.LST"), 60);
  ASSERT_LT(lines.size(), rows.size());
  for (std::size_t i = 11; i < lines.size(); ++i) EXPECT_EQ(rows[i], lines[i]) << "row " << i + 1;
  EXPECT_GT(lines.size(), streamLines(readBytes(sourceDir / "tests/e2e/expected/CUST.LST")).size());
  expectTerminalGivenBack(run);

  // The failure report wraps at the edge too, and so does the typed line's echo.
  TempDir dir;
  writeOverflowTable(dir);
  std::vector<std::string> message = wrappedText(overflowLineOnScreen(dir), 60);
  ASSERT_EQ(message.size(), 2u);
  TerminalRun failing(*tmux_, dir, 60, 25, TerminalRun::tool(""));
  ASSERT_TRUE(failing.waitFor("Please enter the name of a database file")) << failing.screenText();
  failing.type(std::string(18, 'x') + "/../over");
  failing.press("Enter");
  ASSERT_TRUE(failing.waitFor("Beliebige Taste")) << failing.screenText();
  rows = failing.screen();
  EXPECT_EQ(rows[0], "Please enter the name of a database file  " + std::string(18, 'x'));
  EXPECT_EQ(rows[1], "/../over");
  EXPECT_EQ(rows[2], "Structure for database: XXXXXXXXXXXXXXXXXX/../OVER.DBF");
  EXPECT_EQ(rows[8], message[0]);
  EXPECT_EQ(rows[9], message[1]);
  EXPECT_EQ(rows[11], "Beliebige Taste zum Fortsetzen drücken");
  std::this_thread::sleep_for(keyPromptPause);
  failing.type("x");
  ASSERT_EQ(failing.awaitStatus(), 1) << failing.screenText();
  expectTerminalGivenBack(failing);
}

TEST_F(TerminalTest, AFailureReportShowsItsGlyphsThenTheKeyPromptAndAKeyEndsTheRun) {
  writeOverflowTable(dir_);
  std::string message = overflowLineOnScreen(dir_);
  TerminalRun run(*tmux_, dir_, 80, 25, TerminalRun::tool("over"));
  ASSERT_TRUE(run.waitFor("Beliebige Taste")) << run.screenText();
  std::vector<std::string> rows = run.screen();
  // The structure report's five rows, the report's empty row and message, an empty
  // row, the prompt.
  EXPECT_EQ(rows[4], "    1  NAME      Character       4    0");
  EXPECT_EQ(rows[5], "");
  EXPECT_EQ(rows[6], message);
  EXPECT_EQ(rows[7], "");
  EXPECT_EQ(rows[8], "Beliebige Taste zum Fortsetzen drücken");
  std::this_thread::sleep_for(keyPromptPause);
  EXPECT_EQ(run.status(), std::nullopt);  // the run waits for its key
  run.type("x");
  ASSERT_EQ(run.awaitStatus(), 1);
  EXPECT_EQ(run.screen()[9], "");  // the key was not echoed
  expectTerminalGivenBack(run);
}

// The note of a file the run made comes once the terminal is given back, below
// what the screen showed, and the run is no success.
TEST_F(TerminalTest, ATypoShowsItsNoteBelowTheScreenOnceTheTerminalIsGivenBack) {
  TerminalRun run(*tmux_, dir_, 80, 25, TerminalRun::tool("custt"));
  ASSERT_EQ(run.awaitStatus(), 65) << run.screenText();
  std::vector<std::string> rows = run.screen();
  const std::string note =
      "kalmirox: created empty file " + fs::canonical(dir_.path()).string() + "/CUSTT.DBF";
  const auto message = std::find(rows.begin(), rows.end(), "This is not a dBASE III file");
  ASSERT_NE(message, rows.end()) << run.screenText();
  EXPECT_NE(std::find(message + 1, rows.end(), note), rows.end()) << run.screenText();
  const std::string output = run.file("output.bin");
  EXPECT_GT(output.find(note), output.rfind("\x1b[r"))
      << "the note came before the scroll region went";
  expectTerminalGivenBack(run);
}

TEST_F(TerminalTest, CtrlCDuringALongListingEndsItWithUnterbrochen) {
  writeLongTable(dir_);
  TerminalRun run(*tmux_, dir_, 80, 25, TerminalRun::tool("long"));
  ASSERT_TRUE(run.waitFor("RECORD1")) << run.screenText();
  run.press("C-c");
  ASSERT_TRUE(run.waitFor("Beliebige Taste")) << run.screenText();
  std::vector<std::string> rows = run.screen();
  auto prompt = std::find(rows.begin(), rows.end(), "Beliebige Taste zum Fortsetzen drücken");
  ASSERT_NE(prompt, rows.end());
  ASSERT_NE(prompt, rows.begin());
  EXPECT_TRUE((prompt - 1)->ends_with("*Unterbrochen*")) << run.screenText();
  EXPECT_FALSE(run.shows("RECORD32766"));
  std::this_thread::sleep_for(keyPromptPause);
  run.type(" ");
  ASSERT_EQ(run.awaitStatus(), 130);
  expectTerminalGivenBack(run);
}

TEST_F(TerminalTest, PauseHoldsTheListingUntilAKeyWhileKeysTypedAheadStayQueued) {
  writeLongTable(dir_);
  // After the run, the keys left in the terminal's queue are read into a file.
  TerminalRun run(*tmux_, dir_, 80, 25,
                  TerminalRun::tool("long").then(
                      "stty -icanon min 0 time 5; dd bs=64 count=1 of=typeahead 2>/dev/null"));
  ASSERT_TRUE(run.waitFor("RECORD1")) << run.screenText();
  run.press("C-p");  // the printer echo: no printer, the bytes are dropped
  run.type("ab");
  run.press("C-s");
  std::this_thread::sleep_for(300ms);
  std::string held = run.screenText();
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(run.screenText(), held);
  EXPECT_EQ(run.status(), std::nullopt);
  EXPECT_FALSE(run.shows("RECORD32766"));
  run.type("k");  // ends the pause and is swallowed
  ASSERT_EQ(run.awaitStatus(), 0);
  EXPECT_TRUE(run.shows("RECORD32766"));
  EXPECT_EQ(run.file("typeahead"), "ab");
  expectTerminalGivenBack(run);
}

// Inside a script the terminal's signals would reach the script too, so the tool
// maps no key onto them: Ctrl+S and Ctrl+Q stay flow control and Ctrl+P a key,
// and the script lives on to its end.
TEST_F(TerminalTest, InsideAScriptThePauseKeysKeepTheTerminalsMeaning) {
  writeLongTable(dir_);
  TerminalRun run(*tmux_, dir_, 80, 25, TerminalRun::tool("long").insideAScript());
  ASSERT_TRUE(run.waitFor("RECORD1")) << run.screenText();
  run.press("C-s");
  run.press("C-p");
  std::this_thread::sleep_for(300ms);
  run.press("C-q");
  ASSERT_EQ(run.awaitStatus(), 0);
  EXPECT_TRUE(run.shows("RECORD32766"));
  expectTerminalGivenBack(run);
}

TEST_F(TerminalTest, RedirectedOutputGetsTheReportByteForByteAndTheScreenNothing) {
  writeOverflowTable(dir_);
  RunResult piped = Invocation::tool().arg("over").workingDirectory(dir_.path()).run();
  TerminalRun run(*tmux_, dir_, 80, 25, TerminalRun::tool("over").redirect("> out.lst"));
  ASSERT_EQ(run.awaitStatus(), 1);  // no key prompt holds it
  EXPECT_EQ(run.file("out.lst"), piped.out);
  EXPECT_EQ(run.screenText(), std::string(25, '\n'));
  expectTerminalGivenBack(run);
}

TEST_F(TerminalTest, RedirectedInputShowsTheReportWithoutAKeyPrompt) {
  writeOverflowTable(dir_);
  std::string message = overflowLineOnScreen(dir_);
  TerminalRun run(*tmux_, dir_, 80, 25, TerminalRun::tool("over").redirect("< /dev/null"));
  ASSERT_EQ(run.awaitStatus(), 1);
  EXPECT_EQ(run.screen()[6], message);
  EXPECT_FALSE(run.shows("Beliebige Taste"));
  expectTerminalGivenBack(run);
}

TEST_F(TerminalTest, CtrlCWithRedirectedInputIsStillABreak) {
  writeLongTable(dir_);
  TerminalRun run(*tmux_, dir_, 80, 25, TerminalRun::tool("long").redirect("< /dev/null"));
  ASSERT_TRUE(run.waitFor("RECORD1")) << run.screenText();
  run.press("C-c");
  ASSERT_EQ(run.awaitStatus(), 130);
  EXPECT_TRUE(run.shows("*Unterbrochen*"));
  EXPECT_FALSE(run.shows("Beliebige Taste"));
  expectTerminalGivenBack(run);
}

// Under dash, which gives the terminal back to no one, every signal that ends the
// run leaves the terminal as the run found it (termios, scroll region, auto-wrap,
// cursor), whatever the run was painting when it came. SIGQUIT is the pause key of
// a run that is a job of its own; inside a script it ends the run too.
TEST_F(TerminalTest, EverySignalThatEndsTheRunGivesTheTerminalBack) {
  struct Case {
    int signal;
    bool insideAScript;
  };
  std::vector<Case> cases;
  for (int signal : endingSignals()) cases.push_back({signal, signal == SIGQUIT});
  for (int signal : fatalSignals()) cases.push_back({signal, false});
  writeLongTable(dir_);
  // A run that lists to its end before the signal comes (a loaded machine can be that
  // slow to see the first record) has shown nothing of the signal: it is run again.
  constexpr int attempts = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(signalName(c.signal));
    for (int attempt = 1; attempt <= attempts; ++attempt) {
      TempDir dir;
      fs::create_hard_link(dir_.file("LONG.DBF"), dir.file("LONG.DBF"));
      // No core file; and a sanitizer build's runtime, which would report a fault
      // signal itself and end with its own status, leaves them to their default.
      TerminalRun::Options tool = TerminalRun::tool("long").first(
          "ulimit -c 0; export ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0");
      if (c.insideAScript) tool.insideAScript();
      TerminalRun run(*tmux_, dir, 80, 25, tool);
      ASSERT_TRUE(run.waitFor("RECORD")) << run.screenText();
      pid_t process = run.toolProcess();
      ASSERT_GT(process, 0);
      ::kill(process, c.signal);
      const std::optional<int> status = run.awaitStatus();
      if (status == 0 && attempt < attempts) continue;
      ASSERT_EQ(status, 128 + c.signal);
      expectTerminalGivenBack(run);
      break;
    }
  }
}

// A FIFO table whose writer pauses after five records: they are on the screen while
// the run waits for the sixth, and the break, by its key or by kill -INT, ends the
// wait there.
TEST_F(TerminalTest, AWaitForAFifoTableShowsWhatCameAndTheBreakEndsIt) {
  for (bool byKey : {true, false}) {
    SCOPED_TRACE(byKey ? "Ctrl+C" : "kill -INT");
    TempDir dir;
    WaitingTable table(dir, 5);
    TerminalRun run(*tmux_, dir, 80, 40, TerminalRun::tool("cust"));
    ASSERT_TRUE(run.waitFor("record 4")) << run.screenText();
    table.awaitTaken();
    EXPECT_EQ(run.screen()[0], "Structure for database: CUST.DBF");
    EXPECT_FALSE(run.shows("record 5"));
    if (byKey) {
      run.press("C-c");
    } else {
      ASSERT_EQ(::kill(run.toolProcess(), SIGINT), 0);
    }
    ASSERT_TRUE(run.waitFor("Beliebige Taste")) << run.screenText();
    std::vector<std::string> rows = run.screen();
    auto prompt = std::find(rows.begin(), rows.end(), "Beliebige Taste zum Fortsetzen drücken");
    ASSERT_NE(prompt, rows.end());
    ASSERT_NE(prompt, rows.begin());
    EXPECT_EQ(*(prompt - 1), "*Unterbrochen*") << run.screenText();
    std::this_thread::sleep_for(keyPromptPause);
    run.type(" ");
    ASSERT_EQ(run.awaitStatus(), 130);
    expectTerminalGivenBack(run);
  }
}

// The state of a process as /proc shows it ('S' asleep, 'T' stopped, ...); 0 when
// it is gone.
char stateOf(pid_t process) {
  std::ifstream file("/proc/" + std::to_string(process) + "/stat");
  std::string stat;
  std::getline(file, stat);
  const std::size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? '\0' : stat[close + 2];
}

// The one child of a process; 0 when it has none.
pid_t childOf(pid_t process) {
  std::ifstream file("/proc/" + std::to_string(process) + "/task/" + std::to_string(process) +
                     "/children");
  pid_t child = 0;
  file >> child;
  return child;
}

// A stop of a run that is no job of its own (sh -c), by its key or by a signal to
// its job: while it is stopped, the terminal is as the run found it; at fg the run
// takes it again, repaints the screen from what it held over what the shell showed
// meanwhile, and goes on.
TEST_F(TerminalTest, AStopGivesTheTerminalBackAndTheContinueRepaintsTheScreen) {
  struct Case {
    const char* name;
    int signal;  // to the job; 0: Ctrl+Z at the keyboard
  };
  const Case cases[] = {{"Ctrl+Z", 0}, {"SIGTTIN", SIGTTIN}, {"SIGTTOU", SIGTTOU}};
  constexpr int rows = 40;
  // The shell goes on once its job's leader (sh -c) has stopped; the termios is
  // noted when the test has seen the tool stopped too.
  const std::string whileStopped =
      "while [ ! -e note ]; do sleep 0.02; done; stty -g > stty.stopped; "
      "stty -a > stty-a.stopped; touch noted; "
      "while [ ! -e resume ]; do sleep 0.02; done; "
      "printf '\\033[2J\\033[Hthe shell meanwhile\\n'; fg; status=$?; "
      "stty -g > stty.end; stty -a > stty-a.end";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WaitingTable table(dir, 5);
    TerminalRun run(*tmux_, dir, 80, rows, TerminalRun::tool("cust").underShC().then(whileStopped));
    ASSERT_TRUE(run.waitFor("record 4")) << run.screenText();
    table.awaitTaken();
    const std::vector<std::string> listed = run.screen();
    const pid_t job = run.toolProcess();
    const pid_t tool = childOf(job);
    ASSERT_GT(tool, 0);
    if (c.signal == 0) {
      run.press("C-z");
    } else {
      ASSERT_EQ(::kill(-job, c.signal), 0);
    }
    ASSERT_TRUE(waitUntil([&] { return stateOf(tool) == 'T'; })) << run.screenText();
    std::ofstream(dir.file("note")).close();
    ASSERT_TRUE(waitUntil([&] { return fs::exists(dir.file("noted")); })) << run.screenText();
    EXPECT_EQ(run.file("stty.stopped"), run.file("stty.before"));
    EXPECT_EQ(run.file("stty-a.stopped"), run.file("stty-a.before"));
    EXPECT_EQ(run.modes(), run.originalModes());
    std::ofstream(dir.file("resume")).close();
    const auto window = [&] {
      std::vector<std::string> now = run.screen();
      return std::equal(now.begin(), now.begin() + rows - 1, listed.begin());
    };
    ASSERT_TRUE(waitUntil(window)) << run.screenText();
    EXPECT_NE(run.modes(), run.originalModes());  // the run's own again
    table.sendRest();
    ASSERT_EQ(run.awaitStatus(), 0) << run.screenText();
    EXPECT_TRUE(run.shows("record 9"));
    expectTerminalGivenBack(run, "end");
  }
}

}  // namespace
}  // namespace kalmirox::support
