// Byte-addressed files: the table file and the memo file, opened under the file
// numbers 1 and 2 and read in pieces of fixed size.
//
// Positions count from 1 (position p is the byte at offset p - 1). A read that
// reaches past the end of a file is no failure: the part of the destination the
// file cannot fill is set to zero bytes. No operation returns an error; every
// failure ends the run (failure::raiseFailure).
//
// The files are never written: the handles they are read through cannot write, and
// a standard stream (output, error) that names one of them is pointed at the null
// device when it is opened. Opening a file that does not exist creates it empty.
// A regular file is read in large pieces into a window and served from there,
// byte for byte as one request of exactly the destination's size would serve it
// (files/read_window.h says how, and what a file changed under the run can show);
// a device or a FIFO is read one exact request per read, asked again for the rest
// when the host serves less before the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "files/open_file_table.h"
#include "text/text.h"

namespace kalmirox::files {

constexpr FileNumber tableFileNumber = 1;
constexpr FileNumber memoFileNumber = 2;

// Opens the named file (a DOS-style name, mapped onto the host) under `number`,
// judged for reading and writing, else writing only, else reading only, at
// position 1; the handle kept reads only (FileSystem::open).
// A missing file is created empty first, and said at the end of the run
// (failure::noteForStandardError, "created empty file" and its host path). Failures, in the order
// they are checked: 52 for an empty name; for a device name ("LPT1:" and the like) 52/55 for the
// number, then the device's own failure (54, 64 or 68); 68 for a drive other than C:, 64 for a name
// the checks refuse; 52 for a number outside 1..255, 55 for one already open; 76 for a missing
// directory, 64 for a long name the host does not hold or a name longer than 129 characters as
// looked up (files/host_lookup.h); then the host's refusals (refusals.h); 7 when the text store has
// no room for the entry.
void openFile(text::TextArg name, FileNumber number);
// Reads area.size() bytes at the current position; the position moves on by the
// bytes that came, and the bytes past the end of the file are set to 0.
void readSequential(FileNumber number, std::span<std::uint8_t> area);
// Fills the text's bytes in place from the current position, as above; its length
// never changes. An empty text reads nothing and leaves the position.
void readSequential(FileNumber number, text::TextValue& text);
// Reads area.size() bytes at 1-based `position` (bytes past the end read as 0);
// failure 63 for a position below 1. The position then stands behind the bytes that came.
void readAtPosition(FileNumber number, std::int32_t position, std::span<std::uint8_t> area);
// Reads spare.size() bytes at the current position as readSequential does, and
// returns them without a copy where they can be lent: a view of the file's window
// when it holds them whole, else `spare`, filled exactly as readSequential fills it
// (the zero fill included). The position moves on alike. A lent view stays valid
// until the next read of the same file, or its close.
std::span<const std::uint8_t> borrowSequential(FileNumber number, std::span<std::uint8_t> spare);
// The same at 1-based `position`, as readAtPosition reads (failure 63 below 1).
std::span<const std::uint8_t> borrowAtPosition(FileNumber number, std::int32_t position,
                                               std::span<std::uint8_t> spare);
// Makes 1-based `position` the current one (beyond the end is valid); failure 63 for
// a position below 1. Does nothing for a character device.
void setPosition(FileNumber number, std::int32_t position);
// Closes every open file. Nothing is written, since nothing was.
void closeAllFiles();

// What the host said of the file open under `number` when it was opened: the path
// it was opened under, and its size then when it is a regular file (nullopt for a
// device or a FIFO). The path lives as long as the file is open. Failure 52 when
// the number is not open.
struct OpenedFile {
  std::string_view hostPath;
  std::optional<std::int64_t> size;
};
OpenedFile openedFile(FileNumber number);

}  // namespace kalmirox::files
