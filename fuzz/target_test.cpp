// The fuzz target's host in memory stands in for the real one: it shares the tool's
// listing and run's end (run/run_end.h), so what this holds is the rest, its file
// system, its standard output and the command line it hands in. For every input of
// the seed corpus and of the kept findings that takes the stream route, the bytes
// the target writes are those the built kalmirox writes to redirected standard
// output when it lists the same two files under the same name.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

#include "console/byte_sink.h"
#include "listing_fuzzer.h"
#include "support/table_builder.h"
#include "support/temp_dir.h"
#include "support/tool_runner.h"

namespace kalmirox::support {
namespace {

std::string targetOutput(std::string_view input) {
  console::StringSink out;
  fuzz::echoedOutput = &out;
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
  fuzz::echoedOutput = nullptr;
  return out.bytes();
}

std::vector<std::filesystem::path> streamRouteInputs() {
  std::vector<std::filesystem::path> inputs;
  for (const char* folder : {"corpus", "regressions"}) {
    std::filesystem::path directory = std::filesystem::path(FUZZ_SOURCE_DIR) / folder;
    if (!std::filesystem::is_directory(directory)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
      Bytes input = readBytes(entry.path());
      if (input.empty() || (input[0] & 1) == 0) inputs.push_back(entry.path());
    }
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

TEST(FuzzTarget, WritesWhatTheToolWritesForEveryStreamRouteInput) {
  std::vector<std::filesystem::path> inputs = streamRouteInputs();
  ASSERT_GE(inputs.size(), 20u);
  for (const std::filesystem::path& path : inputs) {
    SCOPED_TRACE(path.filename().string());
    Bytes input = readBytes(path);
    fuzz::Input files =
        fuzz::splitInput({reinterpret_cast<const std::uint8_t*>(input.data()), input.size()});
    TempDir dir;
    dir.write("FUZZ.DBF", files.table);
    dir.write("FUZZ.DBT", files.memo);
    RunResult tool = Invocation::tool().arg("fuzz").workingDirectory(dir.path()).run();
    ASSERT_TRUE(tool.exitStatus.has_value()) << tool.describe();
    EXPECT_EQ(targetOutput(input), tool.out);
  }
}

}  // namespace
}  // namespace kalmirox::support
