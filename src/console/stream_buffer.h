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

  StreamBuffer() : bytes_(std::make_unique<char[]>(capacity)) {}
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
    std::memcpy(bytes_.get() + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
  }
  void append(char byte) {
    if (size_ == capacity) flush();
    bytes_[size_++] = byte;
  }

  // Hands everything collected to the sink (a sink of null drops it).
  void flush() {
    write({bytes_.get(), size_});
    size_ = 0;
  }

 private:
  void write(std::string_view bytes) {
    if (sink_ != nullptr && !bytes.empty()) sink_->write(bytes);
  }

  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
  ByteSink* sink_ = nullptr;
};

// The length of the run of bytes at the front of `bytes` that the stream writes as
// they are, each moving the column by one: every byte but NUL, TAB, LF, VT, FF and
// CR. Eight bytes at a time while none of them is below 14.
inline std::size_t plainRunLength(std::string_view bytes) {
  constexpr std::uint64_t ones = 0x0101010101010101u;
  constexpr std::uint64_t highBits = 0x8080808080808080u;
  auto plain = [](unsigned char byte) { return byte > 13 || (byte >= 1 && byte <= 8); };
  std::size_t run = 0;
  while (run + 8 <= bytes.size()) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + run, 8);
    // A high bit in the result marks a byte below 14 (a byte of 128 or more never).
    if (((word - 14 * ones) & ~word & highBits) != 0) break;
    run += 8;
  }
  while (run < bytes.size() && plain(static_cast<unsigned char>(bytes[run]))) ++run;
  return run;
}

// The length of the run of NUL bytes at the front of `bytes`, eight at a time.
inline std::size_t nulRunLength(std::string_view bytes) {
  std::size_t run = 0;
  while (run + 8 <= bytes.size()) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + run, 8);
    if (word != 0) break;
    run += 8;
  }
  while (run < bytes.size() && bytes[run] == '\0') ++run;
  return run;
}

}  // namespace kalmirox::console
