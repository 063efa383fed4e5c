#include "files/read_window.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "failure/failure.h"

namespace kalmirox::files {

WholeRead readWhole(FileSystem& host, FileHandle handle, std::span<std::uint8_t> area,
                    std::optional<std::int64_t> offset) {
  WholeRead whole;
  while (whole.count < area.size()) {
    std::optional<std::int64_t> at;
    if (offset) at = *offset + static_cast<std::int64_t>(whole.count);
    ReadOutcome outcome = host.read(handle, area.subspan(whole.count), at);
    if (outcome.error == EINTR) {
      failure::serveRequestsNow();  // a break asked for while the read waited ends it here
      continue;
    }
    if (outcome.error != 0) {
      whole.error = outcome.error;
      break;
    }
    if (outcome.count == 0) break;
    whole.count += std::min(outcome.count, area.size() - whole.count);
  }
  return whole;
}

void ReadWindow::FreeStorage::operator()(std::uint8_t* bytes) const { std::free(bytes); }

ReadWindow::ReadWindow(std::optional<std::int64_t> promisedSize)
    : promisedSize_(promisedSize.value_or(0)), off_(!promisedSize || *promisedSize <= 0) {}

const std::uint8_t* ReadWindow::serveOther(FileSystem& host, FileHandle handle, std::int64_t offset,
                                           std::size_t length) {
  if (off_) return nullptr;
  if (!promised(offset, length) || length > maxWindowBytes) {
    held_ = 0;  // served exactly: no later request may be served from an older fill
    return nullptr;
  }
  if (!fill(host, handle, offset, length)) return nullptr;
  return bytes_.get() + (offset - start_);
}

bool ReadWindow::promised(std::int64_t offset, std::size_t length) const {
  return offset >= 0 && offset <= promisedSize_ &&
         length <= static_cast<std::uint64_t>(promisedSize_ - offset);
}

bool ReadWindow::fill(FileSystem& host, FileHandle handle, std::int64_t offset,
                      std::size_t length) {
  if (!bytes_) {
    capacity_ = static_cast<std::size_t>(
        std::min<std::int64_t>(promisedSize_, static_cast<std::int64_t>(maxWindowBytes)));
    // Plain storage, not the run's allocator: a window that cannot be had is no
    // failure, and must not spend the reserve that the run keeps for its failures.
    bytes_.reset(static_cast<std::uint8_t*>(std::malloc(capacity_)));
    if (!bytes_) {
      turnOff();
      return false;
    }
  }
  // Going straight on from the window doubles the fill; a jump starts small again.
  // The fill holds the request whole (it fits the capacity and the promise) and
  // never reaches past the promised size.
  const bool straightOn =
      held_ > 0 && offset >= start_ && offset <= start_ + static_cast<std::int64_t>(held_);
  const std::size_t wanted = std::max(straightOn ? 2 * lastFill_ : minFillBytes, length);
  const auto promisedRest = static_cast<std::uint64_t>(promisedSize_ - offset);
  const auto size =
      static_cast<std::size_t>(std::min<std::uint64_t>(std::min(wanted, capacity_), promisedRest));
  held_ = 0;
  WholeRead got = readWhole(host, handle, {bytes_.get(), size}, offset);
  if (got.error != 0 || got.count < size) {
    turnOff();
    return false;
  }
  start_ = offset;
  held_ = size;
  lastFill_ = size;
  return true;
}

void ReadWindow::turnOff() {
  off_ = true;
  held_ = 0;
  bytes_.reset();
}

}  // namespace kalmirox::files
