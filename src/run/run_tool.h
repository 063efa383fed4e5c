// The whole run of the tool: start-up, the listing, and the end of the run.
#pragma once

namespace kalmirox::run {

// Exit statuses of a run.
constexpr int exitNormal = 0;
constexpr int exitFailure = 1;
constexpr int exitBreak = 130;
// Standard output lost bytes (a full disk, an I/O error, a closed standard output):
// whatever the run's own end, since its output is not whole.
constexpr int exitOutputLost = 74;
constexpr int exitEnvironmentFailure = 255;

// Runs the tool on its command line; returns the exit status.
int runTool(int argc, char** argv);

}  // namespace kalmirox::run
