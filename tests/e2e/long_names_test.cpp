// Tables where Unix users keep them: under long, dotted and hidden directory
// names, with blanks, at every depth, named relatively or absolutely, and tables
// whose own names are long. Each case runs in the same tree and says which files
// the run may create there; every other file must stay as it was.
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "support/failure_text.h"
#include "support/file_snapshot.h"
#include "support/table_builder.h"
#include "support/temp_dir.h"
#include "support/tool_runner.h"

namespace kalmirox::support {
namespace {

namespace fs = std::filesystem;

const std::string notDbase = "This is not a dBASE III file\r\n";
const std::string badName = failureReportText("Unzul\x84ssiger Dateiname", "0E5D:0050");
const std::string noPath = failureReportText("Pfad nicht gefunden", "0E5D:0050");

// A table of one record that says which table it is.
TableRecipe marked(const std::string& mark, bool withMemo = false) {
  TableRecipe t;
  t.field("WHICH", 'C', 8);
  if (withMemo) {
    t.field("NOTES", 'M', 10).record({mark, t.memo("memo of " + mark)});
  } else {
    t.record({mark});
  }
  return t;
}

// The tree every case starts from, each table under the name a Unix program
// would give it (lower-case ones as GDAL or python3-dbf write them):
//   CUST.DBF                                     TOP
//   Documents/tables/CUST.DBF                    DOCS
//   home/ann/.local/share/tables/cust.dbf        HIDDEN
//   app.v2.1/CUST.DBF                            DOTTED
//   My Documents/Cust.dbf                        BLANKS
//   srv/data/invoices_2024/CUST.DBF              INVOICES
//   a.long.directory.name/.hidden.too/with_underscores/CUST.DBF  DEEP
//   places_2024.dbf, places_2024.dbt             PLACES, with a memo
//   orders_2024.dbf                              with memos, but no memo file
void writeTree(const TempDir& dir) {
  auto table = [&dir](const std::string& where, const std::string& name, const TableRecipe& t) {
    fs::create_directories(dir.file(where));
    t.writeTo(dir.file(where), name);
  };
  table("", "CUST", marked("TOP"));
  table("Documents/tables", "CUST", marked("DOCS"));
  table("home/ann/.local/share/tables", "cust", marked("HIDDEN"));
  // The builder writes the extension in capitals.
  fs::rename(dir.file("home/ann/.local/share/tables/cust.DBF"),
             dir.file("home/ann/.local/share/tables/cust.dbf"));
  table("app.v2.1", "CUST", marked("DOTTED"));
  table("My Documents", "Cust", marked("BLANKS"));
  fs::rename(dir.file("My Documents/Cust.DBF"), dir.file("My Documents/Cust.dbf"));
  table("srv/data/invoices_2024", "CUST", marked("INVOICES"));
  table("a.long.directory.name/.hidden.too/with_underscores", "CUST", marked("DEEP"));
  table("", "places_2024", marked("PLACES", true));
  fs::rename(dir.file("places_2024.DBF"), dir.file("places_2024.dbf"));
  fs::rename(dir.file("places_2024.DBT"), dir.file("places_2024.dbt"));
  TableRecipe orders = marked("ORDERS", true);
  orders.omitMemoFile().writeTo(dir.path(), "orders_2024");
  fs::rename(dir.file("orders_2024.DBF"), dir.file("orders_2024.dbf"));
}

struct Case {
  const char* name;
  std::vector<std::string> args;      // below the tree: "@" at the start is the tree's path
  std::string startIn;                // the directory of the tree the run starts in
  std::optional<std::string> listed;  // the table's mark, when it is listed; else:
  std::string out = {};               // every byte of standard output
  int status = 0;
  std::vector<std::string> created = {};  // files that must be new in the tree afterwards
};

std::string canonicalTree(const TempDir& dir) { return fs::canonical(dir.path()).string(); }

void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeTree(dir);
    DirectorySnapshot before(dir.path());
    std::vector<std::string> args = c.args;
    for (std::string& arg : args) {
      if (arg.starts_with("@")) arg = canonicalTree(dir) + arg.substr(1);
    }
    RunResult r = Invocation::tool().args(args).workingDirectory(dir.file(c.startIn)).run();

    EXPECT_TRUE(r.exitedWith(c.status)) << r.describe();
    if (c.listed) {
      // The report's first line keeps the name as built; the record says which table.
      EXPECT_TRUE(r.out.starts_with("Structure for database: ")) << r.out;
      std::string record = *c.listed;
      record.resize(8, ' ');
      EXPECT_NE(r.out.find("\r\n" + record + "\r\n"), std::string::npos) << r.out;
    } else {
      EXPECT_EQ(r.out, c.out);
    }
    EXPECT_EQ(r.err, createdFileNotes(dir.path(), c.created));
    EXPECT_EQ(before.changesSince(), creations(c.created));
  }
}

TEST(LongNames, LongDottedAndHiddenDirectoriesAtEveryDepthOpenWhatTheyName) {
  runCases({
      {"a long directory", {"Documents/tables/cust"}, "", "DOCS"},
      {"backslashes", {"documents\\tables\\cust.dbf"}, "", "DOCS"},
      {"from a directory below", {"../Documents/tables/cust"}, "app.v2.1", "DOCS"},
      {"absolute", {"@/Documents/tables/cust"}, "", "DOCS"},
      {"a hidden directory", {"home/ann/.local/share/tables/cust"}, "", "HIDDEN"},
      {"absolute and hidden", {"@/home/ann/.local/share/tables/cust"}, "srv", "HIDDEN"},
      {"a directory with two dots", {"app.v2.1/cust"}, "", "DOTTED"},
      {"a directory with a blank", {"My Documents/cust"}, "", "BLANKS"},
      {"as two arguments", {"my", "documents/cust"}, "", "BLANKS"},
      {"long at the third level", {"srv/data/invoices_2024/cust"}, "", "INVOICES"},
      {"long, dotted and hidden at every level",
       {"a.long.directory.name/.hidden.too/with_underscores/cust"},
       "",
       "DEEP"},
      {"absolute, through every kind",
       {"@/a.long.directory.name/.hidden.too/with_underscores/cust"},
       "Documents",
       "DEEP"},
      {".. after a long directory", {"Documents/../app.v2.1/cust"}, "", "DOTTED"},
      {"a long table name", {"places_2024"}, "", "PLACES"},
      {"a long table name, absolute", {"@/places_2024.dbf"}, "Documents/tables", "PLACES"},
      {"an 8+3 table made in a long directory",
       {"Documents/tables/new"},
       "",
       {},
       notDbase,
       65,
       {"Documents/tables/NEW.DBF"}},
  });
}

TEST(LongNames, WhatDosCouldNotHoldIsNeverCreated) {
  runCases({
      {"a missing long table", {"places_2025"}, "", {}, badName, 1},
      {"a missing long table in a long directory",
       {"Documents/tables/customers"},
       "",
       {},
       badName,
       1},
      {"a missing memo file with a long name",
       {"orders_2024"},
       "",
       {},
       failureReportText("Unzul\x84ssiger Dateiname", "0E5D:0086"),
       1},
      {"a missing directory that DOS could hold", {"Documentz/cust"}, "", {}, noPath, 1},
      {"a missing directory that DOS could not hold", {"app.v2.2/cust"}, "", {}, badName, 1},
      {"a missing hidden directory", {".config/cust"}, "", {}, badName, 1},
      {"a component that .. removes is held to the 8+3 form",
       {"app.v2.1/../cust"},
       "",
       {},
       badName,
       1},
      {"wildcards stay refused", {"Documents/*/cust"}, "", {}, badName, 1},
  });
}

TEST(LongNames, ATypoCreatesItsTableSaysSoAndIsNoSuccess) {
  runCases({
      {"a typo", {"custt"}, "", {}, notDbase, 65, {"CUSTT.DBF"}},
      {"-h", {"-h"}, "", {}, notDbase, 65, {"-H.DBF"}},
      {"in a long directory",
       {"Documents/tables/custt"},
       "",
       {},
       notDbase,
       65,
       {"Documents/tables/CUSTT.DBF"}},
  });
  // The table it created stays behind, empty.
  TempDir dir;
  RunResult r = Invocation::tool().arg("--HELP").workingDirectory(dir.path()).run();
  EXPECT_TRUE(r.exitedWith(65)) << r.describe();
  EXPECT_EQ(fs::file_size(dir.file("--HELP.DBF")), 0u);
}

// `~/.local/share/tables/cust` as a shell hands it over, $HOME in a tree of long
// names; and the manual page's find example over every long directory of the tree.
TEST(LongNames, TheShellsPathsOpenWhatTheyName) {
  TempDir dir;
  writeTree(dir);
  DirectorySnapshot before(dir.path());
  RunResult home = Invocation::toolInShell("exec \"$0\" ~/.local/share/tables/cust")
                       .env("HOME", canonicalTree(dir) + "/home/ann")
                       .run();
  EXPECT_TRUE(home.exitedWith(0)) << home.describe();
  EXPECT_NE(home.out.find("\r\nHIDDEN  \r\n"), std::string::npos) << home.out;

  // find hands each path over as it found it ("./a.long.directory.name/..."); each
  // run's status follows its listing.
  RunResult found =
      Invocation::toolInShell(
          "find . -name CUST.DBF -exec sh -c '\"$0\" \"$1\"; echo \"status $?\"' \"$0\" {} \\;")
          .workingDirectory(dir.path())
          .run();
  EXPECT_TRUE(found.exitedWith(0)) << found.describe();
  for (const char* mark : {"TOP", "DOCS", "DOTTED", "INVOICES", "DEEP"}) {
    std::string record = mark;
    record.resize(8, ' ');
    EXPECT_NE(found.out.find("\r\n" + record + "\r\nstatus 0\n"), std::string::npos) << mark;
  }
  std::size_t statuses = 0;
  for (std::size_t at = found.out.find("status "); at != std::string::npos;
       at = found.out.find("status ", at + 1)) {
    ++statuses;
  }
  EXPECT_EQ(statuses, 5u) << found.out;
  EXPECT_EQ(found.err, "");
  EXPECT_TRUE(before.changesSince().empty());
}

// The name's texts take the room the described cut makes: a command line of
// 19,600 letters fits the text store three times over, and is refused by the
// opening for its length.
TEST(LongNames, ANameTooLongForTheOpeningEndsWithItsOwnFailure) {
  TempDir dir;
  RunResult r = Invocation::tool().arg(std::string(19600, 'a')).workingDirectory(dir.path()).run();
  EXPECT_TRUE(r.exitedWith(1)) << r.describe();
  EXPECT_EQ(r.out, badName);
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
}  // namespace kalmirox::support
