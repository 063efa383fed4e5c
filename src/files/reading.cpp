// The reads and positioning of open files. Positions count from 1; a file's
// offset counts from 0. Bytes past the end of a file read as zeros, no failure.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <optional>

#include "failure/failure.h"
#include "files/files.h"
#include "files/refusals.h"

namespace kalmirox::files {
namespace {

using run::FailureCode;
using run::raiseFailure;

ByteFile& openEntry(FileNumber number) {
  ByteFile* file = theFiles().find(number);
  if (file == nullptr) raiseFailure(FailureCode::badFileNameOrNumber);
  return *file;
}

// One read request for the whole area: a disk file is read at its offset (pread
// positions and reads in one request), a device from its stream. The request is
// made again when a signal interrupts it, and continued when the host serves
// fewer bytes than asked without being at the end. Returns the bytes that came.
std::size_t transfer(FileSystem& host, const ByteFile& file, std::span<std::uint8_t> area) {
  const bool disk = file.kind() == FileKind::disk;
  std::size_t got = 0;
  while (got < area.size()) {
    std::optional<std::int64_t> offset;
    if (disk) offset = std::int64_t{file.offset()} + static_cast<std::int64_t>(got);
    ReadOutcome outcome = host.read(file.handle(), area.subspan(got), offset);
    if (outcome.error == EINTR) continue;
    if (outcome.error != 0) {
      raiseFailure(failureFor(outcome.error, disk ? Request::read : Request::readDevice));
    }
    if (outcome.count == 0) break;
    got += std::min(outcome.count, area.size() - got);
  }
  return got;
}

// Reads area.size() bytes at the file's offset; the bytes that did not come are
// set to 0, and the offset moves on by the bytes that came.
void readAtOffset(ByteFile& file, std::span<std::uint8_t> area) {
  if (area.empty()) return;
  std::size_t got = transfer(theFiles().host(), file, area);
  std::fill(area.begin() + static_cast<std::ptrdiff_t>(got), area.end(), std::uint8_t{0});
  std::int64_t offset = std::int64_t{file.offset()} + static_cast<std::int64_t>(got);
  if (offset > std::numeric_limits<std::int32_t>::max()) {
    raiseFailure(FailureCode::badRecordNumber);
  }
  file.setOffset(static_cast<std::int32_t>(offset));
}

}  // namespace

void readSequential(FileNumber number, std::span<std::uint8_t> area) {
  readAtOffset(openEntry(number), area);
}

void readSequential(FileNumber number, text::TextValue& text) {
  readAtOffset(openEntry(number), text.writableBytes());
}

void readAtPosition(FileNumber number, std::int32_t position, std::span<std::uint8_t> area) {
  ByteFile& file = openEntry(number);
  if (position < 1) raiseFailure(FailureCode::badRecordNumber);
  file.setOffset(position - 1);
  readAtOffset(file, area);
}

void setPosition(FileNumber number, std::int32_t position) {
  ByteFile& file = openEntry(number);
  if (file.kind() == FileKind::characterDevice) return;
  if (position < 1) raiseFailure(FailureCode::badRecordNumber);
  // Reads position themselves (pread), so the host's own file position is not kept.
  file.setOffset(position - 1);
}

void closeAllFiles() {
  if (int error = theFiles().closeAll(); error != 0) {
    raiseFailure(failureFor(error, Request::close));
  }
}

}  // namespace kalmirox::files
