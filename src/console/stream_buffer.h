// The stream route's output buffer: bytes collected for standard output and handed
// to the sink in large writes, in the order they were written.
//
// A signal that ends the run (SIGTERM, SIGHUP) may come at any moment, and its
// handler writes the bytes collected so far (writeFromSignal). So the buffer keeps
// two facts where a handler on the same thread can read them at every instant:
// 1. The bytes [0, size) are complete: a writer stores its bytes first and only then
//    publishes the new size, so a handler sees a whole prefix, never a torn item.
// 2. While bytes are being handed over (to the sink by a flush, or to the held area
//    below, or an item too big to collect), `handing` is set: a handler then leaves
//    them alone, since the write under way may already have taken some of them and
//    the handler cannot know how many. Their size goes back to 0 before `handing`
//    is cleared. The held area changes only while `handing` is set.
// The signal fences keep the compiler from moving the stores across these points;
// on one thread nothing more is needed.
//
// The buffer can hold its bytes (hold, up to release): then nothing reaches the
// sink, whatever asks for it. A flush writes nothing, and a full buffer moves its
// bytes into the held area, which grows as it must; release hands over the held
// area and then the buffer, so every byte still goes out in the order written. A
// handler writes the held bytes too, ahead of the buffer's. The run holds standard
// output while it may still turn out to be a file the run is about to open.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "console/byte_sink.h"

namespace kalmirox::console {

class StreamBuffer {
 public:
  static constexpr std::size_t capacity = 64 * 1024;
  // Bytes past the capacity that a writer may store into and not keep.
  static constexpr std::size_t spare = 16;

  // Left unset: a page of it is touched only once bytes reach it, so a short run
  // does not pay for clearing what it never uses.
  StreamBuffer() : bytes_(std::make_unique_for_overwrite<char[]>(capacity + spare)) {}
  StreamBuffer(const StreamBuffer&) = delete;
  StreamBuffer& operator=(const StreamBuffer&) = delete;

  void setSink(ByteSink* sink) { sink_ = sink; }

  // A full buffer is emptied first (flush, or into the held area while held);
  // growing the held area can raise std::bad_alloc, the bytes collected then stay.
  void append(std::string_view bytes) {
    if (bytes.size() > capacity - size()) {
      makeRoom();
      if (bytes.size() >= capacity) {  // too big to collect: handed over whole
        whileHanding([this, bytes] { hand(bytes); });
        return;
      }
    }
    copyBytes(bytes_.get() + size(), bytes);
    publish(size() + bytes.size());
  }
  void append(char byte) {
    if (size() == capacity) makeRoom();
    bytes_[size()] = byte;
    publish(size() + 1);
  }

  // Room for `count` more bytes, to be written from the pointer returned, with
  // `spare` bytes beyond them; `commit` then keeps the bytes up to its end.
  // REQUIRES: count <= capacity.
  char* space(std::size_t count) {
    if (count > capacity - size()) makeRoom();
    return bytes_.get() + size();
  }
  void commit(const char* end) { publish(static_cast<std::size_t>(end - bytes_.get())); }

  // Hands everything collected to the sink (a sink of null drops it); while the
  // buffer holds its bytes, nothing.
  void flush() {
    if (!holding_) makeRoom();
  }

  // From now on the bytes are held, up to release (see the top).
  void hold() { holding_ = true; }
  // Ends the hold: the held bytes and then the buffer's go to the sink, and the held
  // area is given back. Without a hold it does nothing.
  void release() {
    if (!holding_) return;
    whileHanding([this] {
      holding_ = false;
      write(held_);
      held_ = std::string();
    });
    flush();
  }

  // For a signal handler: writes the bytes collected, held ones first, unless the
  // run is handing bytes over right now (then returns false and writes nothing).
  // Async-signal-safe as far as the sink's write is.
  bool writeFromSignal() const noexcept {
    if (handing_.load(std::memory_order_relaxed)) return false;
    const std::size_t collected = size();
    std::atomic_signal_fence(std::memory_order_acquire);
    if (sink_ == nullptr) return true;
    if (!held_.empty()) sink_->write(held_);
    if (collected > 0) sink_->write({bytes_.get(), collected});
    return true;
  }

 private:
  std::size_t size() const { return size_.load(std::memory_order_relaxed); }
  // Makes the bytes below `size` visible to a handler, once they are all stored.
  void publish(std::size_t size) {
    std::atomic_signal_fence(std::memory_order_release);
    size_.store(size, std::memory_order_relaxed);
  }
  // Items are mostly short: up to 32 bytes are moved as two pieces that may overlap,
  // without a call.
  static void copyBytes(char* to, std::string_view bytes) {
    const std::size_t n = bytes.size();
    if (n > 16 && n <= 32) {
      std::memcpy(to, bytes.data(), 16);
      std::memcpy(to + n - 16, bytes.data() + n - 16, 16);
    } else if (n >= 8 && n <= 16) {
      std::memcpy(to, bytes.data(), 8);
      std::memcpy(to + n - 8, bytes.data() + n - 8, 8);
    } else if (n >= 4 && n < 8) {
      std::memcpy(to, bytes.data(), 4);
      std::memcpy(to + n - 4, bytes.data() + n - 4, 4);
    } else {
      std::memcpy(to, bytes.data(), n);
    }
  }
  // Empties the buffer for more bytes: into the sink, or into the held area. Out of
  // line, so that the callers' common case saves no registers.
  [[gnu::noinline]] void makeRoom() {
    whileHanding([this] {
      hand({bytes_.get(), size()});
      publish(0);  // still handing: a handler that comes now finds nothing left
    });
  }
  // Bytes go to the sink or the held area only inside `handing` (see the top), which
  // ends also when the held area cannot grow.
  template <class Hand>
  void whileHanding(Hand hand) {
    struct Handing {
      explicit Handing(std::atomic<bool>& flag) : flag(flag) {
        flag.store(true, std::memory_order_relaxed);
        std::atomic_signal_fence(std::memory_order_seq_cst);
      }
      ~Handing() {
        std::atomic_signal_fence(std::memory_order_seq_cst);
        flag.store(false, std::memory_order_relaxed);
      }
      std::atomic<bool>& flag;
    } handing(handing_);
    hand();
  }
  void hand(std::string_view bytes) {
    if (holding_) {
      held_.append(bytes);
    } else {
      write(bytes);
    }
  }
  void write(std::string_view bytes) {
    if (sink_ != nullptr && !bytes.empty()) sink_->write(bytes);
  }

  std::unique_ptr<char[]> bytes_;
  std::atomic<std::size_t> size_{0};
  std::atomic<bool> handing_{false};
  bool holding_ = false;
  std::string held_;  // the bytes held past the buffer's capacity, in order
  ByteSink* sink_ = nullptr;
};

}  // namespace kalmirox::console
