// Signals while the run waits for bytes that do not come (a FIFO table or memo file
// whose writer is silent, standard input from an open pipe): the break ends the
// wait at once, what was listed is out before the wait begins, and a signal the
// caller ignores stays ignored. The terminal's side is terminal_test.cpp's.
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/fifo.h"
#include "support/signal_lists.h"
#include "support/table_builder.h"
#include "support/temp_dir.h"
#include "support/tool_runner.h"
#include "support/waiting_table.h"

namespace kalmirox::support {
namespace {

using namespace std::chrono_literals;

constexpr const char* prompt = "Please enter the name of a database file  ";

// A table of two records whose memo file is a FIFO that has delivered the first
// record's text: the run lists the first record and waits for the second's.
struct WaitingMemo {
  explicit WaitingMemo(const TempDir& dir) : memo(dir.file("CUST.DBT")) {
    TableRecipe t;
    t.field("NOTES", 'M', 10).field("NAME", 'C', 10);
    t.record({t.memo("first\r\ntext"), "Alice"});
    t.record({t.memo("second"), "Bob"});
    TempDir files;
    t.writeTo(files.path(), "CUST");
    whole = Invocation::tool().arg("cust").workingDirectory(files.path()).run().out;
    dir.write("CUST.DBF", files.read("CUST.DBF"));
    // Read as a stream, the memo FIFO holds the texts one block each, no header block.
    memo.write(files.read("CUST.DBT").substr(memoBlockSize, memoBlockSize));
  }
  Fifo memo;
  std::string whole;
};

// What a case leaves waiting, and what the run has written when the break comes.
struct Waiting {
  std::string listed;
  std::unique_ptr<WaitingTable> table;
  std::unique_ptr<WaitingMemo> memo;
  std::unique_ptr<Fifo> input;  // standard input, its writer open until the end
};

TEST(BreakAtAWait, AnInterruptedWaitTakesTheBreakAtOnce) {
  struct Case {
    const char* name;
    void (*prepare)(const TempDir& dir, Invocation& tool, Waiting& waiting);
  };
  const Case cases[] = {
      {"a FIFO table whose next record does not come",
       [](const TempDir& dir, Invocation& tool, Waiting& w) {
         w.table = std::make_unique<WaitingTable>(dir, 4);
         w.listed = firstRecordsOf(w.table->wholeListing(), 4);
         tool.arg("cust");
       }},
      {"a FIFO memo file whose next text does not come",
       [](const TempDir& dir, Invocation& tool, Waiting& w) {
         w.memo = std::make_unique<WaitingMemo>(dir);
         w.listed = w.memo->whole.substr(0, w.memo->whole.find("second"));
         tool.arg("cust");
       }},
      {"the typed name from a pipe that stays open and empty",
       [](const TempDir& dir, Invocation& tool, Waiting& w) {
         w.input = std::make_unique<Fifo>(dir.file("IN.FIFO"));
         w.listed = prompt;
         tool = Invocation::toolInShell("exec \"$0\" <IN.FIFO")
                    .workingDirectory(dir.path())
                    .timeout(10s);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Waiting waiting;
    Invocation tool = Invocation::tool().workingDirectory(dir.path()).timeout(10s);
    c.prepare(dir, tool, waiting);
    RunningProcess run = tool.start();
    if (waiting.table) waiting.table->awaitTaken();
    ASSERT_TRUE(run.awaitSleeping());
    std::this_thread::sleep_for(50ms);  // asleep in the wait itself, past any earlier one
    ASSERT_EQ(::kill(run.pid(), SIGINT), 0);
    const RunResult r = run.finish();
    EXPECT_TRUE(r.exitedWith(130)) << r.describe();
    EXPECT_EQ(r.out, waiting.listed + "*Unterbrochen*");
    EXPECT_EQ(r.err, "");
  }
}

TEST(BreakAtAWait, TheListingSoFarIsOutBeforeTheRunWaits) {
  TempDir dir;
  WaitingTable table(dir, 4);
  RunningProcess run =
      Invocation::toolInShell("exec \"$0\" cust >OUT.LST").workingDirectory(dir.path()).start();
  table.awaitTaken();
  ASSERT_TRUE(run.awaitSleeping());
  EXPECT_EQ(dir.read("OUT.LST"), firstRecordsOf(table.wholeListing(), 4));
  table.sendRest();
  const RunResult r = run.finish();
  EXPECT_TRUE(r.exitedWith(0)) << r.describe();
  EXPECT_EQ(dir.read("OUT.LST"), table.wholeListing());
}

// The run started with these signals ignored, as nohup starts it, or a script its
// background job: they come while it waits, and it lists everything once the rest
// of the table comes.
TEST(IgnoredSignals, ASignalIgnoredAtTheStartStaysIgnored) {
  struct Case {
    const char* name;
    std::vector<std::string> launcher;  // runs the tool, given last
    std::vector<int> signals;
  };
  const Case cases[] = {
      {"a hang-up under nohup", {"/usr/bin/nohup"}, {SIGHUP}},
      {"a script's background job",
       {"/bin/sh", "-c", "trap '' INT QUIT; exec \"$0\" cust"},
       {SIGINT, SIGQUIT}},
      {"signals that end or stop the run by default",
       {"/bin/sh", "-c", "trap '' USR1 ALRM TTOU TTIN TSTP; exec \"$0\" cust"},
       {SIGUSR1, SIGALRM, SIGTTOU, SIGTTIN, SIGTSTP}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WaitingTable table(dir, 4);
    Invocation launcher(c.launcher.front());
    for (std::size_t i = 1; i < c.launcher.size(); ++i) launcher.arg(c.launcher[i]);
    launcher.arg(toolBinary().string());
    if (c.launcher.size() == 1) launcher.arg("cust");
    RunningProcess run = launcher.workingDirectory(dir.path()).timeout(10s).start();
    table.awaitTaken();
    ASSERT_TRUE(run.awaitSleeping());
    for (int signal : c.signals) ASSERT_EQ(::kill(run.pid(), signal), 0);
    std::this_thread::sleep_for(100ms);
    table.sendRest();
    const RunResult r = run.finish();
    EXPECT_TRUE(r.exitedWith(0)) << r.describe();
    EXPECT_EQ(r.out, table.wholeListing());
  }
}

}  // namespace
}  // namespace kalmirox::support
