// The table of open files: at most one ByteFile per file number.
//
// Invariants:
// 1. The entry of number n (1 to 255) holds the file open under n, or nothing.
// 2. Every entry has taken openFileEntryRoom (below) from the text store; closing
//    the file gives it back.
// 3. Every handle is closed exactly once: an entered one by closeAll, which the
//    table's destructor calls too, so the end of a run, however it comes, closes
//    every file; one that add refuses to enter, by add itself.
//
// The table is part of the run's state (run::RunState owns it); files::theFiles()
// reaches the run's table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "files/file_system.h"
#include "files/read_window.h"
#include "text/text.h"

namespace kalmirox::files {

// The longest resolved name, "C:\" and the name's own components counted (the
// host's current directory is not: a relative name counts as if it began at the root).
constexpr std::size_t maxResolvedNameLength = 129;
// Room an open file's entry takes from the text store: that of a text as long as
// the longest resolved name. A fixed figure, so the store's limits depend neither
// on the name nor on the host's current directory.
constexpr int openFileEntryRoom = text::roomFor(static_cast<int>(maxResolvedNameLength));

// A 16-bit signed file number; the valid ones are 1 to 255.
using FileNumber = std::int16_t;
constexpr FileNumber maxFileNumber = 255;

// One open file. Its offset is 0-based; the operations of files.h take 1-based
// positions (position p is offset p - 1).
class ByteFile {
 public:
  // With `windowed`, a regular file is read through a window (files/read_window.h);
  // else, and always for a device or a FIFO, each read is one exact request.
  ByteFile(OpenOutcome opened, Access access, std::string hostPath, bool windowed)
      : handle_(opened.handle),
        kind_(opened.kind),
        access_(access),
        hostPath_(std::move(hostPath)),
        size_(opened.size),
        window_(windowed && opened.kind == FileKind::disk ? opened.size : std::nullopt) {}
  ByteFile(const ByteFile&) = delete;
  ByteFile& operator=(const ByteFile&) = delete;

  FileHandle handle() const { return handle_; }
  FileKind kind() const { return kind_; }
  // The access the opening got: read and write, or what its retries fell back to.
  Access access() const { return access_; }
  // The name as handed to the host: the resolved name, looked up on the host.
  const std::string& hostPath() const { return hostPath_; }
  // A regular file's size at the opening; nullopt for a device or a FIFO.
  std::optional<std::int64_t> size() const { return size_; }
  // The current offset: 0 right after opening, never negative.
  std::int32_t offset() const { return offset_; }
  void setOffset(std::int32_t offset) { offset_ = offset; }
  ReadWindow& window() { return window_; }

 private:
  FileHandle handle_;
  FileKind kind_;
  Access access_;
  std::string hostPath_;
  std::optional<std::int64_t> size_;
  std::int32_t offset_ = 0;
  ReadWindow window_;
};

class OpenFileTable {
 public:
  OpenFileTable() = default;
  // Closes what is still open. A refusal is not reported: the run is over.
  ~OpenFileTable();
  OpenFileTable(const OpenFileTable&) = delete;
  OpenFileTable& operator=(const OpenFileTable&) = delete;

  // The host's file calls (tests hand in a double). REQUIRES: no file is open.
  FileSystem& host() const { return *host_; }
  void useFileSystem(FileSystem& host) { host_ = &host; }

  // The file open under `number`; nullptr when the number is free or out of range.
  ByteFile* find(FileNumber number);
  // Enters a file that the host has opened, at offset 0. Failure 7 when the text
  // store has no room for the entry; the handle is then closed.
  // REQUIRES: number is from 1 to 255 and free.
  void add(FileNumber number, OpenOutcome opened, Access access, std::string hostPath);
  // Closes and removes every entry, also after a refusal; returns the errno of the
  // first refusal, 0 when there was none.
  int closeAll();

  // Whether regular files opened from now on are read through a window (the
  // default) or, as devices always are, one exact request per read: the reference
  // that the window is held to.
  void useWindows(bool windowed) { windowed_ = windowed; }

  // Whether standard output named a file opened here and was pointed away from it
  // (files.h, openFile): from then on its bytes were lost. Stays so for the run.
  bool divertedOutput() const { return outputDiverted_; }
  void noteOutputDiverted() { outputDiverted_ = true; }

 private:
  FileSystem* host_ = &hostFileSystem();
  bool outputDiverted_ = false;
  bool windowed_ = true;
  // In the order of their numbers, each made when its file is entered: the run opens
  // two at most, so a search is a look at one or two, and a table of all 255 numbers
  // cost every start a 28 KiB clearing. An entry stays where it is until removed.
  struct Entry {
    FileNumber number;
    std::unique_ptr<ByteFile> file;
  };
  std::vector<Entry> entries_;
};

namespace detail {
extern OpenFileTable* activeFiles;  // the run's, installed by RunState
}
inline OpenFileTable& theFiles() { return *detail::activeFiles; }

}  // namespace kalmirox::files
