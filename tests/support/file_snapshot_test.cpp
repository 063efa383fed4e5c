/*
 * Tests the snapshots on real files in a temporary directory: each test takes its snapshots first,
 * then changes the files and compares the wording of the report. A snapshot is never refreshed, so
 * every step is measured against the first contents. An empty report means no change.
 */
#include "support/file_snapshot.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace kalmirox::support {
namespace {

TEST(FileSnapshot, NamesWhatChanged) {
  const TempDir dir;
  dir.write("CUST.DBF", "abcdef");
  const FileSnapshot existing(dir.file("CUST.DBF"));
  const FileSnapshot missing(dir.file("CUST.DBT"));
  EXPECT_EQ(existing.changeSince(), "");
  EXPECT_EQ(missing.changeSince(), "");
  EXPECT_EQ(existing.bytes(), "abcdef");

  dir.write("CUST.DBF", "abcXef");  // same size, one byte other
  EXPECT_EQ(existing.changeSince(), "size 6 -> 6, first difference at offset 3");
  dir.write("CUST.DBF", "abc");
  EXPECT_EQ(existing.changeSince(), "size 6 -> 3, first difference at offset 3");
  // An empty file is still a created one; absence is not the same as no bytes.
  dir.write("CUST.DBT", "");
  EXPECT_EQ(missing.changeSince(), "created");
  std::filesystem::remove(dir.file("CUST.DBF"));
  EXPECT_EQ(existing.changeSince(), "removed");
}

TEST(DirectorySnapshot, ListsCreatedRemovedAndChangedFilesBySubdirectoryAndName) {
  const TempDir dir;
  dir.write("A.DBF", "a");
  dir.write("B.DBF", "b");
  dir.write("C.DBF", "c");
  const DirectorySnapshot before(dir.path());
  EXPECT_TRUE(before.changesSince().empty());

  dir.write("A.DBT", "");
  dir.write("B.DBF", "B");
  std::filesystem::remove(dir.file("C.DBF"));
  std::filesystem::create_directories(dir.file("app.v2/data"));
  dir.write("app.v2/data/A.DBF", "");
  // Names are ordered by byte, so the capital letters come before "app.v2". The new directories
  // themselves are not listed.
  EXPECT_EQ(before.changesSince(),
            (std::vector<std::string>{"A.DBT: created",
                                      "B.DBF: size 1 -> 1, first difference at offset 0",
                                      "C.DBF: removed", "app.v2/data/A.DBF: created"}));
}

}  // namespace
}  // namespace kalmirox::support
