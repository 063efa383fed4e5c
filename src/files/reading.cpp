// The reads and positioning of open files. Positions count from 1; a file's
// offset counts from 0. Bytes past the end of a file read as zeros, no failure.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "failure/failure.h"
#include "files/files.h"
#include "files/read_window.h"
#include "files/refusals.h"

namespace kalmirox::files {
namespace {

using failure::FailureCode;
using failure::raiseFailure;

ByteFile& openEntry(FileNumber number) {
  ByteFile* file = theFiles().find(number);
  if (file == nullptr) raiseFailure(FailureCode::badFileNameOrNumber);
  return *file;
}

// The one-read path: one request for the whole area (readWhole), whose refusal
// ends the run by its cause and the file's kind. Returns the bytes that came. A
// stream whose bytes are not there yet may keep the run waiting for long: whoever
// watches sees everything listed so far meanwhile (failure::prepareForWait).
std::size_t readExactly(const ByteFile& file, std::span<std::uint8_t> area) {
  const bool disk = file.kind() == FileKind::disk;
  FileSystem& host = theFiles().host();
  std::optional<std::int64_t> offset;
  if (disk) offset = file.offset();
  if (!disk && host.readWouldWait(file.handle())) failure::prepareForWait();
  WholeRead got = readWhole(host, file.handle(), area, offset);
  if (got.error != 0) {
    raiseFailure(failureFor(got.error, disk ? Request::read : Request::readDevice));
  }
  return got.count;
}

// The area.size() bytes at the file's offset: a view of its window where the
// window serves them, else `area` itself, read exactly, the bytes that did not come
// set to 0. The offset moves on by the bytes that came.
std::span<const std::uint8_t> lendAtOffset(ByteFile& file, std::span<std::uint8_t> area) {
  if (area.empty()) return area;
  std::span<const std::uint8_t> bytes = area;
  std::size_t got = area.size();
  if (const std::uint8_t* windowed =
          file.window().serve(theFiles().host(), file.handle(), file.offset(), area.size())) {
    bytes = {windowed, area.size()};
  } else {
    got = readExactly(file, area);
    std::fill(area.begin() + static_cast<std::ptrdiff_t>(got), area.end(), std::uint8_t{0});
  }
  std::int64_t offset = std::int64_t{file.offset()} + static_cast<std::int64_t>(got);
  if (offset > std::numeric_limits<std::int32_t>::max()) {
    raiseFailure(FailureCode::badRecordNumber);
  }
  file.setOffset(static_cast<std::int32_t>(offset));
  return bytes;
}

void readAtOffset(ByteFile& file, std::span<std::uint8_t> area) {
  std::span<const std::uint8_t> bytes = lendAtOffset(file, area);
  if (bytes.data() != area.data()) std::copy(bytes.begin(), bytes.end(), area.begin());
}

ByteFile& positionedEntry(FileNumber number, std::int32_t position) {
  ByteFile& file = openEntry(number);
  if (position < 1) raiseFailure(FailureCode::badRecordNumber);
  file.setOffset(position - 1);
  return file;
}

}  // namespace

void readSequential(FileNumber number, std::span<std::uint8_t> area) {
  readAtOffset(openEntry(number), area);
}

void readSequential(FileNumber number, text::TextValue& text) {
  readAtOffset(openEntry(number), text.writableBytes());
}

void readAtPosition(FileNumber number, std::int32_t position, std::span<std::uint8_t> area) {
  readAtOffset(positionedEntry(number, position), area);
}

std::span<const std::uint8_t> borrowSequential(FileNumber number, std::span<std::uint8_t> spare) {
  return lendAtOffset(openEntry(number), spare);
}

std::span<const std::uint8_t> borrowAtPosition(FileNumber number, std::int32_t position,
                                               std::span<std::uint8_t> spare) {
  return lendAtOffset(positionedEntry(number, position), spare);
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

OpenedFile openedFile(FileNumber number) {
  const ByteFile& file = openEntry(number);
  return {file.hostPath(), file.size()};
}

}  // namespace kalmirox::files
