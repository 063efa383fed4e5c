/*
 * Feeds a table to a reader through a FIFO, a stretch at a time. The constructor builds the whole
 * table as bytes, takes the reference listing from a regular file and writes the first stretch.
 * From then on sent_ marks how far into bytes_ the writer has got, and later sends and counts
 * start from it.
 */
#include "support/waiting_table.h"

#include <chrono>
#include <thread>

#include "support/tool_runner.h"

namespace kalmirox::support {
namespace {

// One leading byte, then the widths of plainTable's fields; the two must change together, since
// the FIFO offsets rest on this sum.
constexpr std::size_t recordLength = 1 + 6 + 30 + 200;

}  // namespace

TableRecipe plainTable(int records) {
  TableRecipe t;
  t.field("NO", 'N', 6).field("NAME", 'C', 30).field("TEXT", 'C', 200);
  for (int i = 0; i < records; ++i) {
    t.record({std::to_string(i), "record " + std::to_string(i),
              std::string(150 + i % 50, static_cast<char>('a' + i % 26))});
  }
  return t;
}

std::string firstRecordsOf(const std::string& listing, int records) {
  constexpr int structureLines = 4 + 3;
  std::size_t end = 0;
  for (int line = 0; line < structureLines + 3 * records; ++line) {
    end = listing.find("\r\n", end) + 2;
  }
  return listing.substr(0, end);
}

WaitingTable::WaitingTable(const TempDir& dir, int listed, int records)
    : fifo_(dir.file("CUST.DBF")) {
  TempDir files;
  TableRecipe t = plainTable(records);
  t.terminator(std::nullopt);  // read as a stream, the records follow the descriptors
  t.writeTo(files.path(), "CUST");
  bytes_ = files.read("CUST.DBF");
  whole_ = Invocation::tool().arg("cust").workingDirectory(files.path()).run().out;
  // One byte follows the last record, so 10 records leave the size less 2371.
  headerLength_ = bytes_.size() - static_cast<std::size_t>(records) * recordLength - 1;
  sent_ = headerLength_ + static_cast<std::size_t>(listed) * recordLength;
  fifo_.write(std::string_view(bytes_).substr(0, sent_));
}

void WaitingTable::awaitTaken() const {
  while (fifo_.unread() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

int WaitingTable::recordsTaken() const {
  const std::size_t taken = sent_ - fifo_.unread();
  // Division drops a record taken in part: 848 bytes past the header count as 3.
  return taken < headerLength_ ? 0 : static_cast<int>((taken - headerLength_) / recordLength);
}

void WaitingTable::sendNext() {
  fifo_.write(std::string_view(bytes_).substr(sent_, recordLength));
  sent_ += recordLength;
}

void WaitingTable::sendRest() {
  fifo_.write(std::string_view(bytes_).substr(sent_));
  sent_ = bytes_.size();
  fifo_.closeWriter();
}

}  // namespace kalmirox::support
