// The host's file calls. Nothing here ever writes to a file: files are opened
// without O_TRUNC, a missing one is created with O_EXCL, so that an existing file
// is never emptied, and every handle handed out is one that cannot write.
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <new>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/file_system.h"

namespace kalmirox::files {
namespace {

// O_NOCTTY: opening a terminal must not make it the run's controlling terminal.
constexpr int commonFlags = O_CLOEXEC | O_NOCTTY;
// The opens that judge an access never wait: for writing only, a FIFO without a
// reader is refused at once (ENXIO) instead of waiting for one; for reading, no
// writer is waited for. The handle kept waits again in its reads.
constexpr int judgingFlags = O_NONBLOCK | commonFlags;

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

// Closes a handle that is not handed out, keeping the errno that refused it.
OpenOutcome refuse(int fd, int error) {
  ::close(fd);
  return {.error = error};
}

bool sameIdentity(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The handle kept for a file whose open was judged with a writing access: opened
// again by its name, read-only, or for writing only with no access at all (O_PATH,
// whose reads are refused with EBADF, as a write-only handle's are). ESTALE when
// the name no longer names the file the judging open found.
OpenOutcome reopenWithoutWriting(const std::string& path, Access access,
                                 const struct stat& judged) {
  const int flags = access == Access::writeOnly ? O_PATH : O_RDONLY | O_NONBLOCK;
  const int fd = openRetrying(path.c_str(), flags | commonFlags);
  if (fd < 0) return {.error = errno};
  struct stat status {};
  if (::fstat(fd, &status) != 0) return refuse(fd, errno);
  if (!sameIdentity(status, judged)) return refuse(fd, ESTALE);
  return {.handle = fd};
}

// Reads on the kept handle wait for what a FIFO or device has not yet delivered.
int waitInReads(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return errno;
  return 0;
}

// A host call that ran out of storage fails as an allocation does: the new-handler
// first (it may give storage back for the failure to be reported), then bad_alloc.
[[noreturn]] void outOfStorage() {
  if (std::new_handler handler = std::get_new_handler(); handler != nullptr) handler();
  throw std::bad_alloc();
}

// Opening a directory on a network file system may be interrupted by a signal; the
// request is made again.
DIR* openDirectoryRetrying(const char* path) {
  DIR* directory = nullptr;
  do {
    directory = ::opendir(path);
  } while (directory == nullptr && errno == EINTR);
  return directory;
}

// A listing that was refused, in part or whole, holds no names. One that ran out of
// storage fails as an allocation does: that is no directory that cannot be listed.
ListOutcome refusedListing(int error) {
  if (error == ENOMEM) outOfStorage();
  return {.error = error};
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

  ListOutcome listDirectory(const std::string& path) override {
    std::unique_ptr<DIR, int (*)(DIR*)> directory(openDirectoryRetrying(path.c_str()), &::closedir);
    if (directory == nullptr) return refusedListing(errno);
    ListOutcome listing;
    while (true) {
      errno = 0;  // readdir tells its end from a refusal only by errno
      const dirent* entry = ::readdir(directory.get());
      if (entry == nullptr && errno != 0) return refusedListing(errno);
      if (entry == nullptr) return listing;
      std::string_view name = entry->d_name;
      if (name != "." && name != "..") listing.names.emplace_back(name);
    }
  }

  bool hasEntry(const std::string& path) override {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
  }

  // The access is judged by an open with that access; the handle kept is a second
  // one without it, opened while the judged one still is (a FIFO's writer thus never
  // sees its last reader go, and the run's own writer never keeps a FIFO from its end).
  OpenOutcome open(const std::string& path, Access access) override {
    const int judged = openRetrying(path.c_str(), accessFlags(access) | judgingFlags);
    if (judged < 0) return {.error = errno};
    struct stat status {};
    if (::fstat(judged, &status) != 0) return refuse(judged, errno);
    // A read-only open of a directory succeeds on this host; it is no file.
    if (S_ISDIR(status.st_mode)) return refuse(judged, EISDIR);
    OpenOutcome kept{.handle = judged};
    if (access != Access::readOnly) {
      kept = reopenWithoutWriting(path, access, status);
      ::close(judged);
      if (kept.error != 0) return kept;
    }
    if (access != Access::writeOnly) {
      if (int error = waitInReads(kept.handle); error != 0) return refuse(kept.handle, error);
    }
    kept.kind = kindOf(status);
    if (S_ISREG(status.st_mode)) kept.size = status.st_size;
    return kept;
  }

  int createEmpty(const std::string& path) override {
    int fd = openRetrying(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | commonFlags, 0666);
    if (fd < 0) return errno;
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

  bool readWouldWait(FileHandle handle) override {
    pollfd waiting{handle, POLLIN, 0};
    return ::poll(&waiting, 1, 0) == 0;
  }

  int close(FileHandle handle) override {
    // On this host the handle is released even when close reports EINTR; asking
    // again could close a handle opened meanwhile.
    if (::close(handle) != 0 && errno != EINTR) return errno;
    return 0;
  }

  bool sameFile(FileHandle handle, int stream) override {
    struct stat file {};
    struct stat named {};
    if (::fstat(handle, &file) != 0 || ::fstat(stream, &named) != 0) return true;
    return sameIdentity(file, named);
  }

  void pointAtNullDevice(int stream) override {
    const int null = openRetrying("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0 || ::dup2(null, stream) < 0) ::close(stream);
    if (null >= 0) ::close(null);
  }
};

}  // namespace

FileSystem& hostFileSystem() {
  static PosixFileSystem host;
  return host;
}

}  // namespace kalmirox::files
