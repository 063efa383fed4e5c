// The listing's fuzz target as the programs beside it use it: fuzz_replay runs it
// without libFuzzer, fuzz_target_tests holds its output against the tool's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "console/byte_sink.h"

// libFuzzer's entry: one whole run on one input (fuzz/README.md lays it out).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace kalmirox::fuzz {

// Where the run's output goes besides being dropped: fuzz_replay --echo sets it
// before any input runs, to show what a run wrote; the fuzzer never does.
extern console::ByteSink* echoedOutput;

// An input taken apart by its layout.
struct Input {
  bool screenRoute = false;
  int screenRows = 0;
  std::string_view table;  // FUZZ.DBF
  std::string_view memo;   // FUZZ.DBT
};
Input splitInput(std::span<const std::uint8_t> data);

}  // namespace kalmirox::fuzz
