// Test cases of a table on both roads of the listing (listing_harness.h): each
// failure where the roads differ is a test failure naming the road and the byte.
#pragma once

#include <gtest/gtest.h>
#include <string>
#include <string_view>

#include "support/listing_harness.h"
#include "support/table_builder.h"
#include "support/temp_dir.h"
#include "support/tool_runner.h"

namespace kalmirox::support {

// Both roads list `input` alike; returns the reference road's listing.
inline Listed expectSameOnBothRoads(const ListingInput& input) {
  const Listed reference = listInMemory(input, Road::reference);
  const Listed tool = listInMemory(input, Road::tool);
  const std::string difference = differenceOf(tool, reference);
  EXPECT_TRUE(difference.empty()) << difference;
  return reference;
}

// The table's files as the harness lists them, under `name`.
inline ListingInput inputOf(const std::string& tableBytes, const std::string& memoBytes,
                            bool hasMemoFile, std::string_view name = "t") {
  ListingInput input;
  input.name = name;
  input.table = tableBytes;
  if (hasMemoFile) input.memo = memoBytes;
  return input;
}

// An end-to-end table case on both roads: the built tool lists `table` (written as
// CUST.DBF and CUST.DBT) with the command line "cust" on redirected output, and the
// reference road, in memory, must write the same bytes to standard output and end
// with the same status. Returns the tool's run.
inline RunResult listOnBothRoads(const TableRecipe& table) {
  TempDir dir;
  table.writeTo(dir.path(), "CUST");
  RunResult run = Invocation::tool().arg("cust").workingDirectory(dir.path()).run();
  const std::string tableBytes = table.tableBytes();
  const std::string memoBytes = table.memoBytes();
  const Listed reference =
      listInMemory(inputOf(tableBytes, memoBytes, table.hasMemoFile(), "cust"), Road::reference);
  const std::string difference = differenceOf({run.out, run.exitStatus.value_or(-1)}, reference);
  EXPECT_TRUE(difference.empty()) << "the built tool against the reference road: " << difference;
  return run;
}

}  // namespace kalmirox::support
