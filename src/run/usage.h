// The two command lines that ask about the tool instead of naming a table:
// "kalmirox --help" and "kalmirox --version". Only a command line of exactly one
// such argument asks; every other one (-h, -V and "--help x" included) names a table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kalmirox::run {

enum class Information : std::uint8_t { none, usage, version };

// What the command line asks for.
Information informationAsked(int argc, char** argv);

// "Usage: kalmirox [TABLE]", what the tool does, its keys and exit statuses, in ASCII
// with Unix line ends.
std::string_view usageText();
// "kalmirox X.Y.Z" and a line end: the project's version.
std::string versionText();

// Writes the text asked for to standard output; returns the exit status: 0, or
// exitOutputLost after saying on standard error why the text was lost (a closed
// pipe is no loss: it stays silent). Opens and creates nothing.
int writeInformation(Information asked);

}  // namespace kalmirox::run
