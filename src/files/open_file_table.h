// The table of open files: at most one ByteFile per file number.
#pragma once

namespace kalmirox::files {

class OpenFileTable {
 public:
  OpenFileTable() = default;
  OpenFileTable(const OpenFileTable&) = delete;
  OpenFileTable& operator=(const OpenFileTable&) = delete;
};

namespace detail {
extern OpenFileTable* activeFiles;  // the run's, installed by RunState
}
inline OpenFileTable& theFiles() { return *detail::activeFiles; }

}  // namespace kalmirox::files
