// Runs the fuzz target once on each input it is given, without libFuzzer: the
// seed corpus and every kept finding, replayed by the test suite (and, in the
// sanitizer build, under AddressSanitizer and UndefinedBehaviorSanitizer).
//
//   fuzz_replay PATH...       each PATH a file or a directory of files (not recursed)
//   fuzz_replay --echo FILE   runs one input and writes what the run wrote (standard
//                             output's bytes, or the terminal's on the screen route)
//
// A crash, a sanitizer report or an exception that escapes the run ends the
// process abnormally. Exit status 0 when every input ran to its end; 2 when a path
// cannot be read or no input was found at all, so an empty replay never passes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "console/byte_sink.h"
#include "listing_fuzzer.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputsAt(const fs::path& path) {
  if (!fs::is_directory(path)) return {path};
  std::vector<fs::path> inputs;
  for (const fs::directory_entry& entry : fs::directory_iterator(path)) {
    if (entry.is_regular_file()) inputs.push_back(entry.path());
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

bool replay(const fs::path& input) {
  std::ifstream file(input, std::ios::binary);
  if (!file) {
    std::cerr << "fuzz_replay: cannot read " << input << "\n";
    return false;
  }
  std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  return true;
}

class StandardOutput final : public kalmirox::console::ByteSink {
 public:
  void write(std::string_view bytes) override {
    std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--echo") {
    StandardOutput out;
    kalmirox::fuzz::echoedOutput = &out;
    return replay(argv[2]) ? 0 : 2;
  }
  std::size_t replayed = 0;
  for (int i = 1; i < argc; ++i) {
    std::error_code error;
    if (!fs::exists(argv[i], error)) {
      std::cerr << "fuzz_replay: no such path " << argv[i] << "\n";
      return 2;
    }
    for (const fs::path& input : inputsAt(argv[i])) {
      if (!replay(input)) return 2;
      ++replayed;
    }
  }
  std::cout << "fuzz_replay: " << replayed << " inputs ran to their end\n";
  return replayed == 0 ? 2 : 0;
}
