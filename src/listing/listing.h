// The table listing: the tool's own logic, from the name of a table to the last
// record printed.
#pragma once

namespace kalmirox::listing {

// The whole listing. Returns at a normal end (an empty typed name, a file that is
// no dBASE III table, the last record listed); every failure is raised.
void runListing();

}  // namespace kalmirox::listing
