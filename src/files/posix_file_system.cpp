// The host's file calls. Nothing here ever writes to a file: files are opened
// without O_TRUNC, and a missing one is created with O_EXCL, so that an existing
// file is never emptied.
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "files/file_system.h"

namespace kalmirox::files {
namespace {

// O_NOCTTY: opening a terminal must not make it the run's controlling terminal.
constexpr int commonFlags = O_CLOEXEC | O_NOCTTY;

int accessFlags(Access access) {
  switch (access) {
    case Access::readWrite:
      return O_RDWR;
    case Access::writeOnly:
      return O_WRONLY;
    case Access::readOnly:
      return O_RDONLY;
  }
  return O_RDONLY;
}

// Opening a FIFO or a device may be interrupted by a signal; the request is made again.
int openRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd = -1;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Character devices and pipes are streams: they are never positioned.
FileKind kindOf(const struct stat& status) {
  return S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode) ? FileKind::characterDevice
                                                             : FileKind::disk;
}

class PosixFileSystem final : public FileSystem {
 public:
  std::optional<std::string> currentDirectory() override {
    std::string buffer(PATH_MAX, '\0');
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
      if (errno != ERANGE) return std::nullopt;
      buffer.resize(buffer.size() * 2);
    }
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    return buffer;
  }

  std::optional<std::vector<std::string>> listDirectory(const std::string& path) override {
    std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(path.c_str()), &::closedir);
    if (directory == nullptr) return std::nullopt;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(directory.get())) {
      std::string_view name = entry->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
    return names;
  }

  OpenOutcome open(const std::string& path, Access access) override {
    int fd = openRetrying(path.c_str(), accessFlags(access) | commonFlags);
    if (fd < 0) return {.error = errno};
    struct stat status {};
    if (::fstat(fd, &status) != 0) return refuse(fd, errno);
    // A read-only open of a directory succeeds on this host; it is no file.
    if (S_ISDIR(status.st_mode)) return refuse(fd, EISDIR);
    return {.handle = fd, .kind = kindOf(status)};
  }

  int createEmpty(const std::string& path) override {
    int fd = openRetrying(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | commonFlags, 0666);
    if (fd < 0) return errno == EEXIST ? 0 : errno;
    ::close(fd);
    return 0;
  }

  ReadOutcome read(FileHandle handle, std::span<std::uint8_t> area,
                   std::optional<std::int64_t> offset) override {
    ssize_t count = offset ? ::pread(handle, area.data(), area.size(), *offset)
                           : ::read(handle, area.data(), area.size());
    if (count < 0) return {.error = errno};
    return {.count = static_cast<std::size_t>(count)};
  }

  int close(FileHandle handle) override {
    // On this host the handle is released even when close reports EINTR; asking
    // again could close a handle opened meanwhile.
    if (::close(handle) != 0 && errno != EINTR) return errno;
    return 0;
  }

 private:
  static OpenOutcome refuse(int fd, int error) {
    ::close(fd);
    return {.error = error};
  }
};

}  // namespace

FileSystem& hostFileSystem() {
  static PosixFileSystem host;
  return host;
}

}  // namespace kalmirox::files
