#include "console/printer_device.h"

#include <fcntl.h>
#include <unistd.h>

#include "console/console.h"

namespace kalmirox::console {
namespace {
constexpr std::size_t printerBlock = 512;
}

PrinterDevice::~PrinterDevice() {
  send();
  if (fd_ >= 0) ::close(fd_);
}

void PrinterDevice::write(std::string_view bytes) {
  bool lineEnd = false;
  for (char byte : bytes) {
    if (byte == '\r' || byte == '\n') {
      pending_ += "\r\n";
      lineEnd = true;
    } else {
      pending_ += byte;
    }
  }
  if (lineEnd || pending_.size() >= printerBlock) send();
}

// A printer that is offline must not hold the run: the device is opened without
// blocking, and what it does not take at once is dropped.
void PrinterDevice::send() {
  if (pending_.empty()) return;
  if (!opened_) {
    opened_ = true;
    fd_ = ::open(path_.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | O_APPEND);
  }
  if (fd_ >= 0) writeAll(fd_, pending_, WhenFull::drop);
  pending_.clear();
}

}  // namespace kalmirox::console
