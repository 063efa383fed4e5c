#include "files/open_file_table.h"

#include "failure/failure.h"
#include "text/text.h"

namespace kalmirox::files {

OpenFileTable::~OpenFileTable() { closeAll(); }

ByteFile* OpenFileTable::find(FileNumber number) {
  if (number < 1 || number > maxFileNumber) return nullptr;
  std::optional<ByteFile>& entry = entries_[static_cast<std::size_t>(number)];
  return entry ? &*entry : nullptr;
}

void OpenFileTable::add(FileNumber number, OpenOutcome opened, Access access,
                        std::string hostPath) {
  if (!text::theStore().tryTake(openFileEntryRoom)) {
    host_->close(opened.handle);
    run::raiseFailure(run::FailureCode::outOfMemory);
  }
  entries_[static_cast<std::size_t>(number)].emplace(opened, access, std::move(hostPath),
                                                     windowed_);
}

int OpenFileTable::closeAll() {
  int firstRefusal = 0;
  for (std::optional<ByteFile>& entry : entries_) {
    if (!entry) continue;
    int refusal = host_->close(entry->handle());
    if (firstRefusal == 0) firstRefusal = refusal;
    entry.reset();
    text::theStore().give(openFileEntryRoom);
  }
  return firstRefusal;
}

}  // namespace kalmirox::files
