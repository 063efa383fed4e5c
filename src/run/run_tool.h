// The whole run of the tool: start-up, the listing, and the end of the run.
#pragma once

#include "run/run_end.h"

namespace kalmirox::run {

// Runs the listing on the tool's command line and this host, from the start-up to
// the last byte written; returns the exit status.
int runTool(int argc, char** argv, Listing listing);

}  // namespace kalmirox::run
