// What becomes of the listing when standard output cannot take it, and when the
// run is ended from outside: a lost byte is reported at the end with status 74
// (a closed pipe excepted), a full non-blocking output is waited for, and SIGTERM
// and SIGHUP write what was listed before they end the run.
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <signal.h>
#include <string>
#include <thread>

#include "support/fifo.h"
#include "support/table_builder.h"
#include "support/temp_dir.h"
#include "support/tool_runner.h"

namespace kalmirox::support {
namespace {

using namespace std::chrono_literals;

// A plain table of `records` records: the number, then two text lines each.
TableRecipe plainTable(int records) {
  TableRecipe t;
  t.field("NO", 'N', 6).field("NAME", 'C', 30).field("TEXT", 'C', 200);
  for (int i = 0; i < records; ++i) {
    t.record({std::to_string(i), "record " + std::to_string(i),
              std::string(150 + i % 50, static_cast<char>('a' + i % 26))});
  }
  return t;
}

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

// A FIFO table that has delivered its header and its first `listed` records: the
// tool lists them and then waits for the next record, which does not come.
struct WaitingTable {
  static constexpr int records = 10;

  explicit WaitingTable(int listed) : fifo(dir.file("CUST.DBF")) {
    TableRecipe t = plainTable(records);
    t.terminator(std::nullopt);  // read as a stream, the records follow the descriptors
    t.writeTo(files.path(), "CUST");
    bytes = files.read("CUST.DBF");
    const std::size_t recordLength = 1 + 6 + 30 + 200;
    const std::size_t headerLength = bytes.size() - records * recordLength - 1;
    fifo.write(bytes.substr(0, headerLength + listed * recordLength));
    nextRecord = bytes.substr(headerLength + listed * recordLength, recordLength);
  }

  TempDir files;  // the same table as a file
  TempDir dir;
  Fifo fifo;
  std::string bytes;
  std::string nextRecord;
};

// The listing of the first `records` records: the lines of the structure report
// and three lines per record, as the whole listing has them.
std::string firstRecordsOf(const std::string& listing, int records) {
  constexpr int structureLines = 4 + 3;
  std::size_t end = 0;
  for (int line = 0; line < structureLines + 3 * records; ++line) {
    end = listing.find("\r\n", end) + 2;
  }
  return listing.substr(0, end);
}

TEST(Termination, SigtermAndSighupWriteTheListedBytesBeforeTheyEndTheRun) {
  for (int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    WaitingTable table(4);
    const RunResult whole = listIn(table.files);
    ASSERT_TRUE(whole.exitedWith(0)) << whole.describe();
    RunningProcess run = Invocation::toolInShell("exec \"$0\" cust >OUT.LST")
                             .workingDirectory(table.dir.path())
                             .start();
    // Once the FIFO is empty and the tool sleeps, it waits for the fifth record.
    while (table.fifo.unread() > 0) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(run.awaitSleeping());
    ASSERT_EQ(::kill(run.pid(), signal), 0);
    const RunResult r = run.finish();
    EXPECT_EQ(r.signal, signal) << r.describe();
    EXPECT_EQ(table.dir.read("OUT.LST"), firstRecordsOf(whole.out, 4));
  }
}

TEST(Termination, SigtermAndSighupWriteTheBytesHeldBeforeTheTableIsOpen) {
  const std::string echo(100 * 1024, 'e');  // more than the stream's buffer holds
  for (int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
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

TEST(Termination, ASignalDuringAWriteEndsTheRunAfterItWithNothingLostOrTwice) {
  for (int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    TempDir dir;
    plainTable(4000).writeTo(dir.path(), "CUST");  // 1 MB of listing
    const RunResult whole = listIn(dir);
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
    WaitingTable table(1);
    const RunResult whole = listIn(table.files);
    RunningProcess run = Invocation::toolInShell(std::string("exec \"$0\" cust ") + c.redirection)
                             .workingDirectory(table.dir.path())
                             .start();
    while (table.fifo.unread() > 0) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(run.awaitSleeping());
    // The break is served at the check point after the read, once the record comes.
    ASSERT_EQ(::kill(run.pid(), SIGINT), 0);
    table.fifo.write(table.nextRecord);
    const RunResult r = run.finish();
    EXPECT_TRUE(r.exitedWith(c.status)) << r.describe();
    EXPECT_EQ(r.err, c.err);
    if (c.status == 130) {
      EXPECT_EQ(r.out, firstRecordsOf(whole.out, 1) + "*Unterbrochen*");
    }
  }
}

}  // namespace
}  // namespace kalmirox::support
