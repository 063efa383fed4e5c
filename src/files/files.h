// Byte-addressed files: the table file and the memo file, opened under the file
// numbers 1 and 2 and read in pieces of fixed size.
//
// Positions count from 1 (position p is the byte at offset p - 1). A read that
// reaches past the end of a file is no failure: the part of the destination the
// file cannot fill is set to zero bytes. No operation returns an error; every
// failure ends the run (run::raiseFailure).
//
// The files are never written. Opening a file that does not exist creates it empty.
#pragma once

#include <cstdint>
#include <span>

#include "files/open_file_table.h"
#include "text/text.h"

namespace kalmirox::files {

using FileNumber = std::int16_t;
constexpr FileNumber tableFileNumber = 1;
constexpr FileNumber memoFileNumber = 2;

// Opens the named file (a DOS-style name, mapped onto the host) under `number`.
void openFile(text::TextArg name, FileNumber number);
// Reads area.size() bytes at the current position; the position moves on by the bytes that came.
void readSequential(FileNumber number, std::span<std::uint8_t> area);
// Fills the text's bytes in place from the current position; its length never changes.
void readSequential(FileNumber number, text::TextValue& text);
// Reads area.size() bytes at 1-based `position`; failure 63 for a position below 1.
void readAtPosition(FileNumber number, std::int32_t position, std::span<std::uint8_t> area);
// Makes offset position - 1 the current position.
void setPosition(FileNumber number, std::int32_t position);
// Closes every open file. Nothing is written, since nothing was.
void closeAllFiles();

}  // namespace kalmirox::files
