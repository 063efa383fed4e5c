/*
 * Makes a named pipe and holds both of its ends in the test's process. A write first grows the
 * pipe to cover what is still unread plus what is new, as the writing end is non-blocking and a
 * full pipe fails the write instead of waiting. Failures are thrown with the text of errno.
 */
#include "support/fifo.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalmirox::support {
namespace {

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

Fifo::Fifo(const std::filesystem::path& path) {
  if (::mkfifo(path.c_str(), 0644) != 0) fail("mkfifo " + path.string());
  // The reading end first: with a reader there, the writer's open does not fail.
  reader_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (reader_ < 0) fail("open " + path.string() + " for reading");
  writer_ = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (writer_ < 0) fail("open " + path.string() + " for writing");
}

Fifo::~Fifo() {
  closeWriter();
  ::close(reader_);
}

void Fifo::write(std::string_view bytes) {
  const std::size_t wanted = unread() + bytes.size();
  // The resize is not checked here: if the host refuses it, the write below throws once the pipe
  // is full.
  if (::fcntl(writer_, F_GETPIPE_SZ) < static_cast<int>(wanted)) {
    ::fcntl(writer_, F_SETPIPE_SZ, static_cast<int>(wanted));
  }
  while (!bytes.empty()) {
    const ssize_t n = ::write(writer_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail("write into the FIFO (" + std::to_string(wanted) + " bytes)");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void Fifo::closeWriter() {
  if (writer_ >= 0) ::close(writer_);
  // Makes a second close, such as the destructor's, do nothing.
  writer_ = -1;
}

std::size_t Fifo::unread() const {
  int count = 0;
  if (::ioctl(reader_, FIONREAD, &count) != 0) fail("FIONREAD");
  return static_cast<std::size_t>(count);
}

}  // namespace kalmirox::support
