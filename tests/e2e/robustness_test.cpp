// What the tool promises whatever the table: it never changes a file that exists,
// a read-only table lists fully, and a closed pipe on standard output loses the
// bytes while the run goes on to its normal end.
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "support/file_snapshot.h"
#include "support/table_builder.h"
#include "support/temp_dir.h"
#include "support/tool_runner.h"

namespace kalmirox::support {
namespace {

// A table with a memo file whose header can be made to lie.
TableSpec memoTable() {
  TableSpec t;
  t.field("NAME", 'C', 8).field("WHEN", 'D', 8).field("SUM", 'N', 6, 2).field("NOTES", 'M', 10);
  t.record({"first", "19940315", "12.50", t.memo("one\r\ntwo")});
  t.deleted({"gone", "19940316", "1.00", t.memo("deleted")});
  t.record({"last", "20240101", "-3", ""});
  return t;
}

TEST(NeverWrites, NoOutcomeChangesTheTableOrTheMemoFile) {
  struct Case {
    const char* name;
    void (*lie)(TableSpec&);
    int status;
  } cases[] = {
      {"a normal listing", [](TableSpec&) {}, 0},
      {"no dBASE III table", [](TableSpec& t) { t.header().version = 0x30; }, 0},
      {"no field", [](TableSpec& t) { t.header().headerLength = 40; }, 1},
      {"too many records", [](TableSpec& t) { t.header().recordCount = 40000; }, 1},
      {"a record too long for the store", [](TableSpec& t) { t.header().recordLength = 32767; }, 1},
      {"a negative record length", [](TableSpec& t) { t.header().recordLength = -2; }, 1},
      {"fewer records than counted", [](TableSpec& t) { t.header().recordCount = 9; }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    TableSpec t = memoTable();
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

TEST(NeverWrites, AReadOnlyTableListsFully) {
  TempDir dir;
  memoTable().writeTo(dir.path(), "CUST");
  RunResult writable = Invocation::tool().arg("cust").workingDirectory(dir.path()).run();
  for (const char* name : {"CUST.DBF", "CUST.DBT"}) ::chmod(dir.file(name).c_str(), 0444);
  RunResult readOnly = Invocation::tool().arg("cust").workingDirectory(dir.path()).run();
  ASSERT_TRUE(readOnly.exitedWith(0)) << readOnly.describe();
  EXPECT_EQ(readOnly.out, writable.out);
  EXPECT_NE(readOnly.out.find("two\r\n"), std::string::npos);
}

TEST(ClosedPipe, TheBytesAreLostAndTheRunEndsNormally) {
  TempDir dir;
  TableSpec t;
  t.field("TEXT", 'C', 200);
  for (int i = 0; i < 5000; ++i) t.record({std::string(199, 'x')});  // 1 MB of listing
  t.writeTo(dir.path(), "BIG");
  // head reads a little and goes; the tool's writes then meet a closed pipe.
  RunResult r = Invocation("/bin/bash")
                    .args({"-c", "\"$0\" big | head -c 100 > /dev/null; echo \"${PIPESTATUS[0]}\"",
                           toolBinary().string()})
                    .workingDirectory(dir.path())
                    .run();
  ASSERT_TRUE(r.exitedWith(0)) << r.describe();
  EXPECT_EQ(r.out, "0\n");  // not 141: no death by SIGPIPE
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace kalmirox::support
