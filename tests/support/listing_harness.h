// The one harness over both roads of the listing: a table's files listed in
// memory, the whole run as the tool runs it (the name looked up, the files opened
// and read, every byte through the console, the run's end with its failure
// report), on either road:
//   tool       the files read through their windows, records, runs of fields and
//              memo texts the direct road where it applies, the number and block
//              number shortcuts elsewhere: what the built tool does;
//   reference  one exact read per request, every record and memo text step by
//              step, every number and block number read the general way.
// The two must write the same bytes and end with the same status. The listing
// tests, the end-to-end table cases (both_roads.h) and the fuzz target hold them
// to it; it needs nothing but the tool's library, so the fuzz target builds it
// without the tests.
//
// The index of the argument that the roads agree is in listing/listing.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/byte_sink.h"

namespace kalmirox::support {

enum class Road : std::uint8_t { tool, reference };
inline constexpr Road bothRoads[] = {Road::tool, Road::reference};
const char* nameOf(Road road);

// A table listed in memory.
struct ListingInput {
  // The command line; the files are the name upper-cased with .DBF and .DBT, in
  // the current directory /WORK.
  std::string_view name = "t";
  std::string_view table;                // the table file's bytes
  std::optional<std::string_view> memo;  // the memo file's; none: there is none
  int takenRoom = 0;   // of the text store, held from the start as other texts would
  int screenRows = 0;  // 0: standard output redirected; else a terminal of this many rows
};

// The whole listing of `input` on `road`: every byte for standard output goes to
// `standardOutput`, every byte for the terminal (the screen route) to `terminal`.
// Returns the run's exit status.
int listInMemory(const ListingInput& input, Road road, console::ByteSink& standardOutput,
                 console::ByteSink& terminal);

// The same, collected: what standard output and the terminal got, in order.
struct Listed {
  std::string out;
  int status = 0;
};
Listed listInMemory(const ListingInput& input, Road road);

// Where two listings first differ, for a test's message; empty when they do not.
std::string differenceOf(const Listed& tool, const Listed& reference);

}  // namespace kalmirox::support
