// The fuzz target: the whole listing of one table, its table and memo file bytes
// taken from the input, run as the tool runs it with "fuzz" as its command tail.
//
// Input layout (fuzz/README.md):
//   byte 0        the console route: bit 0 clear = stream (standard output
//                 redirected), set = screen (a terminal of 2 + (byte 0 >> 1) rows,
//                 the cursor on its last row, where a shell leaves it)
//   bytes 1, 2    N, the table file's length, little-endian
//   next N bytes  FUZZ.DBF (cut short when the input ends first)
//   the rest      FUZZ.DBT
// Layout bytes missing from a short input count as zeros: an empty input lists an
// empty table.
//
// Every input is listed twice by the harness over both roads of the listing
// (tests/support/listing_harness.h), each time with a fresh run's state, so nothing
// of one run reaches the next: on the tool's road and on the reference road; the
// two must write the same bytes, or the target aborts. The host is handed in as
// doubles in memory (the two files, standard output, the terminal's screen);
// everything else is what the tool does. Only the bytes bound for the host are
// dropped, as a digest.
#include "listing_fuzzer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>

#include "support/listing_harness.h"

namespace kalmirox::fuzz {

console::ByteSink* echoedOutput = nullptr;

Input splitInput(std::span<const std::uint8_t> data) {
  constexpr std::size_t layoutBytes = 3;  // route byte and table length
  std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
  auto byteAt = [&](std::size_t i) -> unsigned { return i < bytes.size() ? data[i] : 0u; };
  Input input;
  input.screenRoute = (byteAt(0) & 1u) != 0;
  input.screenRows = 2 + static_cast<int>(byteAt(0) >> 1);
  std::size_t tableLength = byteAt(1) | byteAt(2) << 8;
  std::string_view files = bytes.substr(std::min(layoutBytes, bytes.size()));
  input.table = files.substr(0, tableLength);
  input.memo = files.substr(input.table.size());
  return input;
}

namespace {

// Everything a run wrote (to standard output or the terminal), kept as a digest
// (64-bit FNV-1a) and a count, so that two runs are compared in flat memory; echoed
// when the run is the one fuzz_replay --echo shows.
class RunOutput final : public console::ByteSink {
 public:
  explicit RunOutput(bool echoed) : echoed_(echoed) {}
  void write(std::string_view bytes) override {
    for (char byte : bytes) digest_ = (digest_ ^ static_cast<std::uint8_t>(byte)) * fnvPrime;
    count_ += bytes.size();
    if (echoed_ && echoedOutput != nullptr) echoedOutput->write(bytes);
  }
  friend bool operator==(const RunOutput& a, const RunOutput& b) {
    return a.digest_ == b.digest_ && a.count_ == b.count_;
  }

 private:
  static constexpr std::uint64_t fnvPrime = 0x100000001B3;
  std::uint64_t digest_ = 0xCBF29CE484222325;
  std::uint64_t count_ = 0;
  bool echoed_;
};

// Standard output. It checks the one thing the stream route promises of every
// byte it writes: a NUL byte never reaches standard output.
class NullOutput final : public console::ByteSink {
 public:
  explicit NullOutput(RunOutput& output) : output_(output) {}
  void write(std::string_view bytes) override {
    if (bytes.find('\0') != std::string_view::npos) std::abort();
    output_.write(bytes);
  }

 private:
  RunOutput& output_;
};

void listTable(const Input& input, support::Road road, RunOutput& written) {
  support::ListingInput listed;
  listed.name = "fuzz";
  listed.table = input.table;
  listed.memo = input.memo;
  listed.screenRows = input.screenRoute ? input.screenRows : 0;
  NullOutput output(written);
  support::listInMemory(listed, road, output, written);
}

}  // namespace
}  // namespace kalmirox::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kalmirox::fuzz;
  const Input input = splitInput({data, size});
  RunOutput tool(true);
  listTable(input, kalmirox::support::Road::tool, tool);
  RunOutput reference(false);
  listTable(input, kalmirox::support::Road::reference, reference);
  if (!(tool == reference)) {
    std::fputs("listing_fuzzer: the tool's road and the reference road wrote different bytes\n",
               stderr);
    std::abort();
  }
  return 0;
}
