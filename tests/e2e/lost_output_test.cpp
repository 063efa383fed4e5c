// What becomes of the listing when standard output cannot take it, and when the
// run is ended from outside: a lost byte is reported at the end with status 74
// (a closed pipe excepted), a full non-blocking output is waited for, and every
// signal that ends the run writes what was listed before it ends the run.
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <signal.h>
#include <string>
#include <thread>

#include "support/signal_lists.h"
#include "support/table_builder.h"
#include "support/temp_dir.h"
#include "support/tool_runner.h"
#include "support/waiting_table.h"

namespace kalmirox::support {
namespace {

using namespace std::chrono_literals;

RunResult listIn(const TempDir& dir) {
  return Invocation::tool().arg("cust").workingDirectory(dir.path()).run();
}

bool startsWith(const std::string& bytes, const std::string& prefix) {
  return bytes.compare(0, prefix.size(), prefix) == 0;
}

TEST(LostOutput, AFailedWriteIsReportedAndEndsWith74WhateverTheRunsOwnEnd) {
  struct Case {
    const char* name;
    void (*change)(TableRecipe&);
    int ownStatus;  // the status of the same run with its output whole
    const char* script;
    const char* reason;
  };
  const auto asItIs = [](TableRecipe&) {};
  const Case cases[] = {
      {"a normal end into a full disk", asItIs, 0, "exec \"$0\" cust >/dev/full",
       "No space left on device"},
      {"a failure report into a full disk", [](TableRecipe& t) { t.header().recordCount = 40000; },
       1, "exec \"$0\" cust >/dev/full", "No space left on device"},
      {"no dBASE III table into a full disk", [](TableRecipe& t) { t.header().version = 0x30; }, 65,
       "exec \"$0\" cust >/dev/full", "No space left on device"},
      {"a table shorter than its header into a full disk",
       [](TableRecipe& t) { t.header().recordCount = 500; }, 65, "exec \"$0\" cust >/dev/full",
       "No space left on device"},
      {"past the file-size limit", asItIs, 0, "ulimit -f 8; exec \"$0\" cust >OUT.LST",
       "File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    TableRecipe t = plainTable(400);
    c.change(t);
    t.writeTo(dir.path(), "CUST");
    const RunResult whole = listIn(dir);
    ASSERT_TRUE(whole.exitedWith(c.ownStatus)) << whole.describe();
    RunResult r = Invocation::toolInShell(c.script).workingDirectory(dir.path()).run();
    EXPECT_TRUE(r.exitedWith(74)) << r.describe();
    // The run's own notes come first, the loss last.
    EXPECT_EQ(r.err, whole.err + "kalmirox: standard output: " + c.reason + "\n");
    if (std::filesystem::exists(dir.file("OUT.LST"))) {
      // The first 8 KiB that the limit let through, as the whole listing has them.
      EXPECT_EQ(dir.read("OUT.LST"), whole.out.substr(0, 8 * 1024));
    }
  }
}

TEST(LostOutput, AClosedPipeStaysSilentAndTheRunEndsWithItsOwnStatus) {
  struct Case {
    const char* name;
    void (*change)(TableRecipe&);
    const char* status;  // as PIPESTATUS gives it: not 141, no death by SIGPIPE
  };
  const Case cases[] = {
      {"a normal end", [](TableRecipe&) {}, "0\n"},
      {"a failure report", [](TableRecipe& t) { t.header().recordCount = 40000; }, "1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    TableRecipe t = plainTable(5000);  // 1 MB of listing
    c.change(t);
    t.writeTo(dir.path(), "CUST");
    // head reads a little and goes; the tool's writes then meet a closed pipe.
    RunResult r =
        Invocation::toolInShell("\"$0\" cust | head -c 100 >/dev/null; echo \"${PIPESTATUS[0]}\"")
            .workingDirectory(dir.path())
            .run();
    ASSERT_TRUE(r.exitedWith(0)) << r.describe();
    EXPECT_EQ(r.out, c.status);
    EXPECT_EQ(r.err, "");
  }
}

TEST(LostOutput, AFullNonBlockingOutputIsWaitedForAndLosesNothing) {
  TempDir dir;
  plainTable(16000).writeTo(dir.path(), "CUST");  // about 4 MB of listing
  const RunResult whole = listIn(dir);
  ASSERT_TRUE(whole.exitedWith(0)) << whole.describe();
  // The reader takes at most 64 KiB a millisecond: the pipe is full again and again.
  RunResult r = Invocation::tool()
                    .arg("cust")
                    .workingDirectory(dir.path())
                    .stdoutNonBlocking()
                    .stdoutReadPause(1ms)
                    .timeout(120s)
                    .run();
  ASSERT_TRUE(r.exitedWith(0)) << r.describe().substr(0, 300);
  EXPECT_EQ(r.out.size(), whole.out.size());
  EXPECT_TRUE(r.out == whole.out);
  EXPECT_EQ(r.err, "");
}

TEST(Termination, AnEndingSignalAtAWaitEndsTheRunWithTheListedBytesWritten) {
  for (int signal : endingSignals()) {
    SCOPED_TRACE(signalName(signal));
    TempDir dir;
    WaitingTable table(dir, 4);
    RunningProcess run =
        Invocation::toolInShell("exec \"$0\" cust >OUT.LST").workingDirectory(dir.path()).start();
    // Once the FIFO is empty and the tool sleeps, it waits for the fifth record.
    table.awaitTaken();
    ASSERT_TRUE(run.awaitSleeping());
    ASSERT_EQ(::kill(run.pid(), signal), 0);
    const RunResult r = run.finish();
    EXPECT_EQ(r.signal, signal) << r.describe();
    EXPECT_EQ(dir.read("OUT.LST"), firstRecordsOf(table.wholeListing(), 4));
  }
}

TEST(Termination, AnEndingSignalWritesTheBytesHeldBeforeTheTableIsOpen) {
  const std::string echo(100 * 1024, 'e');  // more than the stream's buffer holds
  for (int signal : endingSignals()) {
    SCOPED_TRACE(signalName(signal));
    TempDir dir;
    // Into a file, the stream holds the echo and the prompt while the tool waits
    // for the name from a pipe that stays open.
    RunningProcess run = Invocation::toolInShell("exec \"$0\" >OUT.LST")
                             .env("NO87", echo)
                             .stdinPipe("")
                             .workingDirectory(dir.path())
                             .start();
    ASSERT_TRUE(run.awaitSleeping());
    ASSERT_EQ(dir.read("OUT.LST"), "");
    ASSERT_EQ(::kill(run.pid(), signal), 0);
    const RunResult r = run.finish();
    EXPECT_EQ(r.signal, signal) << r.describe();
    EXPECT_TRUE(dir.read("OUT.LST") == echo + "\r\nPlease enter the name of a database file  ")
        << dir.read("OUT.LST").size() << " bytes";
  }
}

// The table comes through a FIFO, so that the test knows how many records the tool
// has taken, and standard output is a pipe of one page that is not read before the
// signal: the tool's first write of its buffer sleeps. Once the write is done, the
// run ends at its next step, the record it was listing written too.
TEST(Termination, AnEndingSignalDuringAWriteLetsEveryListedRecordArrive) {
  for (int signal : endingSignals()) {
    SCOPED_TRACE(signalName(signal));
    TempDir dir;
    WaitingTable table(dir, 600, 600);  // about 150 KB of listing
    RunningProcess run =
        Invocation::tool().arg("cust").workingDirectory(dir.path()).stdoutPipeSize(4096).start();
    ASSERT_TRUE(run.awaitSleeping());
    const int taken = table.recordsTaken();
    ASSERT_LT(taken, 600);  // asleep in the write, not at the end of the FIFO
    ASSERT_EQ(::kill(run.pid(), signal), 0);
    const RunResult r = run.finish();
    EXPECT_EQ(r.signal, signal) << r.describe();
    EXPECT_GT(r.out.size(), 4096u);
    EXPECT_TRUE(r.out == firstRecordsOf(table.wholeListing(), taken))
        << r.out.size() << " bytes, " << taken << " records taken";
  }
}

TEST(Termination, ASignalDuringAWriteEndsTheRunAfterItWithNothingLostOrTwice) {
  TempDir dir;
  plainTable(4000).writeTo(dir.path(), "CUST");  // 1 MB of listing
  const RunResult whole = listIn(dir);
  for (int signal : endingSignals()) {
    SCOPED_TRACE(signalName(signal));
    // Nobody reads the pipe before finish(): the tool fills it and then sleeps in a
    // write of its 64 KiB buffer.
    RunningProcess run = Invocation::tool().arg("cust").workingDirectory(dir.path()).start();
    ASSERT_TRUE(run.awaitSleeping());
    ASSERT_EQ(::kill(run.pid(), signal), 0);
    const RunResult r = run.finish();
    EXPECT_EQ(r.signal, signal) << r.describe();
    // The write under way was finished, then the run ended at its next step: more
    // than one buffer, a prefix of the listing up to the end of a line.
    ASSERT_GT(r.out.size(), 64u * 1024);
    EXPECT_LT(r.out.size(), whole.out.size());
    EXPECT_TRUE(startsWith(whole.out, r.out)) << r.out.size() << " bytes";
    EXPECT_EQ(r.out.substr(r.out.size() - 2), "\r\n");
  }
}

TEST(LostOutput, ABreakEndsTheRunWith130OrWith74WhenItsOutputWasLost) {
  struct Case {
    const char* redirection;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {"", 130, ""},
      {">/dev/full", 74, "kalmirox: standard output: No space left on device\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.redirection);
    TempDir dir;
    WaitingTable table(dir, 1);
    RunningProcess run = Invocation::toolInShell(std::string("exec \"$0\" cust ") + c.redirection)
                             .workingDirectory(dir.path())
                             .timeout(10s)
                             .start();
    table.awaitTaken();
    ASSERT_TRUE(run.awaitSleeping());
    // The break ends the read that waits for the next record, which never comes.
    ASSERT_EQ(::kill(run.pid(), SIGINT), 0);
    const RunResult r = run.finish();
    EXPECT_TRUE(r.exitedWith(c.status)) << r.describe();
    EXPECT_EQ(r.err, c.err);
    if (c.status == 130) {
      EXPECT_EQ(r.out, firstRecordsOf(table.wholeListing(), 1) + "*Unterbrochen*");
    }
  }
}

}  // namespace
}  // namespace kalmirox::support
