#include "files/open_file_table.h"

#include <new>

#include "failure/failure.h"
#include "text/text.h"

namespace kalmirox::files {

OpenFileTable::~OpenFileTable() { closeAll(); }

// Measured on bench/'s plain table: 14 instructions fewer a record.
ByteFile* OpenFileTable::find(FileNumber number) {
  // Measured on bench/'s MEMO, whose records read the table and the memo file in
  // turn: with one entry remembered, the map's search took 2% of the instructions.
  for (const Found& found : lastFound_) {
    if (found.entry != nullptr && found.number == number) return found.entry;
  }
  auto entry = entries_.find(number);
  if (entry == entries_.end()) return nullptr;
  lastFound_[1] = lastFound_[0];
  lastFound_[0] = {number, &entry->second};
  return &entry->second;
}

void OpenFileTable::add(FileNumber number, OpenOutcome opened, Access access,
                        std::string hostPath) {
  if (!text::theStore().tryTake(openFileEntryRoom)) {
    host_->close(opened.handle);
    run::raiseFailure(run::FailureCode::outOfMemory);
  }
  try {
    entries_.try_emplace(number, opened, access, std::move(hostPath), windowed_);
  } catch (const std::bad_alloc&) {  // no storage for the entry: failure 7 at the top of the run
    host_->close(opened.handle);
    text::theStore().give(openFileEntryRoom);
    throw;
  }
}

int OpenFileTable::closeAll() {
  int firstRefusal = 0;
  lastFound_ = {};
  while (!entries_.empty()) {  // in the order of the numbers
    auto entry = entries_.begin();
    int refusal = host_->close(entry->second.handle());
    if (firstRefusal == 0) firstRefusal = refusal;
    entries_.erase(entry);
    text::theStore().give(openFileEntryRoom);
  }
  return firstRefusal;
}

}  // namespace kalmirox::files
