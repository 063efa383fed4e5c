#include "files/open_file_table.h"

#include <algorithm>
#include <memory>
#include <new>

#include "failure/failure.h"
#include "text/text.h"

namespace kalmirox::files {

// The run's open files; the run's state (run/run_state.h) installs them while it
// exists.
OpenFileTable* detail::activeFiles = nullptr;

OpenFileTable::~OpenFileTable() { closeAll(); }

ByteFile* OpenFileTable::find(FileNumber number) {
  for (const Entry& entry : entries_) {
    if (entry.number == number) return entry.file.get();
  }
  return nullptr;
}

void OpenFileTable::add(FileNumber number, OpenOutcome opened, Access access,
                        std::string hostPath) {
  if (!text::theStore().tryTake(openFileEntryRoom)) {
    host_->close(opened.handle);
    failure::raiseFailure(failure::FailureCode::outOfMemory);
  }
  try {
    auto file = std::make_unique<ByteFile>(opened, access, std::move(hostPath), windowed_);
    auto place = std::find_if(entries_.begin(), entries_.end(),
                              [number](const Entry& entry) { return entry.number > number; });
    entries_.insert(place, Entry{number, std::move(file)});
  } catch (const std::bad_alloc&) {  // no storage for the entry: failure 7 at the top of the run
    host_->close(opened.handle);
    text::theStore().give(openFileEntryRoom);
    throw;
  }
}

int OpenFileTable::closeAll() {
  int firstRefusal = 0;
  while (!entries_.empty()) {  // in the order of the numbers
    int refusal = host_->close(entries_.front().file->handle());
    // Later refusals are dropped: closes giving 0, 5 and 9 return 5.
    if (firstRefusal == 0) firstRefusal = refusal;
    entries_.erase(entries_.begin());
    text::theStore().give(openFileEntryRoom);
  }
  return firstRefusal;
}

}  // namespace kalmirox::files
