// The two command lines that ask about the tool instead of naming a table:
// "kalmirox --help" and "kalmirox --version". Only a command line of exactly one
// such argument asks; every other one (-h, -V and "--help x" included) names a table.
#pragma once

#include <cstdint>

namespace kalmirox::run {

enum class Information : std::uint8_t { none, usage, version };

// What the command line asks for.
Information informationAsked(int argc, char** argv);

// Writes the text asked for to standard output, ASCII with Unix line ends: the
// usage ("Usage: kalmirox [TABLE]", what the tool does, its keys and exit
// statuses) or the version ("kalmirox X.Y.Z", the project's). Returns the exit
// status: 0, or exitOutputLost after saying on standard error why the text was
// lost (a closed pipe is no loss: it stays silent). Opens and creates nothing.
int writeInformation(Information asked);

}  // namespace kalmirox::run
