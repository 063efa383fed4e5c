// The host's file calls that the files subsystem makes, one function per request,
// behind an interface so that tests can hand in an in-memory double.
//
// Every function makes exactly the request it names and reports the host's
// refusal as its errno value; none raises a failure. A request that finds no
// storage for itself fails as an allocation does (std::bad_alloc). Judging a refusal is the
// caller's business (files/refusals.h). The host implementation is
// files/posix_file_system.cpp, the only file of this subsystem with system calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kalmirox::files {

using FileHandle = int;

// The standard streams the run writes to, by their descriptor numbers.
constexpr int standardOutputStream = 1;
constexpr int standardErrorStream = 2;

// The access an open asks for, in the order the opening tries them.
enum class Access : std::uint8_t { readWrite, writeOnly, readOnly };

// How a handle transfers: a disk file is read at a position; a character device
// (or a pipe) is a stream that cannot be positioned.
enum class FileKind : std::uint8_t { disk, characterDevice };

struct OpenOutcome {
  int error = 0;  // 0 when the file is open
  FileHandle handle = -1;
  FileKind kind = FileKind::disk;
  // A regular file's size at the opening; nullopt for anything else (a device, a
  // FIFO), whose size says nothing about what its reads will serve.
  std::optional<std::int64_t> size = std::nullopt;
};

// What listing a directory gave: all its names, or the refusal that kept the
// whole of it from being seen.
struct ListOutcome {
  int error = 0;                        // 0 when every name was read
  std::vector<std::string> names = {};  // "." and ".." left out; none after a refusal
};

struct ReadOutcome {
  int error = 0;          // 0 when the read was served
  std::size_t count = 0;  // bytes that came; 0 at the end of the file
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The process's current directory as an absolute host path; nullopt when the
  // host cannot report it.
  virtual std::optional<std::string> currentDirectory() = 0;
  // The names in a directory. A refusal to open it or to read any part of it is
  // reported, with no names: a listing is whole or it is none.
  virtual ListOutcome listDirectory(const std::string& path) = 0;
  // Whether `path` names an entry of its directory by exactly its last component,
  // as that directory's listing would show it: a symbolic link counts as itself,
  // whether or not it leads anywhere. False when the host cannot tell.
  virtual bool hasEntry(const std::string& path) = 0;
  // One open request with no lock, judged with `access`: the refusal is the one that
  // access meets. The handle it gives can never write, whatever the access: for
  // reading and writing it reads only; for writing only it can neither read nor
  // write, so its reads are refused as a write-only handle's are. Opening never
  // waits for the other end of a FIFO. A directory is refused with EISDIR, whatever
  // the access; the kind and the size are the host's report right after opening.
  virtual OpenOutcome open(const std::string& path, Access access) = 0;
  // Creates an empty file and closes it at once. A file that already exists is
  // left as it is (never truncated): EEXIST, and the caller opens what is there.
  virtual int createEmpty(const std::string& path) = 0;
  // One read request of up to area.size() bytes: at `offset` (0-based) for a disk
  // file; from the stream, with no positioning, when offset is nullopt.
  virtual ReadOutcome read(FileHandle handle, std::span<std::uint8_t> area,
                           std::optional<std::int64_t> offset) = 0;
  // Whether a read of `handle`, a stream (a FIFO, a device), would wait now: nothing
  // to read yet, and its writer still there. False when the host cannot tell.
  virtual bool readWouldWait(FileHandle handle) = 0;
  // Closes the handle; it is gone afterwards even when the host reports a refusal.
  virtual int close(FileHandle handle) = 0;
  // Whether `stream` (a standard stream's descriptor) names the same file as `handle`;
  // also true when the host cannot tell (it refuses either file's status), so that
  // a stream that may be the file is never left writing into it.
  virtual bool sameFile(FileHandle handle, int stream) = 0;
  // Points `stream` at the null device, so that nothing written to it from now on
  // arrives anywhere (it is closed when the null device cannot be opened).
  virtual void pointAtNullDevice(int stream) = 0;
};

// The host's own file system (POSIX).
FileSystem& hostFileSystem();

}  // namespace kalmirox::files
