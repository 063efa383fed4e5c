/*
 * Turns a host errno into the failure code that ends the run, in two table lookups. refusalOf
 * first folds the errno into a Refusal, which openOnHost also uses to decide whether to create the
 * file or try a lesser access. failureFor then picks the code by refusal and by the request that
 * met it, since the same refusal can fail differently at open and at read.
 */
#include "files/refusals.h"

#include <array>
#include <cerrno>
#include <cstddef>

namespace kalmirox::files {
namespace {

using failure::FailureCode;

struct ErrnoMeaning {
  int error;
  Refusal refusal;
};

// Searched from the top, so the first match wins. EAGAIN and EWOULDBLOCK may be the same number,
// which is harmless here as both give the same refusal.
constexpr ErrnoMeaning errnoTable[] = {
    {ENOENT, Refusal::missingFile},
    {ENOTDIR, Refusal::missingPath},
    {EACCES, Refusal::accessDenied},
    {EPERM, Refusal::accessDenied},
    {ETXTBSY, Refusal::accessDenied},
    {EROFS, Refusal::writeProtected},
    {EAGAIN, Refusal::sharingViolation},
    {EWOULDBLOCK, Refusal::sharingViolation},
    {EBUSY, Refusal::sharingViolation},
    {EDEADLK, Refusal::sharingViolation},
    {ENOSPC, Refusal::directoryFull},
    {EDQUOT, Refusal::directoryFull},
    {EMLINK, Refusal::directoryFull},
    {ESPIPE, Refusal::badPosition},
    {EOVERFLOW, Refusal::badPosition},
    {ENXIO, Refusal::noSuchUnit},
    {ENODEV, Refusal::noSuchUnit},
    {ENOMEDIUM, Refusal::driveNotReady},
    {EMEDIUMTYPE, Refusal::unreadableMedium},
    {EIO, Refusal::deviceError},
};

constexpr std::size_t requestCount = 5;
using Row = std::array<FailureCode, requestCount>;  // open, create, read, readDevice, close

constexpr FailureCode f53 = FailureCode::fileNotFound;
constexpr FailureCode f57 = FailureCode::deviceIoError;
constexpr FailureCode f63 = FailureCode::badRecordNumber;
constexpr FailureCode f67 = FailureCode::tooManyFiles;
constexpr FailureCode f68 = FailureCode::deviceUnavailable;
constexpr FailureCode f70 = FailureCode::permissionDenied;
constexpr FailureCode f71 = FailureCode::diskNotReady;
constexpr FailureCode f72 = FailureCode::diskMediaError;
constexpr FailureCode f75 = FailureCode::pathFileAccessError;
constexpr FailureCode f76 = FailureCode::pathNotFound;

// Indexed by Refusal, in its order.
constexpr Row failureTable[] = {
    {f53, f76, f75, f57, f75},  // missingFile
    {f76, f76, f75, f57, f75},  // missingPath
    {f75, f75, f75, f57, f75},  // accessDenied
    {f70, f70, f70, f57, f70},  // writeProtected
    {f70, f70, f70, f57, f70},  // sharingViolation
    {f75, f67, f75, f57, f75},  // directoryFull
    {f75, f75, f63, f57, f75},  // badPosition
    {f68, f68, f68, f68, f68},  // noSuchUnit
    {f71, f71, f71, f71, f71},  // driveNotReady
    {f72, f72, f72, f72, f72},  // unreadableMedium
    {f57, f57, f57, f57, f57},  // deviceError
    {f75, f75, f75, f57, f75},  // other
};
// Checks only the number of rows: a new Refusal needs its row at its own place, and other must
// stay last.
static_assert(std::size(failureTable) == static_cast<std::size_t>(Refusal::other) + 1);

}  // namespace

Refusal refusalOf(int error) {
  for (const ErrnoMeaning& meaning : errnoTable) {
    if (meaning.error == error) return meaning.refusal;
  }
  // EISDIR and ESTALE from the host's open end here, and so fail an open with f75.
  return Refusal::other;
}

// ENOENT at create, for instance, is row 0, column 1: f76, where an open gives f53.
FailureCode failureFor(Refusal refusal, Request request) {
  return failureTable[static_cast<std::size_t>(refusal)][static_cast<std::size_t>(request)];
}

}  // namespace kalmirox::files
