// kalmirox: lists a dBASE III table, its structure and every live record.
#include "run/run_tool.h"

int main(int argc, char** argv) { return kalmirox::run::runTool(argc, argv); }
