// The printer echo's device: the bytes the screen shows while the echo is on,
// sent to the printer with a line end the printer understands.
#pragma once

#include <string>
#include <string_view>

#include "console/byte_sink.h"

namespace kalmirox::console {

// The host's printer.
inline constexpr std::string_view printerPath = "/dev/lp0";

// Opens the device at its first byte (so a run without the echo never touches
// it); when it cannot be opened, or a write fails, the bytes are dropped. A new
// line on the screen (13 or 10) reaches the printer as CR LF. Bytes are collected
// and sent at each line end, when 512 have gathered, and at the end.
class PrinterDevice final : public ByteSink {
 public:
  explicit PrinterDevice(std::string path = std::string(printerPath)) : path_(std::move(path)) {}
  ~PrinterDevice() override;
  PrinterDevice(const PrinterDevice&) = delete;
  PrinterDevice& operator=(const PrinterDevice&) = delete;

  void write(std::string_view bytes) override;

 private:
  void send();

  std::string path_;
  int fd_ = -1;
  bool opened_ = false;  // the opening was tried
  std::string pending_;
};

}  // namespace kalmirox::console
