// What the tool promises whatever the table and whatever its standard streams: it
// never changes a file that exists, not even when a standard stream is closed or
// names the table itself, nor while it waits at a terminal before the files are
// open; a read-only table lists fully; and a FIFO is read as a stream that ends
// when its writer closes.
#include <chrono>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "support/failure_text.h"
#include "support/fifo.h"
#include "support/file_snapshot.h"
#include "support/table_builder.h"
#include "support/temp_dir.h"
#include "support/terminal_run.h"
#include "support/tool_runner.h"
#include "support/unprivileged.h"

namespace kalmirox::support {
namespace {

using namespace std::chrono_literals;

// A table with a memo file whose header can be made to lie.
TableRecipe memoTable() {
  TableRecipe t;
  t.field("NAME", 'C', 8).field("WHEN", 'D', 8).field("SUM", 'N', 6, 2).field("NOTES", 'M', 10);
  t.record({"first", "19940315", "12.50", t.memo("one\r\ntwo")});
  t.deleted({"gone", "19940316", "1.00", t.memo("deleted")});
  t.record({"last", "20240101", "-3", ""});
  return t;
}

TEST(NeverWrites, NoOutcomeChangesTheTableOrTheMemoFile) {
  struct Case {
    const char* name;
    void (*lie)(TableRecipe&);
    int status;
  } cases[] = {
      {"a normal listing", [](TableRecipe&) {}, 0},
      {"no dBASE III table", [](TableRecipe& t) { t.header().version = 0x30; }, 65},
      {"no field", [](TableRecipe& t) { t.header().headerLength = 40; }, 1},
      {"too many records", [](TableRecipe& t) { t.header().recordCount = 40000; }, 1},
      {"a record too long for the store", [](TableRecipe& t) { t.header().recordLength = 32767; },
       1},
      {"a negative record length", [](TableRecipe& t) { t.header().recordLength = -2; }, 1},
      {"fewer records than counted", [](TableRecipe& t) { t.header().recordCount = 9; }, 65},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    TableRecipe t = memoTable();
    c.lie(t);
    t.writeTo(dir.path(), "CUST");
    DirectorySnapshot files(dir.path());
    FileSnapshot table(dir.file("CUST.DBF"));
    FileSnapshot memo(dir.file("CUST.DBT"));
    RunResult r = Invocation::tool().arg("cust").workingDirectory(dir.path()).run();
    EXPECT_TRUE(r.exitedWith(c.status)) << r.describe();
    EXPECT_EQ(table.changeSince(), "");
    EXPECT_EQ(memo.changeSince(), "");
    EXPECT_THAT(files.changesSince(), ::testing::IsEmpty());
  }
}

std::string accessError(const char* address) {
  return failureReportText("Pfad-/Datei-Zugriffsfehler", address);
}

// Modes bind only a user who is not root: the runs are made as one. A read-only
// table lists fully, whatever standard streams are closed at the start (the null
// device takes a closed one's number, so no stream can name the table); one the
// user may only write is refused at its first read, one without access at its
// opening; and every file stays as it was.
TEST(NeverWrites, WhatTheModesAllowIsWhatTheRunReads) {
  struct Case {
    const char* name;
    mode_t table;
    mode_t memo;
    std::vector<int> closed;  // standard streams closed at the start
    int status;
    std::string (*out)(const std::string& listing);
  };
  const auto whole = [](const std::string& listing) { return listing; };
  const Case cases[] = {
      {"read-only", 0444, 0444, {}, 0, whole},
      {"read-only, standard input closed", 0444, 0444, {0}, 0, whole},
      {"read-only, standard error closed", 0444, 0444, {2}, 0, whole},
      {"read-only, standard input and error closed", 0444, 0444, {0, 2}, 0, whole},
      {"a write-only table",
       0200,
       0444,
       {},
       1,
       [](const std::string&) { return accessError("0E5D:005E"); }},
      {"a table without access",
       0,
       0444,
       {2},
       1,
       [](const std::string&) { return accessError("0E5D:0050"); }},
      {"a write-only memo file",
       0444,
       0200,
       {},
       1,
       [](const std::string& listing) {
         return listing.substr(0, listing.find("one\r\ntwo")) + accessError("0E5D:041A");
       }},
      {"a memo file without access",
       0444,
       0,
       {},
       1,
       [](const std::string&) { return accessError("0E5D:0086"); }},
  };
  UserDirectory dir;
  memoTable().writeTo(dir.path(), "CUST");
  dir.handOver();
  const Invocation lister =
      Invocation::tool().arg("cust").workingDirectory(dir.path()).asUnprivilegedUser();
  const RunResult writable = lister.run();
  ASSERT_TRUE(writable.exitedWith(0)) << writable.describe();
  ASSERT_NE(writable.out.find("two\r\n"), std::string::npos);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DirectorySnapshot files(dir.path());
    ::chmod(dir.file("CUST.DBF").c_str(), c.table);
    ::chmod(dir.file("CUST.DBT").c_str(), c.memo);
    Invocation run = lister;
    for (int fd : c.closed) run.closedStream(fd);
    const RunResult r = run.run();
    ::chmod(dir.file("CUST.DBF").c_str(), 0644);
    ::chmod(dir.file("CUST.DBT").c_str(), 0644);
    EXPECT_TRUE(r.exitedWith(c.status)) << r.describe();
    EXPECT_EQ(r.out, c.out(writable.out));
    EXPECT_EQ(r.err, "");
    EXPECT_THAT(files.changesSince(), ::testing::IsEmpty());
  }
}

// A table with memo texts whose listing takes several of the stream's 64 KiB buffers.
TableRecipe longMemoTable() {
  TableRecipe t;
  t.field("NAME", 'C', 40).field("SUM", 'N', 8, 2).field("NOTES", 'M', 10);
  for (int i = 0; i < 800; ++i) {
    const std::string text = "note " + std::to_string(i) + ": " +
                             std::string(240, static_cast<char>('a' + i % 26)) + "\r\nend";
    t.record({"customer " + std::to_string(i), std::to_string(i % 997) + ".25", t.memo(text)});
  }
  return t;
}

// Every combination of closed and redirected standard streams, with `no87` as the
// start-up echo: the table and memo file stay as they are, and a lost listing ends
// with 74 and its reason.
void expectNoStreamReachesTheFiles(const std::string& no87) {
  TempDir dir;
  longMemoTable().writeTo(dir.path(), "CUST");
  const RunResult reference =
      Invocation::tool().arg("cust").env("NO87", no87).workingDirectory(dir.path()).run();
  ASSERT_TRUE(reference.exitedWith(0)) << reference.describe();
  ASSERT_GT(reference.out.size(), 3u * 64 * 1024);
  const std::string closed = "kalmirox: standard output: Bad file descriptor\n";
  const std::string full = "kalmirox: standard output: No space left on device\n";
  const std::string named = "kalmirox: standard output: is the table or memo file\n";
  struct Case {
    const char* redirections;  // of the tool's standard streams, as bash writes them
    int status;
    bool listed;      // the listing reaches the captured standard output
    std::string err;  // what reaches the captured standard error
  };
  const Case cases[] = {
      {"", 0, true, ""},
      {"<&-", 0, true, ""},
      {">&-", 74, false, closed},
      {"2>&-", 0, true, ""},
      {"<&- >&-", 74, false, closed},
      {"<&- 2>&-", 0, true, ""},
      {">&- 2>&-", 74, false, ""},
      {"<&- >&- 2>&-", 74, false, ""},
      {"<CUST.DBF", 0, true, ""},
      {">>CUST.DBF", 74, false, named},
      {"1<>CUST.DBT", 74, false, named},
      {"<&- 1<>CUST.DBF", 74, false, named},
      {"2>>CUST.DBF", 0, true, ""},
      {"2<>CUST.DBT >&-", 74, false, ""},
      {">>CUST.DBT 2>&1", 74, false, ""},
      {"<&- >/dev/full", 74, false, full},
      {">/dev/full 2>&-", 74, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.redirections);
    FileSnapshot table(dir.file("CUST.DBF"));
    FileSnapshot memo(dir.file("CUST.DBT"));
    RunResult r = Invocation::toolInShell(std::string("exec \"$0\" cust ") + c.redirections)
                      .env("NO87", no87)
                      .workingDirectory(dir.path())
                      .run();
    EXPECT_TRUE(r.exitedWith(c.status)) << r.describe();
    EXPECT_TRUE(r.out == (c.listed ? reference.out : "")) << r.out.size() << " bytes on stdout";
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(table.changeSince(), "");
    EXPECT_EQ(memo.changeSince(), "");
  }
  // Into a file of its own the listing arrives whole, the echo held back ahead of it.
  RunResult r = Invocation::toolInShell("exec \"$0\" cust >OUT.LST")
                    .env("NO87", no87)
                    .workingDirectory(dir.path())
                    .run();
  EXPECT_TRUE(r.exitedWith(0)) << r.describe();
  EXPECT_TRUE(dir.read("OUT.LST") == reference.out);
}

TEST(NeverWrites, NoStandardStreamCarriesOutputIntoTheTableOrTheMemoFile) {
  // The start-up echo comes before the table is opened: it must not reach it
  // either, not even when it is longer than the stream's 64 KiB buffer.
  for (const std::string& no87 : {std::string("x"), std::string(100 * 1024, 'e')}) {
    SCOPED_TRACE("NO87 of " + std::to_string(no87.size()) + " bytes");
    expectNoStreamReachesTheFiles(no87);
  }
}

TEST(NeverWrites, AListingIntoAFifoArrivesWhole) {
  TempDir dir;
  longMemoTable().writeTo(dir.path(), "CUST");
  const RunResult reference = Invocation::tool().arg("cust").workingDirectory(dir.path()).run();
  FileSnapshot table(dir.file("CUST.DBF"));
  FileSnapshot memo(dir.file("CUST.DBT"));
  RunResult r =
      Invocation::toolInShell("mkfifo OUT.FIFO; cat OUT.FIFO >OUT.LST & exec \"$0\" cust >OUT.FIFO")
          .workingDirectory(dir.path())
          .run();
  ASSERT_TRUE(r.exitedWith(0)) << r.describe();
  EXPECT_TRUE(dir.read("OUT.LST") == reference.out);
  EXPECT_EQ(table.changeSince(), "");
  EXPECT_EQ(memo.changeSince(), "");
}

// A table and its memo texts as FIFOs deliver them: read as streams, in the order
// the listing asks for them. So the FIFO table holds no terminator byte (the
// records follow the descriptors at once) and the memo FIFO no header block (the
// texts follow each other, one block each).
TableRecipe streamableTable() {
  TableRecipe t;
  t.terminator(std::nullopt);
  t.field("NOTES", 'M', 10).field("WHEN", 'D', 8).field("NAME", 'C', 120);
  t.record({t.memo("one\r\ntwo"), "19940315", "first"});
  t.record({t.memo(std::string(300, 'm')), "20240101", "second"});
  t.record({t.memo("three"), "20241231", "third"});
  return t;
}

TEST(Fifos, AFifoTableAndMemoFileAreReadAsStreamsThatEndWithTheirWriter) {
  // Both files end early: the last record inside its name, the last memo text
  // before its end mark. Read past their end, a file and a FIFO whose writer has
  // closed alike give zero bytes, so the listings are the same. Only the regular
  // file has a size that says it is short of its records.
  TempDir files;
  streamableTable().writeTo(files.path(), "CUST");
  const std::string table = files.read("CUST.DBF");
  const std::string memo = files.read("CUST.DBT");
  files.write("CUST.DBF", table.substr(0, table.size() - 1 - 100));
  files.write("CUST.DBT", memo.substr(0, memo.rfind("three") + 3));
  const RunResult fromFiles = Invocation::tool().arg("cust").workingDirectory(files.path()).run();
  ASSERT_TRUE(fromFiles.exitedWith(65)) << fromFiles.describe();
  ASSERT_NE(fromFiles.out.find(std::string(300, 'm')), std::string::npos);
  ASSERT_NE(fromFiles.out.find("thr\r\n"), std::string::npos);

  TempDir dir;
  Fifo tableFifo(dir.file("CUST.DBF"));
  Fifo memoFifo(dir.file("CUST.DBT"));
  tableFifo.write(files.read("CUST.DBF"));
  memoFifo.write(files.read("CUST.DBT").substr(memoBlockSize));
  tableFifo.closeWriter();
  memoFifo.closeWriter();
  RunResult r = Invocation::tool().arg("cust").workingDirectory(dir.path()).timeout(10s).run();
  ASSERT_TRUE(r.exitedWith(0)) << r.describe();
  EXPECT_EQ(r.out, fromFiles.out);
  EXPECT_EQ(r.err, "");
}

TEST(Fifos, AFifoTableWithoutAWriterIsAnEmptyFileAndTheRunDoesNotWait) {
  TempDir dir;
  Fifo table(dir.file("CUST.DBF"));
  table.closeWriter();
  RunResult r = Invocation::tool().arg("cust").workingDirectory(dir.path()).timeout(10s).run();
  ASSERT_TRUE(r.exitedWith(65)) << r.describe();
  EXPECT_EQ(r.out, "This is not a dBASE III file\r\n");
}

// ---- at a terminal, before the files are open ----------------------------------

// Standard output appended to the table or memo file while the run waits at the
// terminal before that file is open: at the typed name's key waits, at a pause.
// Skipped, saying so, only where tmux is not installed.
class NeverWritesAtATerminal : public AtATerminal {
 protected:
  // The end of a run whose standard output named the file: it lost the listing.
  static void expectOutputLost(const TerminalRun& run) {
    ASSERT_EQ(run.awaitStatus(), 74) << run.screenText();
    EXPECT_EQ(run.file("ERR.TXT"), "kalmirox: standard output: is the table or memo file\n");
  }
};

TEST_F(NeverWritesAtATerminal, ThePromptTheTypedLineAndItsBeepsStayOutOfTheTable) {
  memoTable().writeTo(dir_.path(), "CUST");
  FileSnapshot table(dir_.file("CUST.DBF"));
  FileSnapshot memo(dir_.file("CUST.DBT"));
  TerminalRun run(*tmux_, dir_, 80, 25, TerminalRun::tool("").redirect(">> CUST.DBF 2> ERR.TXT"));
  // The prompt went to the stream before the first key wait, the echo shows at the
  // terminal; a line past 255 characters beeps into the stream.
  ASSERT_TRUE(run.awaitToolAsleep()) << run.screenText();
  run.type(std::string(256, 'x'));
  ASSERT_TRUE(run.waitFor(std::string(80, 'x'))) << run.screenText();
  run.press("Escape");  // blanks the line, alone: a key right behind it would be Alt+key
  ASSERT_TRUE(waitUntil([&] { return !run.shows("x"); })) << run.screenText();
  run.type("cust");
  ASSERT_TRUE(run.waitFor("cust")) << run.screenText();
  EXPECT_EQ(table.changeSince(), "");
  run.press("Enter");
  expectOutputLost(run);
  EXPECT_EQ(table.changeSince(), "");
  EXPECT_EQ(memo.changeSince(), "");
}

// What standard output names now, as the tool's descriptor 1 shows it.
std::filesystem::path standardOutputOf(pid_t process) {
  return std::filesystem::read_symlink("/proc/" + std::to_string(process) + "/fd/1");
}

TEST_F(NeverWritesAtATerminal, APauseBeforeTheMemoFileIsOpenWritesNothingIntoIt) {
  // The table comes through a FIFO, so that the run can be held in its header read,
  // its start-up echo collected and the memo file not yet open.
  TempDir files;
  streamableTable().writeTo(files.path(), "CUST");
  const std::string tableBytes = files.read("CUST.DBF");
  dir_.write("CUST.DBT", files.read("CUST.DBT"));
  Fifo tableFifo(dir_.file("CUST.DBF"));
  FileSnapshot memo(dir_.file("CUST.DBT"));
  tableFifo.write(tableBytes.substr(0, 1));
  TerminalRun run(
      *tmux_, dir_, 80, 25,
      TerminalRun::tool("cust").first("export NO87=echoed").redirect(">> CUST.DBT 2> ERR.TXT"));
  // Its first byte taken, the tool waits for the rest of the header, its terminal
  // set up: the pause key is a request now, served once the header has come.
  ASSERT_TRUE(waitUntil([&] { return tableFifo.unread() == 0; }));
  run.press("C-s");
  std::this_thread::sleep_for(300ms);
  tableFifo.write(tableBytes.substr(1));
  tableFifo.closeWriter();
  std::this_thread::sleep_for(500ms);
  ASSERT_EQ(run.status(), std::nullopt) << run.screenText();  // held by the pause
  const pid_t tool = run.toolProcess();
  ASSERT_GT(tool, 0);
  EXPECT_EQ(standardOutputOf(tool), dir_.file("CUST.DBT"));  // the memo file is not yet open
  EXPECT_EQ(memo.changeSince(), "");
  run.type("k");  // ends the pause
  expectOutputLost(run);
  EXPECT_EQ(memo.changeSince(), "");
}

}  // namespace
}  // namespace kalmirox::support
