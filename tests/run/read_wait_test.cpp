// The run's state with a file that keeps the run waiting: the run installs what
// shows its output before the wait (failure.h, Control::showOutput), and the files'
// read serves a break at the wait.
#include <cerrno>
#include <cstdint>
#include <gtest/gtest.h>
#include <span>
#include <string>

#include "console/byte_sink.h"
#include "console/console.h"
#include "files/files.h"
#include "run/run_state.h"
#include "support/memory_file_system.h"

namespace kalmirox::files {
namespace {

using support::MemoryFileSystem;

std::string readBytes(FileNumber number, std::size_t length) {
  std::string bytes(length, '\xAA');
  readSequential(number, std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), length));
  return bytes;
}

// A stream (a FIFO, a terminal) whose bytes are not there yet may keep the run
// waiting: what it listed is out before, and a break asked for while it waits ends
// the read there and then, as it does one pending when the wait would begin.
TEST(ReadWaitTest, AWaitShowsTheListingFirstAndTheBreakEndsItAtOnce) {
  MemoryFileSystem host;
  host.files["/WORK/FIFO"].bytes = "records";
  host.files["/WORK/FIFO"].kind = FileKind::characterDevice;
  console::StringSink output;
  run::RunHost connected;
  connected.console.stream = &output;
  connected.fileSystem = &host;
  run::RunState state(connected);
  openFile("FIFO", tableFileNumber);
  console::writeItem("listed", true);
  EXPECT_EQ(readBytes(tableFileNumber, 3), "rec");
  EXPECT_EQ(output.bytes(), "");  // the bytes were there: no wait, no write
  host.streamReadsWait = true;
  EXPECT_EQ(readBytes(tableFileNumber, 2), "or");
  EXPECT_EQ(output.bytes(), "listed\r\n");

  host.reads.clear();
  state.control.requests.fetch_or(failure::breakRequested);
  EXPECT_THROW(readBytes(tableFileNumber, 1), failure::RunBreak);
  EXPECT_TRUE(host.reads.empty());

  host.streamReadsWait = false;
  host.readRefusals = {EINTR};
  state.control.requests.fetch_or(failure::breakRequested);  // came while the read waited
  EXPECT_THROW(readBytes(tableFileNumber, 1), failure::RunBreak);
  EXPECT_EQ(host.reads.size(), 1u);
  EXPECT_EQ(state.control.requests.load(), 0u);
}

}  // namespace
}  // namespace kalmirox::files
