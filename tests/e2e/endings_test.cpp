// What the end of a run says beside the listing: a table file shorter than the
// records its header counts, and the files the run created, each in one line on
// standard error, and a status that is no success where the table was not listed.
// Standard output is the listing as it always was.
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/file_snapshot.h"
#include "support/table_builder.h"
#include "support/temp_dir.h"
#include "support/tool_runner.h"

namespace kalmirox::support {
namespace {

namespace fs = std::filesystem;

std::string hostPath(const TempDir& dir, const std::string& name) {
  return fs::canonical(dir.path()).string() + "/" + name;
}

// A table of three records of 10 bytes (flag and a 9-byte field) after a header
// of 65 bytes.
TableRecipe threeRecords() {
  TableRecipe t;
  t.field("NAME", 'C', 9).record({"one"}).record({"two"}).record({"three"});
  return t;
}

RunResult listIn(const TempDir& dir) {
  return Invocation::tool().arg("cust").workingDirectory(dir.path()).run();
}

// A table file that ends before the last record its header counts: the listing as
// always (the missing records as records of NUL bytes), then the note and 65. A
// table that holds every record it counts says nothing.
TEST(Endings, ATableFileShorterThanItsRecordsSaysSoAfterItsListingAndEndsWith65) {
  struct Case {
    const char* name;
    void (*change)(TableRecipe&);
    int whole;  // records the file holds whole, of 3; -1: it holds every one it counts
  } cases[] = {
      {"the last record cut", [](TableRecipe& t) { t.truncateAt(65 + 25); }, 2},
      {"only the first record", [](TableRecipe& t) { t.truncateAt(65 + 10); }, 1},
      {"within the first record", [](TableRecipe& t) { t.truncateAt(65 + 3); }, 0},
      {"no record at all", [](TableRecipe& t) { t.truncateAt(65); }, 0},
      {"cut inside the header", [](TableRecipe& t) { t.truncateAt(40); }, 0},
      {"as written", [](TableRecipe&) {}, -1},
      {"no end-of-file byte", [](TableRecipe& t) { t.endOfFile(std::nullopt); }, -1},
      {"fewer records counted than held", [](TableRecipe& t) { t.header().recordCount = 2; }, -1},
      {"no record counted", [](TableRecipe& t) { t.header().recordCount = 0; }, -1},
      {"a negative count", [](TableRecipe& t) { t.header().recordCount = -5; }, -1},
      {"records of no bytes",
       [](TableRecipe& t) {
         t.header().recordLength = 0;
         t.header().recordCount = 5000;
       },
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    TableRecipe t = threeRecords();
    c.change(t);
    t.writeTo(dir.path(), "CUST");
    FileSnapshot table(dir.file("CUST.DBF"));
    RunResult r = listIn(dir);
    if (c.whole < 0) {
      EXPECT_TRUE(r.exitedWith(0)) << r.describe();
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_TRUE(r.exitedWith(65)) << r.describe();
      EXPECT_EQ(r.err, "kalmirox: " + hostPath(dir, "CUST.DBF") + ": the file ends after " +
                           std::to_string(c.whole) + " of the 3 records its header counts\n");
    }
    EXPECT_TRUE(r.out.starts_with("Structure for database: CUST.DBF\r\n")) << r.out;
    EXPECT_EQ(r.out.find("kalmirox"), std::string::npos);
    EXPECT_EQ(table.changeSince(), "");
  }
}

TEST(Endings, EveryFileTheRunCreatesIsSaidInTheOrderMade) {
  // A table with memo texts whose memo file is missing: it is made, the listing
  // goes on, and the run ends normally.
  TempDir memoDir;
  TableRecipe withMemo;
  withMemo.field("NOTES", 'M', 10).record({"0"});
  withMemo.header().version = versionWithMemo;
  withMemo.omitMemoFile().writeTo(memoDir.path(), "CUST");
  RunResult memo = listIn(memoDir);
  EXPECT_TRUE(memo.exitedWith(0)) << memo.describe();
  EXPECT_EQ(memo.err, "kalmirox: created empty file " + hostPath(memoDir, "CUST.DBT") + "\n");
  EXPECT_EQ(fs::file_size(memoDir.file("CUST.DBT")), 0u);

  // The same table short of its records: the made file first, then the short table.
  TempDir shortDir;
  withMemo.header().recordCount = 4;
  withMemo.writeTo(shortDir.path(), "CUST");
  RunResult both = listIn(shortDir);
  EXPECT_TRUE(both.exitedWith(65)) << both.describe();
  EXPECT_EQ(both.err, "kalmirox: created empty file " + hostPath(shortDir, "CUST.DBT") + "\n" +
                          "kalmirox: " + hostPath(shortDir, "CUST.DBF") +
                          ": the file ends after 1 of the 4 records its header counts\n");

  // A file that was there is not said, even when the run ends with a failure.
  TempDir failing;
  TableRecipe overflow = threeRecords();
  overflow.header().recordCount = 40000;
  overflow.writeTo(failing.path(), "CUST");
  RunResult failed = listIn(failing);
  EXPECT_TRUE(failed.exitedWith(1)) << failed.describe();
  EXPECT_EQ(failed.err, "");
}

// The notes go to standard error only: standard output holds exactly what it
// holds when standard error is thrown away.
TEST(Endings, TheNotesAddNoByteToStandardOutput) {
  TempDir dir;
  TableRecipe t = threeRecords();
  t.header().recordCount = 7;
  t.writeTo(dir.path(), "CUST");
  RunResult noted =
      Invocation::toolInShell("\"$0\" cust; \"$0\" new").workingDirectory(dir.path()).run();
  fs::remove(dir.file("NEW.DBF"));
  RunResult silent = Invocation::toolInShell("exec 2>/dev/null; \"$0\" cust; \"$0\" new")
                         .workingDirectory(dir.path())
                         .run();
  EXPECT_EQ(noted.out, silent.out);
  EXPECT_EQ(silent.err, "");
  EXPECT_NE(noted.err, "");
}

}  // namespace
}  // namespace kalmirox::support
