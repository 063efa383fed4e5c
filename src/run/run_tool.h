// The whole run of the tool: start-up, the listing, and the end of the run.
#pragma once

namespace kalmirox::run {

// Exit statuses of a run.
constexpr int exitNormal = 0;
constexpr int exitFailure = 1;
constexpr int exitBreak = 130;
constexpr int exitOutputLost = 74;  // EX_IOERR: what standard output was given did not all arrive
constexpr int exitEnvironmentFailure = 255;

// Runs the tool on its command line; returns the exit status.
int runTool(int argc, char** argv);

}  // namespace kalmirox::run
