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
// Every input is listed twice, each time with a fresh RunState, so nothing of one
// run reaches the next: on the tool's own roads (the files read through their
// windows, the direct listing where it applies) and on the reference roads (one
// exact read per request, every record and memo text step by step); the two must
// write the same bytes, or the target aborts. The host is handed in as doubles in memory (the two
// files, standard output, the terminal's screen); everything else is what the tool does: the name
// resolved and looked up, the files opened and read through the files subsystem, every byte through
// the console and (on the screen route) the screen model and its painter, and the run's end
// (run/run_end.h): the failure report written where the tool writes it, the files closed. Only the
// bytes bound for the host are dropped.
#include "listing_fuzzer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/screen/screen_model.h"
#include "console/screen/screen_painter.h"
#include "console/screen_surface.h"
#include "files/file_system.h"
#include "listing/listing.h"
#include "run/run_end.h"
#include "run/run_state.h"
#include "support/memory_file_system.h"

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

constexpr std::string_view commandTail = "fuzz";
// The host paths the tail's names resolve to from the current directory "/".
constexpr std::string_view tablePath = "/FUZZ.DBF";
constexpr std::string_view memoPath = "/FUZZ.DBT";

// The roads a run takes where the tool has a faster one than the reference.
enum class Roads : std::uint8_t {
  tool,       // as the tool lists: files read through their windows, the direct listing
  reference,  // one exact read per request, every record and memo text step by step
};

// Everything a run wrote (to standard output or the terminal), kept as a digest
// (64-bit FNV-1a) and a count, so that two runs are compared in flat memory; echoed
// when the run is the one fuzz_replay --echo shows.
class RunOutput {
 public:
  explicit RunOutput(bool echoed) : echoed_(echoed) {}
  void write(std::string_view bytes) {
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

// The terminal's screen: the console's screen model, mirrored by its painter onto
// a terminal whose bytes are dropped.
class MemoryScreen final : public console::ScreenSurface {
 public:
  MemoryScreen(int screenRows, RunOutput& output)
      : terminal_(output), model_(screenRows, {screenRows, 1}), painter_(terminal_, screenRows) {
    model_.setObserver(&painter_);
    painter_.begin(model_.cursor(), model_.scrolledAtStart());
  }

  void putByte(std::uint8_t byte, bool asGlyph) override { model_.putByte(byte, asGlyph); }
  console::ScreenPosition cursor() const override { return model_.cursor(); }
  void moveCursor(console::ScreenPosition position) override { model_.moveCursor(position); }
  int windowRows() const override { return model_.windowRows(); }
  int columns() const override { return model_.columns(); }
  long scrolledRows() const override { return model_.scrolledRows(); }
  void setCursorShape(console::CursorShape shape) override { painter_.setCursorShape(shape); }
  void flush() override { painter_.flush(model_.cursor()); }

  void writeHostText(std::string_view bytes) override {
    for (char byte : bytes) model_.putHostByte(static_cast<std::uint8_t>(byte));
    flush();
  }
  void release() {
    flush();
    painter_.end();
  }

 private:
  struct Terminal : console::ByteSink {
    explicit Terminal(RunOutput& output) : output(output) {}
    void write(std::string_view bytes) override { output.write(bytes); }
    RunOutput& output;
  } terminal_;
  console::ScreenModel model_;
  console::ScreenPainter painter_;
};

void listTable(const Input& input, Roads roads, RunOutput& written) {
  // The current directory is the root, which holds the two files.
  support::MemoryFileSystem files("/");
  files.files[std::string(tablePath)].bytes = input.table;
  files.files[std::string(memoPath)].bytes = input.memo;
  NullOutput output(written);
  std::optional<MemoryScreen> screen;
  if (input.screenRoute) screen.emplace(input.screenRows, written);
  run::RunHost host;
  host.commandLine = commandTail;
  host.console.route =
      input.screenRoute ? console::ConsoleRoute::screen : console::ConsoleRoute::stream;
  host.console.stream = &output;
  host.console.screen = screen ? &*screen : nullptr;
  host.fileSystem = &files;
  // Made after what it refers to, so that its console flushes into them at its end.
  run::RunState state(host);
  state.files.useWindows(roads == Roads::tool);
  run::runToItsEnd(state,
                   roads == Roads::tool ? listing::runListing : listing::runReferenceListing);
  if (screen) screen->release();
}

}  // namespace
}  // namespace kalmirox::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kalmirox::fuzz;
  const Input input = splitInput({data, size});
  RunOutput tool(true);
  listTable(input, Roads::tool, tool);
  RunOutput reference(false);
  listTable(input, Roads::reference, reference);
  if (!(tool == reference)) {
    std::fputs("listing_fuzzer: the tool's roads and the reference roads wrote different bytes\n",
               stderr);
    std::abort();
  }
  return 0;
}
