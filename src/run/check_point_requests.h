// What a check point does with the requests it finds (the break, pause and printer
// echo keys', and a termination's): the run's RequestServer, which the run's state
// installs (failure/failure.h).
#pragma once

namespace kalmirox::run {

// Acts on the requests a check point found: a termination that came while the run
// wrote its stream ends the run by its signal; after a stop the terminal is taken
// again (console::resumeTerminal); the printer echo is switched; a break discards
// the keys typed ahead and ends the run (RunBreak); a pause holds the run until a
// key. A termination comes before everything else; a break asked for together
// with a pause ends the run without holding it first.
void serveCheckPointRequests(unsigned requests);

}  // namespace kalmirox::run
