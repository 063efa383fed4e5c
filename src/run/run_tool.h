// The whole run of the tool: start-up, the listing, and the end of the run.
#pragma once

#include <string_view>

namespace kalmirox::run {

// The tool's own logic, handed to the run by the entry: it lists the table the
// command line names and returns at a normal end; every failure it raises.
using Listing = void (*)(std::string_view commandLine);

// Exit statuses of a run.
constexpr int exitNormal = 0;
constexpr int exitFailure = 1;
constexpr int exitBreak = 130;
// Standard output lost bytes (a full disk, an I/O error, a closed standard output):
// whatever the run's own end, since its output is not whole.
constexpr int exitOutputLost = 74;
constexpr int exitEnvironmentFailure = 255;

// Runs the listing on the tool's command line; returns the exit status.
int runTool(int argc, char** argv, Listing listing);

}  // namespace kalmirox::run
