/*
 * Runs a listing inside the test process, on files held in memory, by either the tool's road or
 * the reference road, and words the difference between two results. listInMemory lays out the
 * files, picks a screen or a plain stream for the console, and runs the chosen listing to its end;
 * the overload returning Listed collects the output for differenceOf. The files, the screen and
 * the host have to outlive the run state, which refers to them.
 */
#include "support/listing_harness.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "console/console.h"
#include "console/screen/screen_model.h"
#include "console/screen/screen_painter.h"
#include "console/screen_surface.h"
#include "listing/listing.h"
#include "run/run_end.h"
#include "run/run_state.h"
#include "support/memory_file_system.h"

namespace kalmirox::support {
namespace {

constexpr std::string_view currentDirectory = "/WORK";

// The terminal's screen: the console's screen model, mirrored by its painter onto
// the terminal's bytes, where the cursor stands on the last row as a shell leaves it.
class MemoryScreen final : public console::ScreenSurface {
 public:
  MemoryScreen(int screenRows, console::ByteSink& terminal)
      : model_(screenRows, {screenRows, 1}), painter_(terminal, screenRows) {
    // The model is given the address of a member, so the object has to stay where it was built;
    // listInMemory constructs it in place with emplace.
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
  void repaint() override { painter_.repaint(model_); }
  void writeHostText(std::string_view bytes) override {
    for (char byte : bytes) model_.putHostByte(static_cast<std::uint8_t>(byte));
    flush();
  }
  // To be called once the run state is gone: what its console flushes at its end still has to pass
  // through the painter before the painter ends.
  void release() {
    flush();
    painter_.end();
  }

 private:
  console::ScreenModel model_;
  console::ScreenPainter painter_;
};

// Only the name is upper-cased, the extension is taken as it is: "cust" and ".DBF" give
// "/WORK/CUST.DBF". The cast to unsigned char is needed because toupper is undefined for negative
// values.
std::string filePath(std::string_view name, std::string_view extension) {
  std::string path(currentDirectory);
  path += '/';
  for (char c : name) path += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return path.append(extension);
}

}  // namespace

const char* nameOf(Road road) { return road == Road::tool ? "tool" : "reference"; }

int listInMemory(const ListingInput& input, Road road, console::ByteSink& standardOutput,
                 console::ByteSink& terminal) {
  MemoryFileSystem files{std::string(currentDirectory)};
  files.files[filePath(input.name, ".DBF")].bytes = input.table;
  // Without a memo no .DBT entry is made, so the run meets a missing file and not an empty one.
  if (input.memo) files.files[filePath(input.name, ".DBT")].bytes = *input.memo;
  std::optional<MemoryScreen> screen;
  // Zero rows or fewer means no screen: the console then takes the stream route and nothing is
  // written to the terminal sink.
  if (input.screenRows > 0) screen.emplace(input.screenRows, terminal);
  run::RunHost host;
  // The command line keeps the name as the caller spelled it, while the files above lie under its
  // upper-cased form.
  host.commandLine = input.name;
  host.console.route = screen ? console::ConsoleRoute::screen : console::ConsoleRoute::stream;
  host.console.stream = &standardOutput;
  host.console.screen = screen ? &*screen : nullptr;
  host.fileSystem = &files;
  int status = 0;
  {
    // Made after what it refers to, so that its console flushes into them at its end.
    run::RunState state(host);
    state.files.useWindows(road == Road::tool);
    // Room is taken from the text store before the listing starts, so that it runs with less; -1
    // tells the caller that this much could not be taken and no listing ran.
    if (!state.texts.tryTake(input.takenRoom)) return -1;
    status = run::runToItsEnd(
        state, road == Road::tool ? listing::runListing : listing::runReferenceListing);
  }
  if (screen) screen->release();
  return status;
}

Listed listInMemory(const ListingInput& input, Road road) {
  console::StringSink output;
  Listed listed;
  // One sink serves as both standard output and terminal, so the result holds the bytes of
  // whichever route the input selects.
  listed.status = listInMemory(input, road, output, output);
  listed.out = output.bytes();
  return listed;
}

// Empty when status and output both agree; when both differ, the status line comes first and the
// output's difference follows it.
std::string differenceOf(const Listed& tool, const Listed& reference) {
  std::string difference;
  if (tool.status != reference.status) {
    difference = "the tool's road ends with " + std::to_string(tool.status) +
                 ", the reference road with " + std::to_string(reference.status) + "\n";
  }
  if (tool.out != reference.out) {
    // If one output is the beginning of the other, this is the shorter one's length; substr
    // accepts that position and shows an empty piece for it.
    const auto at = static_cast<std::size_t>(
        std::mismatch(tool.out.begin(), tool.out.end(), reference.out.begin(), reference.out.end())
            .first -
        tool.out.begin());
    auto shown = [at](const std::string& out) {
      std::string piece;
      for (char c : out.substr(at, 60)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 32 && byte < 127) {
          piece += c;
        } else {
          // Two hex digits, high half first: byte 26 becomes \x1a. The std::string in the middle
          // makes each + a concatenation, where a literal plus a char would be pointer arithmetic.
          piece +=
              "\\x" + std::string(1, "0123456789abcdef"[byte >> 4]) + "0123456789abcdef"[byte & 15];
        }
      }
      return piece;
    };
    difference += "the listings differ from byte " + std::to_string(at) + " of " +
                  std::to_string(reference.out.size()) + ": the reference goes on \"" +
                  shown(reference.out) + "\", the tool's \"" + shown(tool.out) + "\"";
  }
  return difference;
}

}  // namespace kalmirox::support
