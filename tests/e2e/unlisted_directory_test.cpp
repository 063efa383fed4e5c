// A directory that cannot be listed: the run sees only the names it asks for, the
// name as built and its lower-cased spelling. It opens what they find, and where
// they find nothing it says so (75) instead of creating a file beside one it could
// not see. Every case compares the output, the status and every file before and
// after: the host refusing the listing (a fault shim), and a directory whose mode
// forbids reading it to the user who lists it.
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "support/failure_text.h"
#include "support/fault_shim.h"
#include "support/file_snapshot.h"
#include "support/table_builder.h"
#include "support/temp_dir.h"
#include "support/tool_runner.h"
#include "support/unprivileged.h"

namespace kalmirox::support {
namespace {

namespace fs = std::filesystem;

// A memo table and its memo file, to be written under any spelling.
struct MemoTable {
  std::string table;
  std::string memo;
};

MemoTable memoTable() {
  TableRecipe t;
  t.field("NOTES", 'M', 10).field("NAME", 'C', 10);
  t.record({t.memo("first text\r\nsecond line"), "Alice"});
  t.record({t.memo(std::string(700, 'm')), "Bob"});
  return {t.tableBytes(), t.memoBytes()};
}

// Writes the table and its memo file under these paths, relative to `dir`.
void writeSpelled(const TempDir& dir, const std::string& table, const std::string& memo) {
  const MemoTable bytes = memoTable();
  for (const std::string& path : {table, memo})
    fs::create_directories(dir.file(path).parent_path());
  dir.write(table, bytes.table);
  dir.write(memo, bytes.memo);
}

// What a case expects: the listing of the same name where nothing is refused, or
// this failure report alone (each comes before the first line of the listing).
struct Outcome {
  std::optional<std::string> report;  // nullopt: the whole listing
  int status = 0;
};

const Outcome listed{};
const Outcome unknownTable{failureReportText("Pfad-/Datei-Zugriffsfehler", "0E5D:0050"), 1};
const Outcome unknownMemo{failureReportText("Pfad-/Datei-Zugriffsfehler", "0E5D:0086"), 1};
const Outcome noStorage{failureReportText("Speicherkapazit\x84t reicht nicht aus", "0E5D:0050"), 1};

// The run ended as `outcome` says; a whole listing is the `reference` run's.
void expectOutcome(const RunResult& r, const Outcome& outcome,
                   const std::optional<RunResult>& reference) {
  EXPECT_TRUE(r.exitedWith(outcome.status)) << r.describe();
  if (outcome.report) {
    EXPECT_EQ(r.out, *outcome.report);
    EXPECT_EQ(r.err, "");
    return;
  }
  ASSERT_TRUE(reference && reference->exitedWith(0)) << reference->describe();
  EXPECT_THAT(reference->out, ::testing::HasSubstr("second line"));
  EXPECT_EQ(r.out, reference->out);
  EXPECT_EQ(r.err, "");
}

TEST(UnlistedDirectory, WhenTheHostRefusesTheListingOnlyTheNamesAskedForAreSeen) {
  struct Case {
    const char* name;
    std::string table;  // where the table and its memo file are, in the run's directory
    std::string memo;
    std::string argument;
    Fault fault;
    Outcome outcome;
  };
  const Fault opendirRefused{.function = "opendir", .count = 0, .error = "EACCES"};
  const Case cases[] = {
      {"both lower-cased", "cust.dbf", "cust.dbt", "cust", opendirRefused, listed},
      {"the memo file lower-cased",
       "CUST.DBF",
       "cust.dbt",
       "cust",
       {.function = "opendir", .count = 0, .error = "EIO"},
       listed},
      {"the table in mixed case",
       "Cust.Dbf",
       "Cust.Dbt",
       "cust",
       {.function = "opendir", .count = 0, .error = "ESTALE"},
       unknownTable},
      // The table's listing is served; the memo file's is refused.
      {"the memo file's listing refused",
       "Cust.Dbf",
       "Cust.Dbt",
       "cust",
       {.function = "opendir", .call = 2, .error = "EMFILE"},
       unknownMemo},
      {"a directory lower-cased on the way", "data/CUST.DBF", "data/CUST.DBT", "DATA/CUST",
       opendirRefused, listed},
      // Documents in its 8+3 form is DOCUMENT.S; lower-cased as written, it is there.
      {"a long directory name lower-cased", "documents/CUST.DBF", "documents/CUST.DBT",
       "Documents/cust", opendirRefused, listed},
      {"a long table name lower-cased", "places_2024.dbf", "places_2024.dbt", "places_2024",
       opendirRefused, listed},
      {"a missing table is not made", "OTHER.DBF", "OTHER.DBT", "cust", opendirRefused,
       unknownTable},
      {"a missing directory is unknown, not missing", "CUST.DBF", "CUST.DBT", "nodir/cust",
       opendirRefused, unknownTable},
      {"the listing read refused from its first entry",
       "cust.dbf",
       "cust.dbt",
       "cust",
       {.function = "readdir", .count = 0, .error = "EIO"},
       listed},
      // What the listing gave before its refusal is no listing of the directory.
      {"the listing read refused after its first entry",
       "Cust.Dbf",
       "Cust.Dbt",
       "cust",
       {.function = "readdir", .call = 2, .count = 0, .error = "EIO"},
       unknownTable},
      {"an interrupted opening of the directory is made again",
       "Cust.Dbf",
       "Cust.Dbt",
       "cust",
       {.function = "opendir", .count = 1, .error = "EINTR"},
       listed},
      // No storage for a listing is no directory that cannot be listed.
      {"no storage to open the directory",
       "Cust.Dbf",
       "Cust.Dbt",
       "cust",
       {.function = "opendir", .error = "ENOMEM"},
       noStorage},
      {"no storage to read the directory",
       "Cust.Dbf",
       "Cust.Dbt",
       "cust",
       {.function = "readdir", .error = "ENOMEM"},
       noStorage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeSpelled(dir, c.table, c.memo);
    const Invocation tool = Invocation::tool().arg(c.argument).workingDirectory(dir.path());
    // Where it finds the files, the run with nothing refused lists them.
    const std::optional<RunResult> reference =
        c.outcome.report ? std::nullopt : std::optional(tool.run());
    DirectorySnapshot files(dir.path());
    const RunResult r = withFault(tool, c.fault).run();
    expectOutcome(r, c.outcome, reference);
    EXPECT_THAT(files.changesSince(), ::testing::IsEmpty());
  }
}

// The run as a user whom modes bind, in a directory of that user's which it may
// enter and write in but not list (mode 0333): the real case of a table beside a
// memo file that another program wrote in lower case.
TEST(UnlistedDirectory, ADirectoryTheUserMayNotReadShowsOnlyTheNamesAskedFor) {
  struct Case {
    const char* name;
    std::string table;  // relative to the shut directory SHUT
    std::string memo;
    std::string argument;  // run in SHUT, or in its parent for a name through it
    bool fromParent = false;
    Outcome outcome;
  };
  const Case cases[] = {
      {"a memo file lower-cased beside its table", "CUST.DBF", "cust.dbt", "cust", false, listed},
      {"both lower-cased", "cust.dbf", "cust.dbt", "cust", false, listed},
      {"the table in mixed case", "Cust.Dbf", "Cust.Dbt", "cust", false, unknownTable},
      {"the memo file in mixed case", "CUST.DBF", "Cust.Dbt", "cust", false, unknownMemo},
      {"a directory lower-cased on the way", "data/CUST.DBF", "data/CUST.DBT", "shut/data/cust",
       true, listed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UserDirectory dir;
    const fs::path shut = dir.file("SHUT");
    fs::create_directory(shut);
    writeSpelled(dir, "SHUT/" + c.table, "SHUT/" + c.memo);
    dir.handOver();
    const Invocation tool = Invocation::tool()
                                .arg(c.argument)
                                .workingDirectory(c.fromParent ? dir.path() : shut)
                                .asUnprivilegedUser();
    // While SHUT may be listed, the run lists the files it finds.
    const std::optional<RunResult> reference =
        c.outcome.report ? std::nullopt : std::optional(tool.run());
    DirectorySnapshot files(dir.path());
    ASSERT_EQ(::chmod(shut.c_str(), 0333), 0);
    const RunResult r = tool.run();
    ASSERT_EQ(::chmod(shut.c_str(), 0700), 0);
    expectOutcome(r, c.outcome, reference);
    EXPECT_THAT(files.changesSince(), ::testing::IsEmpty());
  }
}

}  // namespace
}  // namespace kalmirox::support
