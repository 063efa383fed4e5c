// The end of every run, on a host in memory: how each way the listing ends is
// reported and what follows it, up to the exit status.
#include "run/run_end.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <new>
#include <string>
#include <string_view>

#include "console/byte_sink.h"
#include "console/console.h"
#include "failure/failure.h"
#include "files/files.h"
#include "run/run_state.h"
#include "support/failure_text.h"
#include "support/fake_keys.h"
#include "support/fake_screen.h"
#include "support/memory_file_system.h"

namespace kalmirox::run {
namespace {

using namespace std::string_literals;
using support::FakeKeys;
using support::FakeScreen;
using support::MemoryFileSystem;

// This is the offset half of the address in the expected reports: 0x0210 shows up as the 0210 in
// "0E5D:0210", so the two must change together.
constexpr failure::StepSite failingStep{0x0210};
// The literal is split after \x9A because a hex escape takes every hex digit that follows, and the
// "be" of "berlauf" would be read as part of it.
const std::string overflowReport = support::failureReportText(
    "\x9A"
    "berlauf",
    "0E5D:0210");

// Listings that end in each of the ways a listing can end, after writing "x".
void endsNormally(std::string_view commandLine) { console::writeItem(commandLine, true); }
void overflows(std::string_view) {
  failure::checkBreak(failingStep);
  // False leaves the line open, so the report's own leading line end is what separates it from the
  // "x".
  console::writeItem("x", false);
  // The sum 32768 is one past the largest 16-bit signed value, which raises the overflow.
  failure::addInt16(32767, 1);
}
void isBrokenOff(std::string_view) {
  console::writeItem("x", false);
  throw failure::RunBreak{};
}
void runsOutOfStorage(std::string_view) {
  failure::checkBreak(failingStep);
  console::writeItem("x", false);
  // The exception itself carries no step, so the address expected in the report has to come from
  // the checkBreak call above.
  throw std::bad_alloc();
}
void listsNotWhatWasAsked(std::string_view) {
  console::writeItem("x", false);
  // The listing still returns normally after this; only the exit status tells the difference, and
  // the stream stays a bare "x".
  failure::noteNotListed();
}
void listsNotWhatWasAskedThenOverflows(std::string_view) {
  failure::noteNotListed();
  overflows("");
}

TEST(RunEndTest, EachEndIsReportedWhereTheStreamStandsAndGivesItsStatus) {
  struct Case {
    const char* name;
    Listing listing;
    std::string stream;
    int status;
  } cases[] = {
      {"a normal end", endsNormally, "cust\r\n", exitNormal},
      {"a failure", overflows, "x" + overflowReport, exitFailure},
      {"the break", isBrokenOff, "x*Unterbrochen*", exitBreak},
      {"no storage: failure 7 at the step", runsOutOfStorage,
       "x" + support::failureReportText("Speicherkapazit\x84t reicht nicht aus", "0E5D:0210"),
       exitFailure},
      {"a normal end that did not list what was asked", listsNotWhatWasAsked, "x", exitNotListed},
      {"a failure after that keeps its own status", listsNotWhatWasAskedThenOverflows,
       "x" + overflowReport, exitFailure},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    console::StringSink output;
    RunHost host;
    // Only endsNormally writes its argument, so "cust\r\n" in the first case also proves that the
    // command line reaches the listing.
    host.commandLine = "cust";
    host.console.stream = &output;
    int status = 0;
    {
      // The inner scope destroys the state before the stream is compared again, so output written
      // only on destruction would be noticed.
      RunState state(host);
      status = runToItsEnd(state, c.listing);
      EXPECT_EQ(output.bytes(), c.stream);  // all written by the end, nothing left behind
    }
    EXPECT_EQ(output.bytes(), c.stream);
    EXPECT_EQ(status, c.status);
  }
}

// Opens the table, then fails.
void opensThenOverflows(std::string_view) {
  // The listing never closes the table itself, which leaves that to the end of the run.
  files::openFile("CUST.DBF", files::tableFileNumber);
  overflows("");
}

TEST(RunEndTest, EveryEndClosesTheFilesAndARefusedCloseChangesNothing) {
  // The first pass closes without a refusal, the second refuses with EIO; status, handles and
  // output must be the same in both.
  for (int closeRefusal : {0, EIO}) {
    SCOPED_TRACE(closeRefusal);
    MemoryFileSystem files;
    files.files["/WORK/CUST.DBF"].bytes = "table";
    files.closeRefusal = closeRefusal;
    console::StringSink output;
    RunHost host;
    host.console.stream = &output;
    host.fileSystem = &files;
    // The state is still alive when the handles are checked, so runToItsEnd must have closed them,
    // not the state's destructor.
    RunState state(host);
    EXPECT_EQ(runToItsEnd(state, opensThenOverflows), exitFailure);
    EXPECT_TRUE(files.openHandles.empty());
    EXPECT_EQ(output.bytes(), "x" + overflowReport);
  }
}

// At the terminal, with standard input and output both on it.
class RunEndAtTheTerminalTest : public ::testing::Test {
 protected:
  // The host points into this fixture's screen and keys. A test that needs another setup changes
  // the host before building its RunState.
  RunEndAtTheTerminalTest() {
    host.console.route = console::ConsoleRoute::screen;
    host.console.inputIsConsole = true;
    host.console.outputIsConsole = true;
    host.console.screen = &screen;
    host.console.keyboard = &keys;
  }
  // Cells never written hold 0, so an untouched row compares equal to 40 NUL characters, not to
  // blanks.
  std::string row(int number) const { return screen.row(number).substr(0, 40); }

  FakeScreen screen{24};
  FakeKeys keys;
  RunHost host;
};

TEST_F(RunEndAtTheTerminalTest, AFailureShowsItsReportThenTheKeyPromptAndAwaitsAKey) {
  // The pause limits what the discard drops: "ab" goes, the wait times out once, "k" answers the
  // prompt and "z" stays. Without the pause, "k" and "z" would count as type-ahead and be dropped
  // too.
  keys.typedAhead("ab").then(FakeKeys::pause).bytes("k").bytes("z");
  RunState state(host);
  EXPECT_EQ(runToItsEnd(state, overflows), exitFailure);
  EXPECT_EQ(row(1), "x" + std::string(39, '\0'));
  EXPECT_EQ(row(2).substr(0, 8),
            "\x9A"
            "berlauf");
  // The report's closing line end leads to row 3, and the line end that opens the prompt leaves
  // that row empty and puts the text on row 4.
  EXPECT_EQ(row(3), std::string(40, '\0'));
  EXPECT_EQ(row(4).substr(0, 38),
            "Beliebige Taste zum Fortsetzen dr\x81"
            "cken");
  EXPECT_EQ(screen.cursor(), (console::ScreenPosition{5, 1}));
  EXPECT_EQ(keys.unread(), "z");  // the type-ahead discarded, one key taken
}

// A terminal without cursor control has no screen: the stream route shows the
// report, and the key prompt awaits its key there as at any terminal.
TEST_F(RunEndAtTheTerminalTest, WithoutCursorControlTheStreamShowsTheKeyPrompt) {
  console::StringSink output;
  host.console.route = console::ConsoleRoute::stream;
  host.console.screen = nullptr;
  host.console.stream = &output;
  keys.typedAhead("ab").then(FakeKeys::pause).bytes("k").bytes("z");
  RunState state(host);
  EXPECT_EQ(runToItsEnd(state, overflows), exitFailure);
  // Only the tail is compared, because the "x" and the failure report come before the prompt.
  EXPECT_TRUE(
      output.bytes().ends_with("\r\nBeliebige Taste zum Fortsetzen dr\x81"
                               "cken\r\n"))
      << output.bytes();
  EXPECT_EQ(keys.unread(), "z");
}

TEST_F(RunEndAtTheTerminalTest, ANormalEndShowsNoKeyPrompt) {
  keys.bytes("k");
  RunState state(host);
  EXPECT_EQ(runToItsEnd(state, endsNormally), exitNormal);
  EXPECT_EQ(row(2), std::string(40, '\0'));
  // The key is still there, so the end neither discarded type-ahead nor waited for a key.
  EXPECT_EQ(keys.unread(), "k");
}

TEST_F(RunEndAtTheTerminalTest, WithStandardInputRedirectedTheBreakShowsNoKeyPrompt) {
  // Output stays on the screen; redirected input alone must be enough to suppress the prompt.
  host.console.inputIsConsole = false;
  keys.bytes("k");
  RunState state(host);
  EXPECT_EQ(runToItsEnd(state, isBrokenOff), exitBreak);
  // The break's text follows the "x" on the same row, with no line end between them: 1 + 14
  // characters make the 15 compared.
  EXPECT_EQ(row(1).substr(0, 15), "x*Unterbrochen*");
  EXPECT_EQ(row(2), std::string(40, '\0'));
  EXPECT_EQ(keys.unread(), "k");
}

}  // namespace
}  // namespace kalmirox::run
