// The end of every run, whoever runs the listing: the tool on its host (runTool)
// and the fuzz target on doubles in memory share this one sequence.
#pragma once

#include <string_view>

namespace kalmirox::run {

class RunState;  // run/run_state.h

// The tool's own logic, handed to the run by the entry: it lists the table the
// command line names and returns at a normal end; every failure it raises.
using Listing = void (*)(std::string_view commandLine);

// Exit statuses of a run.
constexpr int exitNormal = 0;
constexpr int exitFailure = 1;
// A normal end that did not list what was asked for (failure::noteNotListed): a file
// that is no dBASE III table, a table file shorter than its header says. A script
// must not take it for a listing; the value is the data error of sysexits.h.
constexpr int exitNotListed = 65;
constexpr int exitBreak = 130;
// Standard output lost bytes (a full disk, an I/O error, a closed standard output):
// whatever the run's own end, since its output is not whole.
constexpr int exitOutputLost = 74;
constexpr int exitEnvironmentFailure = 255;

// Runs `listing` on the run's state and ends the run, in this order:
// 1. Every failure and the break are caught here, at the top of the run, and
//    reported where the output stands (a storage shortage as failure 7 at the
//    current step): the failure report, or "*Unterbrochen*" behind the last output.
// 2. Every open file is closed; a close refused now has nowhere left to be reported.
// 3. After a failure or a break, when standard input and output are both the
//    terminal: a line end, the key prompt, one key awaited, a line end.
// 4. Everything written is made visible.
// Returns the exit status: exitNormal (exitNotListed when the listing noted that it
// did not list what was asked for), exitFailure or exitBreak. The notes for standard
// error (failure::noteForStandardError) are left in the run's state for its host.
int runToItsEnd(RunState& state, Listing listing);

}  // namespace kalmirox::run
