// The read window of a regular file: bytes read from it in large pieces and handed
// out from memory, so that a table of many small records, or a memo file of many
// 512-byte blocks, costs a few large reads instead of one request per record.
//
// A read served from the window gives exactly what the one-read path (readWhole:
// one request of exactly the destination's size) gives for the same request:
//  1. It serves only requests that lie wholly within the size the file had when it
//     was opened (the promised size), and only from a fill that the host served in
//     full. So every byte it hands out came from the file, no zero fill is ever
//     needed, and the position moves on by the whole request, as it does when the
//     one-read path is served in full.
//  2. Everything else goes to the one-read path: a request that reaches past the
//     promised size (the zero fill, a short read, a file that has grown) or is
//     larger than the window, any read of a device or a FIFO, which has no promised
//     size, and every request after a fill that the host refused or served short.
//     Such a fill is not judged at all: the request is then made exactly, so an I/O
//     error surfaces on the request that meets it, with its own failure code, and a
//     bad block beyond the request never fails a read that does not reach it. The
//     file has then shown that it is not what its size promised, and the window
//     stays off for the rest of the run.
//
// A file changed in place under the run. No lock is taken, so the one-read path
// itself shows each request's bytes as they stood at the moment of its read. The
// window shows each request's bytes as they stood at the moment of a fill made at
// or before the request; those moments never go backwards from one request of a
// file to the next (a request the window does not serve drops its contents, so no
// later one is served from an older fill), and no byte comes from before the open.
// That is what the one-read path shows when the other program happens to change
// nothing between the fill and the request: the same latitude, since the run's
// speed against the other program's is nobody's to fix. A file cut short under the
// run shows this way up to its first short fill and exactly from there on.
//
// Memory stays flat: the window holds at most maxWindowBytes, and never more than
// the promised size. A fill right after the window (a reader going straight on)
// doubles the size of the next fill up to that bound; a jump elsewhere starts again
// from minFillBytes, so memo blocks read out of order cost a few KiB each, not a
// whole window. When its storage cannot be had, the file is read exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "files/file_system.h"

namespace kalmirox::files {

// What readWhole got: the bytes that came, and the host's refusal (0: none), which
// stops the request where it came.
struct WholeRead {
  std::size_t count = 0;
  int error = 0;
};

// The one-read path: one request for the whole area, at `offset` for a disk file
// or from the stream when it is nullopt. It is made again when a signal interrupts
// it, after the interrupted wait's check point (failure::serveRequestsNow: a break
// ends the run there), and continued from where it stopped when the host serves
// fewer bytes than asked without being at the end.
WholeRead readWhole(FileSystem& host, FileHandle handle, std::span<std::uint8_t> area,
                    std::optional<std::int64_t> offset);

class ReadWindow {
 public:
  // A fill never holds more (a few hundred KiB: memory stays flat) ...
  static constexpr std::size_t maxWindowBytes = 256 * 1024;
  // ... and, unless the request is larger, never less: a memo text of the longest
  // gathered size (nine blocks) comes in one fill.
  static constexpr std::size_t minFillBytes = 8 * 1024;

  // A window for a file of `promisedSize` bytes at its opening; nullopt (a device,
  // a FIFO, a file of unknown size) makes one that serves nothing.
  explicit ReadWindow(std::optional<std::int64_t> promisedSize);
  ReadWindow(const ReadWindow&) = delete;
  ReadWindow& operator=(const ReadWindow&) = delete;

  // The `length` bytes at `offset`, from the window, filled from `handle` first
  // when they are not in it; nullptr when the one-read path must serve them (see
  // above). The bytes stay valid until the next call. REQUIRES: length > 0.
  const std::uint8_t* serve(FileSystem& host, FileHandle handle, std::int64_t offset,
                            std::size_t length) {
    // What the window holds lies within the promised size and is no longer than the
    // window, and an empty or switched-off window holds nothing: a request it holds
    // needs no other test. Inline, for most requests are held.
    if (holds(offset, length)) return bytes_.get() + (offset - start_);
    return serveOther(host, handle, offset, length);
  }

 private:
  // A request that the window does not hold: filled for, or left to the one-read path.
  const std::uint8_t* serveOther(FileSystem& host, FileHandle handle, std::int64_t offset,
                                 std::size_t length);
  struct FreeStorage {
    void operator()(std::uint8_t* bytes) const;
  };

  // Whether the request lies wholly within the promised size.
  bool promised(std::int64_t offset, std::size_t length) const;
  bool holds(std::int64_t offset, std::size_t length) const {
    return offset >= start_ &&
           offset - start_ + static_cast<std::int64_t>(length) <= static_cast<std::int64_t>(held_);
  }
  // Fills the window from `offset` with at least `length` bytes; false, and the
  // window off, when the host refuses the fill or serves it short.
  bool fill(FileSystem& host, FileHandle handle, std::int64_t offset, std::size_t length);
  void turnOff();

  std::int64_t promisedSize_ = 0;
  bool off_ = true;
  std::unique_ptr<std::uint8_t[], FreeStorage> bytes_;  // capacity_ bytes, made at the first fill
  std::size_t capacity_ = 0;
  std::int64_t start_ = 0;  // the file offset of bytes_[0]
  std::size_t held_ = 0;    // bytes held from start_ on; 0 when the window is empty
  std::size_t lastFill_ = 0;
};

}  // namespace kalmirox::files
