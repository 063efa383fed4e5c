// The stream route's output buffer: bytes collected for standard output and handed
// to the sink in large writes, in the order they were written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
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

  void append(std::string_view bytes) {
    if (bytes.size() > capacity - size_) {
      flush();
      if (bytes.size() >= capacity) {  // too big to collect: handed over whole
        write(bytes);
        return;
      }
    }
    copyBytes(bytes_.get() + size_, bytes);
    size_ += bytes.size();
  }
  void append(char byte) {
    if (size_ == capacity) flush();
    bytes_[size_++] = byte;
  }

  // Room for `count` more bytes, to be written from the pointer returned, with
  // `spare` bytes beyond them; `commit` then keeps the bytes up to its end.
  // REQUIRES: count <= capacity.
  char* space(std::size_t count) {
    if (count > capacity - size_) flush();
    return bytes_.get() + size_;
  }
  void commit(const char* end) { size_ = static_cast<std::size_t>(end - bytes_.get()); }

  // Hands everything collected to the sink (a sink of null drops it).
  void flush() {
    write({bytes_.get(), size_});
    size_ = 0;
  }

 private:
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
  void write(std::string_view bytes) {
    if (sink_ != nullptr && !bytes.empty()) sink_->write(bytes);
  }

  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
  ByteSink* sink_ = nullptr;
};

}  // namespace kalmirox::console
