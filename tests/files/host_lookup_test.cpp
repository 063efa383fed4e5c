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

TEST(MatchEntryTest, PrefersTheExactSpellingElseTheFirstMatchInAnyCase) {
  struct Case {
    std::vector<std::string> entries;
    std::string_view component;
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
  host.files["/WORK/data/Sub/cust.DBF"];
  EXPECT_EQ(locateOnHost(route("/WORK", {"DATA", "SUB", "CUST.DBF"}), host),
            "/WORK/data/Sub/cust.DBF");
  EXPECT_EQ(locateOnHost(route("/", {"WORK", "DATA"}, true), host), "/WORK/data");
}

TEST_F(LocateOnHostTest, AMissingFileKeepsTheUpperCasedNameAMissingDirectoryIs76) {
  EXPECT_EQ(locateOnHost(route("/WORK", {"CUST.DBF"}), host), "/WORK/CUST.DBF");
  EXPECT_FAILURE(locateOnHost(route("/WORK", {"DATA", "CUST.DBF"}), host),
                 FailureCode::pathNotFound);
  EXPECT_FAILURE(locateOnHost(route("/WORK", {"DATA"}, true), host), FailureCode::pathNotFound);
}

TEST_F(LocateOnHostTest, ADirectoryThatCannotBeListedPassesTheNameOn) {
  // "/LOCKED" is not listable in the double: the host's open judges what follows.
  EXPECT_EQ(locateOnHost(route("/LOCKED", {"DATA", "CUST.DBF"}), host), "/LOCKED/DATA/CUST.DBF");
}

}  // namespace
}  // namespace kalmirox::files
