// A table whose records come through a FIFO, for the tests of what the tool does
// while it waits for the next one: the header and the first records have come, the
// writer is there and silent, and the rest comes when the test sends it.
//
//   TempDir dir;
//   WaitingTable table(dir, 4);      // CUST.DBF in dir: the header and 4 records
//   RunningProcess run = Invocation::tool().arg("cust").workingDirectory(dir.path()).start();
//   table.awaitTaken();              // the tool has read all there is
//   ...
//   table.sendRest();                // the other records; the writer closes
#pragma once

#include <string>

#include "support/fifo.h"
#include "support/table_builder.h"
#include "support/temp_dir.h"

namespace kalmirox::support {

// A plain table of `records` records: the number, then two text lines each.
TableRecipe plainTable(int records);

// The listing of the first `records` records of a plainTable's listing: the lines
// of the structure report and three lines per record, as the whole listing has them.
std::string firstRecordsOf(const std::string& listing, int records);

class WaitingTable {
 public:
  // Makes CUST.DBF in `dir` a FIFO holding the header and the first `listed`
  // records of plainTable(records), read as a stream (no terminator byte).
  WaitingTable(const TempDir& dir, int listed, int records = 10);

  // The whole table's listing, as the tool gives it from a regular file.
  const std::string& wholeListing() const { return whole_; }
  // Waits until the tool has taken every byte sent so far.
  void awaitTaken() const;
  // The records the tool has taken whole from the FIFO so far.
  int recordsTaken() const;
  // Sends the next record only.
  void sendNext();
  // Sends every record not sent yet and closes the writer: the tool's reads end.
  void sendRest();

 private:
  Fifo fifo_;
  std::string bytes_;  // the whole table, as a stream
  std::size_t headerLength_ = 0;
  std::size_t sent_ = 0;
  std::string whole_;
};

}  // namespace kalmirox::support
