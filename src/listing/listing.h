// The table listing: the tool's own logic, from the name of a table to the last
// record printed.
//
// It has two roads. The tool's (runListing) takes the fast paths where each is
// shown to change nothing; the reference road (runReferenceListing) takes none of
// them and does every step as the listing's description does. Both must write the
// same bytes and end alike; the tests and the fuzz target hold them to that
// (tests/support/listing_harness.h). Where each part of the argument stands:
//   listing/direct_listing.h   records and runs of fields straight into the stream:
//                              the texts left out, the output, the check points, the plan
//   listing/field_printers.h   each field type's bytes on both roads, its steps' room
//   listing/memo_printer.h     a memo text's direct road and its room bound
//   listing/line_break_rule.h  the one line-break rule of both memo roads
//   text/numbers.h             the number shortcut (its proof: text/field_number_text.cpp)
//                              and the block-number shortcut, readInteger32
//   files/read_window.h        the files' read windows against one exact read each
//   console/console.h          the stream's line start, where an item with its line
//                              end is its stream form and 13 10
//   text/text_store.h          the room every text takes
#pragma once

#include <string_view>

namespace kalmirox::listing {

// The whole listing of the table the command line names (the arguments as the host
// handed them over, joined by single blanks), on the tool's road. Returns at a
// normal end (an empty typed name, a file that is no dBASE III table, the last
// record listed); every failure is raised.
void runListing(std::string_view commandLine);
// The same listing on the reference road: every record and memo text taken step
// by step, never straight from the files' bytes into the stream, and every number
// and block number read the general way, never by a shortcut. (The files' read
// windows are the open-file table's own switch, files::OpenFileTable::useWindows.)
void runReferenceListing(std::string_view commandLine);

}  // namespace kalmirox::listing
