// The bundled sample tables, listed as the README shows them, against listings
// that were reviewed line by line.
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "support/file_snapshot.h"
#include "support/table_builder.h"
#include "support/tool_runner.h"

namespace kalmirox::support {
namespace {

const std::filesystem::path sourceDir = KALMIROX_SOURCE_DIR;

TEST(SampleTable, ListingsMatchTheReviewedFiles) {
  for (std::string name : {"CUST", "PARTS"}) {
    SCOPED_TRACE(name);
    FileSnapshot table(sourceDir / "examples" / (name + ".DBF"));
    RunResult r = Invocation::tool().arg("examples/" + name).workingDirectory(sourceDir).run();
    ASSERT_TRUE(r.exitedWith(0)) << r.describe();
    EXPECT_EQ(r.out, readBytes(sourceDir / "tests/e2e/expected" / (name + ".LST")));
    EXPECT_EQ(table.changeSince(), "");
  }
}

}  // namespace
}  // namespace kalmirox::support
