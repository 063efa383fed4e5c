// kalmirox: lists a dBASE III table, its structure and every live record.
#include "listing/listing.h"
#include "run/run_tool.h"

int main(int argc, char** argv) {
  return kalmirox::run::runTool(argc, argv, kalmirox::listing::runListing);
}
