// A destination for bytes: standard output, the printer, or a test's string.
#pragma once

#include <string>
#include <string_view>

namespace kalmirox::console {

// Takes bytes in order. A write that fails is the sink's to ignore: the bytes are
// lost and the run goes on.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void write(std::string_view bytes) = 0;
};

// Collects the bytes in a string.
class StringSink final : public ByteSink {
 public:
  void write(std::string_view bytes) override { bytes_ += bytes; }
  const std::string& bytes() const { return bytes_; }
  void clear() { bytes_.clear(); }

 private:
  std::string bytes_;
};

}  // namespace kalmirox::console
