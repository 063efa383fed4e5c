// The fuzz target runs the listing as the tool does: for every input of the seed
// corpus and of the kept findings that takes the stream route, the bytes the target
// writes are those the built kalmirox writes to redirected standard output when it
// lists the same two files under the same name.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

#include "console/byte_sink.h"
#include "support/table_builder.h"
#include "support/temp_dir.h"
#include "support/tool_runner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace kalmirox::fuzz {
extern console::ByteSink* echoedOutput;  // listing_fuzzer.cpp
}

namespace kalmirox::support {
namespace {

// The table and memo file bytes of an input, split as fuzz/README.md lays it out.
struct Files {
  std::string_view table;
  std::string_view memo;
};
Files filesOf(std::string_view input) {
  std::size_t length = input.size() < 3 ? 0
                                        : static_cast<unsigned char>(input[1]) |
                                              static_cast<unsigned char>(input[2]) << 8;
  std::string_view files = input.substr(std::min<std::size_t>(3, input.size()));
  std::string_view table = files.substr(0, length);
  return {table, files.substr(table.size())};
}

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
    Files files = filesOf(input);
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
