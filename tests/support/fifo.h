// A FIFO for a test to hand the tool as a table or memo file, with the test on its
// writing side.
//
// The test keeps a reading end open that it never reads from: the bytes written
// wait in the pipe until the tool reads them, also after the test's writer has
// closed, and neither end waits for the other when it is opened. The tool's reads
// see the end of the file once the writer is closed.
//
//   Fifo table(dir.file("CUST.DBF"));
//   table.write(bytes);
//   table.closeWriter();   // the tool's reads end after the bytes
#pragma once

#include <filesystem>
#include <string_view>

namespace kalmirox::support {

class Fifo {
 public:
  // Makes the FIFO at `path` and opens both ends (close-on-exec: the tool inherits
  // neither). Throws std::runtime_error.
  explicit Fifo(const std::filesystem::path& path);
  ~Fifo();
  Fifo(const Fifo&) = delete;
  Fifo& operator=(const Fifo&) = delete;

  // Writes all of `bytes` into the pipe, which is grown to take them (up to the
  // host's pipe size limit, 1 MiB unless changed). Throws when they do not fit.
  void write(std::string_view bytes);
  // Closes the writing end: the tool's reads end once the pipe is empty.
  void closeWriter();
  // The bytes written and not yet read.
  std::size_t unread() const;

 private:
  int reader_ = -1;
  int writer_ = -1;
};

}  // namespace kalmirox::support
