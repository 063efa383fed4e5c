// The stream route's output buffer: bytes collected for standard output and handed
// to the sink in large writes, in the order they were written.
#pragma once

#include <algorithm>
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
    copyBytes(bytes_.get() + size_, bytes);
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

namespace detail {
constexpr std::uint64_t byteOnes = 0x0101010101010101u;
constexpr std::uint64_t byteHighBits = 0x8080808080808080u;
inline std::uint64_t loadWord(const char* bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, 8);
  return word;
}
// True when one of the eight bytes is below 14 (a byte of 128 or more never is).
inline bool anyBelowFourteen(std::uint64_t word) {
  return ((word - 14 * byteOnes) & ~word & byteHighBits) != 0;
}
}  // namespace detail

// True when no byte of `bytes` is below 14: they are all written as they are.
inline bool allPlain(std::string_view bytes) {
  const char* p = bytes.data();
  const std::size_t size = bytes.size();
  if (size < 4) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 14; });
  }
  if (size < 8) {  // two halves that may overlap, as one word
    std::uint32_t low = 0, high = 0;
    std::memcpy(&low, p, 4);
    std::memcpy(&high, p + size - 4, 4);
    return !detail::anyBelowFourteen(low | std::uint64_t{high} << 32);
  }
  for (std::size_t offset = 0; offset + 8 < size; offset += 8) {
    if (detail::anyBelowFourteen(detail::loadWord(p + offset))) return false;
  }
  return !detail::anyBelowFourteen(detail::loadWord(p + size - 8));
}

// The length of the run of bytes at the front of `bytes` that the stream writes as
// they are, each moving the column by one: every byte but NUL, TAB, LF, VT, FF and
// CR. Eight bytes at a time while none of them is below 14.
inline std::size_t plainRunLength(std::string_view bytes) {
  auto plain = [](unsigned char byte) { return byte > 13 || (byte >= 1 && byte <= 8); };
  const std::size_t size = bytes.size();
  std::size_t run = 0;
  while (run + 8 <= size && !detail::anyBelowFourteen(detail::loadWord(bytes.data() + run))) {
    run += 8;
  }
  // The last few bytes of a text of eight or more: one word that ends with them,
  // whose other bytes were found plain already.
  if (run + 8 > size && run < size && size >= 8 &&
      !detail::anyBelowFourteen(detail::loadWord(bytes.data() + size - 8))) {
    return size;
  }
  while (run < size && plain(static_cast<unsigned char>(bytes[run]))) ++run;
  return run;
}

// The length of the run of NUL bytes at the front of `bytes`, eight at a time.
inline std::size_t nulRunLength(std::string_view bytes) {
  std::size_t run = 0;
  while (run + 8 <= bytes.size() && detail::loadWord(bytes.data() + run) == 0) run += 8;
  while (run < bytes.size() && bytes[run] == '\0') ++run;
  return run;
}

}  // namespace kalmirox::console
