#include "run/run_tool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

#include "console/console.h"
#include "run/failure_report.h"
#include "run/host_session.h"
#include "run/run_state.h"
#include "run/usage.h"
#include "text/text.h"

namespace kalmirox::run {
namespace {

// The arguments, this host's UTF-8, as the tool's code page 437 (text/cp437.h): a
// character the code page lacks becomes a byte that no name may hold, so that a
// table named with it is failure 64.
std::string joinArguments(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += text::cp437FromUtf8(argv[i]);
  }
  return line;
}

// A non-empty NO87 value is echoed once, before any other output of the run. The
// stream collects it with the rest, held back while standard output may still be
// the table (console::releaseHeldOutput), so none of it can go into the table when
// standard output names it (files::openFile points it away then). A value too long
// to be held in the storage left raises std::bad_alloc.
void echoNo87() {
  const char* value = std::getenv("NO87");
  if (value == nullptr) return;
  std::string_view text(value);
  text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
  if (text.empty()) return;
  for (std::string_view piece : {text, std::string_view("\r\n")}) console::writeStartUpText(piece);
}

// Makes the run's state and connects it to the host. False when the storage for
// them ran out.
bool startRun(int argc, char** argv, std::optional<RunState>& state, console::HostConsole& host) {
  try {
    const std::string commandLine = joinArguments(argc, argv);
    state.emplace(RunHost{.commandLine = commandLine, .console = host.connect()});
    echoNo87();
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// The reason standard output lost bytes, if it did: the first write that failed,
// else its being pointed away from a table or memo file it named.
std::string_view outputLoss(const console::HostConsole& host,
                            const std::optional<RunState>& state) {
  if (int error = host.standardOutputLoss(); error != 0) return std::strerror(error);
  if (state.has_value() && state->files.divertedOutput()) return "is the table or memo file";
  return {};
}

// A loss of standard output is said in one line on standard error, and its status
// replaces the run's own: a script must not take a lost listing for a whole one.
int withOutputLoss(int status, const console::HostConsole& host,
                   const std::optional<RunState>& state) {
  const std::string_view reason = outputLoss(host, state);
  if (reason.empty()) return status;
  ReportText line;
  for (std::string_view piece :
       {std::string_view("kalmirox: standard output: "), reason, std::string_view("\n")}) {
    line.append(piece);
  }
  console::writeAll(STDERR_FILENO, line.view());
  return exitOutputLost;
}

}  // namespace

int runTool(int argc, char** argv, Listing listing) {
  // Asked about the tool, it answers before anything of a table run starts: it
  // opens no file, so the standard streams are taken as they are.
  if (Information asked = informationAsked(argc, argv); asked != Information::none) {
    return writeInformation(asked);
  }
  const ClosedStreams closed = claimStandardStreams();  // before any file is opened
  console::HostConsole host(closed.output);
  StorageReserve reserve;
  KeyboardWatcher watcher;
  std::optional<RunState> state;
  int status = exitEnvironmentFailure;
  if (reserve.taken() && startRun(argc, argv, state, host)) {
    if (host.keysAsSignals()) watcher.watchPauseAndEchoKeys();
    status = runToItsEnd(*state, listing);
    // A termination that came while the run was writing ends it now, by its signal.
    if (int signal = state->control.terminationSignal; signal != 0) endByTermination(signal);
    // The terminal is given back while the watcher still catches a termination.
    host.release();
    for (const std::string& note : state->endNotes.lines) console::writeAll(STDERR_FILENO, note);
  } else {
    state.reset();  // what its console holds goes out ahead of the report
    host.standardOutput().write(failureReport(failure::RunFailure::environment(
                                                  failure::EnvironmentFailure::noRoomForArguments))
                                    .view());
  }
  return withOutputLoss(status, host, state);
}

}  // namespace kalmirox::run
