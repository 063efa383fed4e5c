// Looking DOS names up among the host's case-sensitive names.
#include "files/host_lookup.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "files_test_support.h"
#include "run/run_state.h"
#include "support/memory_file_system.h"

namespace kalmirox::files {
namespace {

using run::FailureCode;
using support::MemoryFileSystem;

// The order of the entries passed in does not decide the match. The second case lists "cust.dbf"
// first and still expects "Cust.Dbf", because byte 0x43 sorts before 0x63.
TEST(MatchEntryTest, PrefersTheExactSpellingElseTheFirstMatchInAnyCase) {
  struct Case {
    std::vector<std::string> entries;
    std::string_view component;
    // Empty when no entry matches, which includes an empty directory.
    std::optional<std::string> match;
  };
  const Case cases[] = {
      {{"cust.dbf", "CUST.DBF", "Cust.Dbf"}, "CUST.DBF", "CUST.DBF"},
      {{"cust.dbf", "Cust.Dbf"}, "CUST.DBF", "Cust.Dbf"},  // byte order: "C" before "c"
      {{"cust.dbf"}, "CUST.DBF", "cust.dbf"},
      {{"custo.dbf", "cus.dbf", "other"}, "CUST.DBF", std::nullopt},
      // Only a to z fold: a byte above 127 must match exactly.
      {{"\x84"
        "bc.dbf"},
       "\x84"
       "BC.DBF",
       "\x84"
       "bc.dbf"},
      {{"\x8e"
        "bc.dbf"},
       "\x84"
       "BC.DBF",
       std::nullopt},
      {{}, "CUST.DBF", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.component);
    EXPECT_EQ(matchEntry(c.entries, c.component), c.match);
  }
}

class LocateOnHostTest : public ::testing::Test {
 protected:
  // Builds the route by hand instead of through resolveName, so the components must already be
  // upper-cased, as resolveName would leave them.
  HostRoute route(std::string start, std::vector<std::string> components,
                  bool namesDirectory = false) {
    return {std::move(start), std::move(components), namesDirectory, ""};
  }
  MemoryFileSystem host;
  run::RunState state;
};

TEST_F(LocateOnHostTest, FindsEachComponentInItsDirectory) {
  host.directories.insert("/WORK/data");
  host.directories.insert("/WORK/data/Sub");
  // Indexing the map is enough to make the file exist; its contents play no part in a lookup.
  host.files["/WORK/data/Sub/cust.DBF"];
  // The result carries the host's spelling at each level: DATA becomes data, SUB becomes Sub,
  // CUST.DBF becomes cust.DBF.
  EXPECT_EQ(locateOnHost(route("/WORK", {"DATA", "SUB", "CUST.DBF"}), host),
            "/WORK/data/Sub/cust.DBF");
  EXPECT_EQ(locateOnHost(route("/", {"WORK", "DATA"}, true), host), "/WORK/data");
}

TEST_F(LocateOnHostTest, AMissingFileKeepsTheUpperCasedNameAMissingDirectoryIs76) {
  EXPECT_EQ(locateOnHost(route("/WORK", {"CUST.DBF"}), host), "/WORK/CUST.DBF");
  EXPECT_FAILURE(locateOnHost(route("/WORK", {"DATA", "CUST.DBF"}), host),
                 FailureCode::pathNotFound);
  // With namesDirectory set, the last component must exist too; the same route without the flag
  // would give back "/WORK/DATA".
  EXPECT_FAILURE(locateOnHost(route("/WORK", {"DATA"}, true), host), FailureCode::pathNotFound);
}

// The exact spelling, where the host has it, is the listing's first choice: only
// the directories of the other components are listed.
TEST_F(LocateOnHostTest, ExactSpellingsAreTakenWithoutListingTheirDirectory) {
  host.directories.insert("/WORK/DATA");
  // A second match for DATA that must lose to the exact spelling.
  host.directories.insert("/WORK/data");
  host.directories.insert("/WORK/DATA/sub");
  host.files["/WORK/DATA/sub/CUST.DBF"];
  host.files["/WORK/DATA/sub/cust.dbf"];
  host.files["/WORK/DATA/sub/ORDERS.DBF"];
  host.files["/WORK/DATA/sub/orders.dbt"];
  struct Case {
    std::vector<std::string> components;
    std::string path;
    // The directories listed, in order. SUB exists only as "sub", so "/WORK/DATA" appears in every
    // case; "/WORK/DATA/sub" is added only when the file's exact name is absent, as for ORDERS.DBT
    // and NEW.DBF.
    std::vector<std::string> listed;
  };
  const Case cases[] = {
      {{"DATA", "SUB", "CUST.DBF"}, "/WORK/DATA/sub/CUST.DBF", {"/WORK/DATA"}},
      {{"DATA", "SUB", "ORDERS.DBF"}, "/WORK/DATA/sub/ORDERS.DBF", {"/WORK/DATA"}},
      {{"DATA", "SUB", "ORDERS.DBT"},
       "/WORK/DATA/sub/orders.dbt",
       {"/WORK/DATA", "/WORK/DATA/sub"}},
      {{"DATA", "SUB", "NEW.DBF"}, "/WORK/DATA/sub/NEW.DBF", {"/WORK/DATA", "/WORK/DATA/sub"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The cases share one host and its record of listings grows, so it is emptied before each
    // lookup.
    host.listedDirectories.clear();
    EXPECT_EQ(locateOnHost(route("/WORK", c.components), host), c.path);
    EXPECT_EQ(host.listedDirectories, c.listed);
  }
}

// Unlike a missing directory under a listable one, which fails with pathNotFound, this gives a
// path with the remaining components unchanged.
TEST_F(LocateOnHostTest, ADirectoryThatCannotBeListedPassesTheNameOn) {
  // "/LOCKED" is not listable in the double: the host's open judges what follows.
  EXPECT_EQ(locateOnHost(route("/LOCKED", {"DATA", "CUST.DBF"}), host), "/LOCKED/DATA/CUST.DBF");
}

}  // namespace
}  // namespace kalmirox::files
