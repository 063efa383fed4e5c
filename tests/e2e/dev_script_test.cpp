// The checkout's ./dev script, as a new developer meets it: a command it does not
// know is named, and the list of commands follows, with no success.
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "support/tool_runner.h"

namespace kalmirox::support {
namespace {

const std::filesystem::path sourceDir = KALMIROX_SOURCE_DIR;

TEST(DevScript, AnUnknownCommandIsNamedBeforeTheListOfCommands) {
  RunResult r = Invocation(std::filesystem::path("/bin/bash"))
                    .args({(sourceDir / "dev").string(), "bogus"})
                    .run();
  EXPECT_TRUE(r.exitedWith(2)) << r.describe();
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(r.err.starts_with("dev: unknown command 'bogus'\n")) << r.err;
  EXPECT_NE(r.err.find("./dev test"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace kalmirox::support
