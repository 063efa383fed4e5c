// The stream route's output buffer: bytes collected for standard output and handed
// to the sink in large writes, in the order they were written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "console/byte_sink.h"
#include "text/byte_scan.h"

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

// The length of the run of bytes at the front of `bytes` that the stream writes as
// they are, each moving the column by one: every byte but NUL, TAB, LF, VT, FF and
// CR. The search stops at every byte below 14, the bytes 1 to 8 among them.
inline std::size_t plainRunLength(std::string_view bytes) {
  auto belowFourteen = [](auto bytes) { return bytes < 14; };
  auto isBelowFourteen = [](std::uint8_t byte) { return byte < 14; };
  std::size_t run = 0;
  for (;;) {
    run = text::findFirstHit(bytes, run, belowFourteen, isBelowFourteen);
    if (run == bytes.size()) return run;
    auto byte = static_cast<std::uint8_t>(bytes[run]);
    if (byte == 0 || byte >= 9) return run;
    ++run;
  }
}

// The length of the run of NUL bytes at the front of `bytes`.
inline std::size_t nulRunLength(std::string_view bytes) {
  auto notNul = [](auto bytes) { return bytes != 0; };
  return text::findFirstHit(bytes, 0, notNul, [](std::uint8_t byte) { return byte != 0; });
}

}  // namespace kalmirox::console
