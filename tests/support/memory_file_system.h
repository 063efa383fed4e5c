// The one file system in memory, for every test of code that opens and reads the
// table and memo files and for the fuzz target: files and directories by host
// path, never written; refusals it can be told to give, and a record of every open
// and read request. Creating a missing file adds it empty.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "files/file_system.h"

namespace kalmirox::support {

struct MemoryFile {
  std::string bytes;
  files::FileKind kind = files::FileKind::disk;
  bool endless = false;  // every read is served in full with "x" bytes, at any offset
  // A disk file's size is reported at its opening (a regular file's), unless it is
  // endless or this is off (a disk that is no regular file, a block device).
  bool reportsSize = true;
  // A read request that reaches into these bytes [first, last) is refused with EIO,
  // as one that meets a bad block is.
  std::optional<std::pair<std::size_t, std::size_t>> unreadable = std::nullopt;
};

struct ReadRequest {
  std::optional<std::int64_t> offset;
  std::size_t size;
  friend bool operator==(const ReadRequest&, const ReadRequest&) = default;
};

class MemoryFileSystem final : public files::FileSystem {
 public:
  // The root and the current directory, with no files.
  explicit MemoryFileSystem(const std::string& currentDirectory = "/WORK")
      : cwd(currentDirectory), directories{"/", currentDirectory} {}

  std::optional<std::string> cwd;
  std::set<std::string> directories;
  std::map<std::string, MemoryFile> files;

  std::map<std::string, int> listingRefusals;  // the refusal a listing of that directory gets
  std::map<files::Access, int> openRefusals;   // the refusal an open with that access gets
  int createRefusal = 0;
  bool createLeavesNothing = false;     // creation succeeds, but the file is not there
  std::deque<int> readRefusals;         // one per read request, 0 serves it; then served
  std::size_t largestPiece = SIZE_MAX;  // a read serves at most this many bytes
  int closeRefusal = 0;
  bool streamReadsWait = false;  // a read of a character device would wait (readWouldWait)
  std::map<int, std::string> streamFiles;     // the file a standard stream names, by its descriptor
  std::function<void()> onOpen;               // called at every open request
  std::function<void()> onPointAtNullDevice;  // called as a stream is pointed away

  std::vector<std::string> listedDirectories;  // every listing asked for, in order
  std::vector<files::Access> openAttempts;
  std::vector<ReadRequest> reads;
  std::vector<files::FileHandle> openHandles;
  std::vector<int> nulledStreams;  // pointed at the null device, in order

  std::optional<std::string> currentDirectory() override { return cwd; }

  files::ListOutcome listDirectory(const std::string& path) override {
    listedDirectories.push_back(path);
    if (auto refused = listingRefusals.find(path); refused != listingRefusals.end()) {
      return {.error = refused->second};
    }
    if (directories.count(path) == 0) return {.error = files.count(path) != 0 ? ENOTDIR : ENOENT};
    files::ListOutcome listing;
    std::vector<std::string>& names = listing.names;
    std::string prefix = path == "/" ? "/" : path + "/";
    auto addChild = [&](const std::string& child) {
      if (child.size() > prefix.size() && child.compare(0, prefix.size(), prefix) == 0 &&
          child.find('/', prefix.size()) == std::string::npos) {
        names.push_back(child.substr(prefix.size()));
      }
    };
    for (const std::string& directory : directories) addChild(directory);
    for (const auto& [file, contents] : files) addChild(file);
    return listing;
  }

  bool hasEntry(const std::string& path) override {
    return directories.count(path) != 0 || files.count(path) != 0;
  }

  files::OpenOutcome open(const std::string& path, files::Access access) override {
    openAttempts.push_back(access);
    if (onOpen) onOpen();
    if (int refusal = openRefusals[access]; refusal != 0) return {.error = refusal};
    if (directories.count(path) != 0) return {.error = EISDIR};
    auto file = files.find(path);
    if (file == files.end()) return {.error = ENOENT};
    handlePaths_.push_back(path);
    files::FileHandle handle = static_cast<files::FileHandle>(handlePaths_.size() + 99);
    openHandles.push_back(handle);
    const MemoryFile& opened = file->second;
    std::optional<std::int64_t> size;
    if (opened.kind == files::FileKind::disk && !opened.endless && opened.reportsSize) {
      size = static_cast<std::int64_t>(opened.bytes.size());
    }
    return {.handle = handle, .kind = opened.kind, .size = size};
  }

  int createEmpty(const std::string& path) override {
    if (createRefusal != 0) return createRefusal;
    if (files.count(path) != 0 || directories.count(path) != 0) return EEXIST;
    if (!createLeavesNothing) files.try_emplace(path);
    return 0;
  }

  files::ReadOutcome read(files::FileHandle handle, std::span<std::uint8_t> area,
                          std::optional<std::int64_t> offset) override {
    reads.push_back({offset, area.size()});
    if (!readRefusals.empty()) {
      int refusal = readRefusals.front();
      readRefusals.pop_front();
      if (refusal != 0) return {.error = refusal};
    }
    const MemoryFile& file = files.at(handlePaths_.at(static_cast<std::size_t>(handle - 100)));
    std::size_t wanted = std::min(area.size(), largestPiece);
    if (file.endless) {
      std::fill_n(area.begin(), wanted, std::uint8_t{'x'});
      return {.count = wanted};
    }
    std::int64_t from = offset.value_or(streamOffset_);
    std::size_t start = std::min(static_cast<std::size_t>(from), file.bytes.size());
    std::size_t count = std::min(wanted, file.bytes.size() - start);
    if (file.unreadable && static_cast<std::size_t>(from) < file.unreadable->second &&
        static_cast<std::size_t>(from) + area.size() > file.unreadable->first) {
      return {.error = EIO};
    }
    std::copy_n(file.bytes.begin() + static_cast<std::ptrdiff_t>(start), count, area.begin());
    if (!offset) streamOffset_ += static_cast<std::int64_t>(count);
    return {.count = count};
  }

  bool readWouldWait(files::FileHandle handle) override {
    const MemoryFile& file = files.at(handlePaths_.at(static_cast<std::size_t>(handle - 100)));
    return streamReadsWait && file.kind == files::FileKind::characterDevice;
  }

  int close(files::FileHandle handle) override {
    std::erase(openHandles, handle);
    return closeRefusal;
  }

  bool sameFile(files::FileHandle handle, int stream) override {
    auto named = streamFiles.find(stream);
    return named != streamFiles.end() &&
           named->second == handlePaths_.at(static_cast<std::size_t>(handle - 100));
  }

  void pointAtNullDevice(int stream) override {
    if (onPointAtNullDevice) onPointAtNullDevice();
    streamFiles.erase(stream);
    nulledStreams.push_back(stream);
  }

 private:
  std::vector<std::string> handlePaths_;  // by handle - 100
  std::int64_t streamOffset_ = 0;         // where a stream read goes on
};

}  // namespace kalmirox::support
