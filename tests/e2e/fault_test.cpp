// The tool when the host refuses its calls: a fault shim (support/fault_shim.h)
// makes chosen calls of one C library function fail, and each run must end as the
// refusal says (a failure report, or the listing whole when a call asked again is
// served) and leave every file as it was.
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/failure_text.h"
#include "support/fault_shim.h"
#include "support/file_snapshot.h"
#include "support/table_builder.h"
#include "support/temp_dir.h"
#include "support/tool_runner.h"

namespace kalmirox::support {
namespace {

// A memo table whose first field is the memo: its listing's records begin with
// the first memo text.
void writeMemoTable(const TempDir& dir) {
  TableRecipe t;
  t.field("NOTES", 'M', 10).field("NAME", 'C', 10);
  t.record({t.memo("first text\r\nsecond line"), "Alice"});
  t.record({t.memo(std::string(700, 'm')), "Bob"});
  t.writeTo(dir.path(), "CUST");
}

// What a whole run gives, for the cases to be compared with.
struct Listing {
  std::string whole;      // the listing of `cust`
  std::string structure;  // its structure report, up to the first memo text
  std::string typed;      // the listing of the name typed on standard input
};

Listing listingsOf(const TempDir& dir) {
  Listing listing;
  listing.whole = Invocation::tool().arg("cust").workingDirectory(dir.path()).run().out;
  listing.structure = listing.whole.substr(0, listing.whole.find("first text"));
  listing.typed = Invocation::tool().stdinPipe("cust\r").workingDirectory(dir.path()).run().out;
  return listing;
}

constexpr const char* prompt = "Please enter the name of a database file  ";

TEST(HostFaults, EachRefusalEndsTheRunAsItSaysAndLeavesEveryFileAsItWas) {
  struct Case {
    const char* name;
    Fault fault;
    bool typed;  // the name comes from standard input, not the command line
    int status;
    std::string (*out)(const Listing&);
    std::string err;
  };
  const auto whole = [](const Listing& l) { return l.whole; };
  const auto typed = [](const Listing& l) { return l.typed; };
  const auto nothing = [](const Listing&) { return std::string(); };
  const Case cases[] = {
      {"the table refused every access",
       {.function = "open", .count = 0, .error = "EACCES", .path = "CUST.DBF"},
       false,
       1,
       [](const Listing&) { return failureReportText("Pfad-/Datei-Zugriffsfehler", "0E5D:0050"); },
       ""},
      {"the table's open failing in the device",
       {.function = "open", .count = 0, .error = "EIO", .path = "CUST.DBF"},
       false,
       1,
       [](const Listing&) { return failureReportText("Ger\x84te-E/A-Fehler", "0E5D:0050"); },
       ""},
      // Nothing is created where the host says the name does not exist but will
      // not create it either.
      {"the table missing and not to be created",
       {.function = "open", .count = 0, .error = "ENOENT", .path = "CUST.DBF"},
       false,
       1,
       [](const Listing&) { return failureReportText("Pfad nicht gefunden", "0E5D:0050"); },
       ""},
      {"the memo file refused every access",
       {.function = "open", .count = 0, .error = "EACCES", .path = "CUST.DBT"},
       false,
       1,
       [](const Listing&) { return failureReportText("Pfad-/Datei-Zugriffsfehler", "0E5D:0086"); },
       ""},
      {"the memo file's opens interrupted twice",
       {.function = "open", .count = 2, .error = "EINTR", .path = "CUST.DBT"},
       false,
       0,
       whole,
       ""},
      {"the table's status refused",
       {.function = "fstat", .count = 0, .error = "EIO", .path = "CUST.DBF"},
       false,
       1,
       [](const Listing&) { return failureReportText("Ger\x84te-E/A-Fehler", "0E5D:0050"); },
       ""},
      // The exact names not seen, the look-up lists the directory and finds them.
      {"every exact name refused",
       {.function = "lstat", .count = 0, .error = "EIO"},
       false,
       0,
       whole,
       ""},
      {"the table's reads failing",
       {.function = "pread", .count = 0, .error = "EIO", .path = "CUST.DBF"},
       false,
       1,
       [](const Listing&) { return failureReportText("Ger\x84te-E/A-Fehler", "0E5D:005E"); },
       ""},
      {"the memo file's reads failing",
       {.function = "pread", .count = 0, .error = "EIO", .path = "CUST.DBT"},
       false,
       1,
       [](const Listing& l) {
         return l.structure + failureReportText("Ger\x84te-E/A-Fehler", "0E5D:041A");
       },
       ""},
      // The window's fill fails and is not judged: the exact read after it serves.
      {"one memo read failing",
       {.function = "pread", .count = 1, .error = "EIO", .path = "CUST.DBT"},
       false,
       0,
       whole,
       ""},
      {"the table's reads interrupted",
       {.function = "pread", .count = 3, .error = "EINTR", .path = "CUST.DBF"},
       false,
       0,
       whole,
       ""},
      {"standard output failing in the device",
       {.function = "write", .count = 0, .error = "EIO", .fd = 1},
       false,
       74,
       nothing,
       "kalmirox: standard output: Input/output error\n"},
      {"standard output full once",
       {.function = "write", .count = 1, .error = "ENOSPC", .fd = 1},
       false,
       74,
       nothing,
       "kalmirox: standard output: No space left on device\n"},
      {"standard output a closed pipe",
       {.function = "write", .count = 0, .error = "EPIPE", .fd = 1},
       false,
       0,
       nothing,
       ""},
      {"the typed name's read interrupted",
       {.function = "read", .count = 1, .error = "EINTR", .fd = 0},
       true,
       0,
       typed,
       ""},
      // A refused read of the input is its end: the name never came.
      {"the typed name's read failing",
       {.function = "read", .count = 1, .error = "EIO", .fd = 0},
       true,
       1,
       [](const Listing&) {
         return prompt + failureReportText("Eingabe nach Dateiende", "0E5D:0028");
       },
       ""},
  };
  TempDir dir;
  writeMemoTable(dir);
  const Listing listing = listingsOf(dir);
  ASSERT_THAT(listing.whole, ::testing::HasSubstr("Alice"));
  ASSERT_THAT(listing.typed, ::testing::HasSubstr("Alice"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DirectorySnapshot files(dir.path());
    Invocation tool = Invocation::tool().workingDirectory(dir.path());
    if (c.typed) {
      tool.stdinPipe("cust\r");
    } else {
      tool.arg("cust");
    }
    const RunResult r = withFault(tool, c.fault).run();
    EXPECT_TRUE(r.exitedWith(c.status)) << r.describe();
    EXPECT_EQ(r.out, c.out(listing));
    EXPECT_EQ(r.err, c.err);
    EXPECT_THAT(files.changesSince(), ::testing::IsEmpty());
  }
}

// Standard output appended to the table itself: the run must find out that it is
// the table, and when the host will not say what standard output is, it must take
// it for the table. Either way not a byte reaches the file, and the lost listing
// is said.
TEST(HostFaults, AStandardOutputTheHostWillNotDescribeIsTakenForTheTable) {
  struct Case {
    const char* name;
    int call;  // the fstat of standard output that fails
  };
  const Case cases[] = {
      // The start-up's look at standard output: whether its bytes are to be held
      // while it may still be the table. The echo is longer than the stream's buffer.
      {"at the start", 1},
      // The opening's comparison of standard output with the table it opened.
      {"at the table's opening", 2},
  };
  const std::string echo(100 * 1024, 'e');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeMemoTable(dir);
    DirectorySnapshot files(dir.path());
    const Fault fault{.function = "fstat", .call = c.call, .error = "EIO", .fd = 1};
    const RunResult r = toolInShellWithFault("exec \"$0\" cust >>CUST.DBF", fault)
                            .env("NO87", echo)
                            .workingDirectory(dir.path())
                            .run();
    EXPECT_TRUE(r.exitedWith(74)) << r.describe();
    EXPECT_EQ(r.err, "kalmirox: standard output: is the table or memo file\n");
    EXPECT_THAT(files.changesSince(), ::testing::IsEmpty());
  }
}

}  // namespace
}  // namespace kalmirox::support
