// The table listing: the tool's own logic, from the name of a table to the last
// record printed.
#pragma once

#include <string_view>

namespace kalmirox::listing {

// The whole listing of the table the command line names (the arguments as the host
// handed them over, joined by single blanks). Returns at a normal end (an empty
// typed name, a file that is no dBASE III table, the last record listed); every
// failure is raised.
void runListing(std::string_view commandLine);
// The same listing on the reference road: every record and memo text taken step
// by step, never straight from the files' bytes into the stream
// (listing/direct_listing.h), and every number and block number read the general
// way, never by a shortcut: the reference that the tests and the fuzz target hold
// the tool's listing to.
void runReferenceListing(std::string_view commandLine);

}  // namespace kalmirox::listing
