// How a refusal of the host (an errno value) ends the run: first what the refusal
// means, then which failure that meaning gives for the request it refused. Both
// steps are tables, so every refusal is judged in one place.
//
//   errno                              meaning           open create read device close
//   ENOENT                             missingFile        53*   76    75    57    75
//   ENOTDIR                            missingPath        76    76    75    57    75
//   EACCES EPERM ETXTBSY               accessDenied       75*   75    75    57    75
//   EROFS                              writeProtected     70*   70    70    57    70
//   EAGAIN EWOULDBLOCK EBUSY EDEADLK   sharingViolation   70    70    70    57    70
//   ENOSPC EDQUOT EMLINK               directoryFull      75    67    75    57    75
//   ESPIPE EOVERFLOW                   badPosition        75    75    63    57    75
//   ENXIO ENODEV                       noSuchUnit         68    68    68    68    68
//   ENOMEDIUM                          driveNotReady      71    71    71    71    71
//   EMEDIUMTYPE                        unreadableMedium   72    72    72    72    72
//   EIO                                deviceError        57    57    57    57    57
//   anything else (EISDIR, EBADF ...)  other              75    75    75    57    75
//
// "read" is a read of a disk file, "device" one of a character device.
// * The opening acts on these before the table speaks: a missing file is created
//   and opened again (so 53 means it was missing after its creation), and a
//   refused access, a read-only file system included, is tried again for writing
//   only and then for reading only; the table gives the outcome of the last try.
// The rows noSuchUnit to deviceError are the failures of the disk or device
// itself; they keep their own code whatever the request.
#pragma once

#include <cstdint>

#include "failure/failure.h"

namespace kalmirox::files {

enum class Refusal : std::uint8_t {
  missingFile,
  missingPath,
  accessDenied,
  writeProtected,
  sharingViolation,
  directoryFull,
  badPosition,
  noSuchUnit,
  driveNotReady,
  unreadableMedium,
  deviceError,
  other,
};

// The request a refusal came from.
enum class Request : std::uint8_t { open, create, read, readDevice, close };

Refusal refusalOf(int error);
failure::FailureCode failureFor(Refusal refusal, Request request);

// The failure for an errno value that refused `request`.
inline failure::FailureCode failureFor(int error, Request request) {
  return failureFor(refusalOf(error), request);
}

}  // namespace kalmirox::files
