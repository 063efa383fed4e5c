// Reading open files: the short-read rule, positions, reads into texts, one
// request per read, and the refusals of reads and closes.
#include <array>
#include <climits>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "console/console.h"
#include "files/files.h"
#include "files_test_support.h"
#include "support/files_state.h"
#include "support/memory_file_system.h"

namespace kalmirox::files {
namespace {

using failure::FailureCode;
using support::MemoryFileSystem;
using support::ReadRequest;

// Reads `length` bytes into an area that held 0xAA bytes before.
std::string readBytes(FileNumber number, std::size_t length) {
  // A byte the read leaves untouched stays 0xAA and cannot pass for a file digit or a filled-in
  // zero, so the comparisons also prove that the whole area was written.
  std::string bytes(length, '\xAA');
  readSequential(number, std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), length));
  return bytes;
}

std::string readBytesAt(FileNumber number, std::int32_t position, std::size_t length) {
  std::string bytes(length, '\xAA');
  readAtPosition(number, position,
                 std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), length));
  return bytes;
}

// Built by count, because a literal made of NUL characters would convert to an empty string.
std::string zeros(std::size_t count) { return std::string(count, '\0'); }

class ReadHostFileTest : public ::testing::Test {
 protected:
  ReadHostFileTest() {
    scratch.write("CUST.DBF", "0123456789");
    openFile("CUST.DBF", tableFileNumber);
  }
  // Declared before `state`, so the directory is made first and removed last. In its ten-byte file
  // the digit at position p is p - 1, which lets an expected text show where a read began.
  testing::ScratchDirectory scratch;
  support::FilesState state;
};

TEST_F(ReadHostFileTest, BytesPastTheEndReadAsZerosAndThePositionStopsAtTheEnd) {
  // Ten bytes come from the file and 22 are filled in. The position moves by the ten bytes found,
  // not by the 32 asked for, and so stops at 11.
  EXPECT_EQ(readBytes(tableFileNumber, 32), "0123456789" + zeros(22));
  EXPECT_EQ(readBytes(tableFileNumber, 4), zeros(4));  // at the end: the position stays
  EXPECT_EQ(readBytesAt(tableFileNumber, 11, 4), zeros(4));
  EXPECT_EQ(readBytesAt(tableFileNumber, 1000, 4), zeros(4));
  EXPECT_EQ(readBytesAt(tableFileNumber, 5, 4), "4567");
  // The read before took positions 5 to 8, so this one starts at 9: two bytes are left, two are
  // filled in, and the position stops at 11 again.
  EXPECT_EQ(readBytes(tableFileNumber, 4), "89" + zeros(2));  // straddles the end
  EXPECT_EQ(readBytes(tableFileNumber, 1), zeros(1));
}

TEST_F(ReadHostFileTest, PositionsCountFromOneAndBelowOneAre63) {
  setPosition(tableFileNumber, 3);
  EXPECT_EQ(readBytes(tableFileNumber, 2), "23");
  setPosition(tableFileNumber, 1);
  EXPECT_EQ(readBytes(tableFileNumber, 1), "0");
  setPosition(tableFileNumber, 100000);  // beyond the end is valid
  EXPECT_EQ(readBytes(tableFileNumber, 3), zeros(3));
  // INT32_MIN is among the cases because taking one from it to get a zero-based offset would
  // overflow 32 bits.
  for (std::int32_t position : {0, -1, INT32_MIN}) {
    SCOPED_TRACE(position);
    EXPECT_FAILURE(setPosition(tableFileNumber, position), FailureCode::badRecordNumber);
    EXPECT_FAILURE(readBytesAt(tableFileNumber, position, 4), FailureCode::badRecordNumber);
  }
  // The refusals left the file open and readable; position 10 is its last byte.
  EXPECT_EQ(readBytesAt(tableFileNumber, 10, 1), "9");
}

TEST_F(ReadHostFileTest, ATextIsFilledInPlaceAndAnEmptyTextReadsNothing) {
  text::TextValue record(std::string_view("abcd"));
  setPosition(tableFileNumber, 7);
  // The text's present length sets the size of the read: four bytes from position 7 end exactly at
  // the end of the file. The next read finds nothing and must overwrite "6789" with zeros.
  readSequential(tableFileNumber, record);
  EXPECT_EQ(record.view(), std::string_view("6789"));
  readSequential(tableFileNumber, record);
  EXPECT_EQ(record.view(), zeros(4));

  text::TextValue empty;
  setPosition(tableFileNumber, 2);
  readSequential(tableFileNumber, empty);
  EXPECT_EQ(empty.length(), 0);
  EXPECT_EQ(readBytes(tableFileNumber, 1), "1");  // the position stayed at 2
}

TEST_F(ReadHostFileTest, AFreeNumberIs52BeforeAnyOtherCheck) {
  text::TextValue record(std::string_view("abcd"));
  EXPECT_FAILURE(readBytes(memoFileNumber, 4), FailureCode::badFileNameOrNumber);
  EXPECT_FAILURE(readSequential(0, record), FailureCode::badFileNameOrNumber);
  // Position 0 is invalid too and would give badRecordNumber on an open disk file, so this result
  // shows that the number is looked up first.
  EXPECT_FAILURE(readBytesAt(memoFileNumber, 0, 4), FailureCode::badFileNameOrNumber);
  EXPECT_FAILURE(setPosition(256, 0), FailureCode::badFileNameOrNumber);
  closeAllFiles();
  EXPECT_FAILURE(readBytes(tableFileNumber, 4), FailureCode::badFileNameOrNumber);
}

// ---- the one-read path, through the in-memory host ----------------------------

class ReadFakeTest : public ::testing::Test {
 protected:
  ReadFakeTest() {
    theFiles().useFileSystem(host);
    theFiles().useWindows(false);
    // The files are added after the host is handed over and are still found, so the host is used
    // in place, not copied. A bare name is looked up under /WORK.
    host.files["/WORK/CUST.DBF"].bytes = "0123456789";
    host.files["/WORK/CON"].bytes = "typed keys";
    host.files["/WORK/CON"].kind = FileKind::characterDevice;
    host.files["/WORK/HUGE"].endless = true;
    openFile("CUST.DBF", tableFileNumber);
  }
  MemoryFileSystem host;
  support::FilesState state;
};

TEST_F(ReadFakeTest, EachReadIsOneRequestOfExactlyItsSizeAtItsOffset) {
  setPosition(tableFileNumber, 4);
  readBytes(tableFileNumber, 3);
  readBytesAt(tableFileNumber, 1, 6);
  readBytes(tableFileNumber, 1);
  // Requests carry offsets from zero: position 4 is offset 3, position 1 is offset 0, and the last
  // read goes on at 0 + 6.
  EXPECT_EQ(host.reads, (std::vector<ReadRequest>{{3, 3}, {0, 6}, {6, 1}}));

  // A request served short goes on from where it stopped; the end of the file
  // answers the continuation with nothing.
  host.reads.clear();
  readBytesAt(tableFileNumber, 2, 32);
  readBytes(tableFileNumber, 512);
  // From offset 1 nine of the 32 bytes are served, so the other 23 are asked for at offset 10. The
  // 512-byte read gets nothing at once and makes no second request.
  EXPECT_EQ(host.reads, (std::vector<ReadRequest>{{1, 32}, {10, 23}, {10, 512}}));
}

TEST_F(ReadFakeTest, APartlyServedRequestIsContinuedAnInterruptedOneMadeAgain) {
  host.largestPiece = 3;
  EXPECT_EQ(readBytes(tableFileNumber, 12), "0123456789" + zeros(2));
  // The request at offset 9 gets the one byte left, and the empty answer to the last request ends
  // the read.
  EXPECT_EQ(host.reads, (std::vector<ReadRequest>{{0, 12}, {3, 9}, {6, 6}, {9, 3}, {10, 2}}));

  host.largestPiece = SIZE_MAX;
  host.reads.clear();
  host.readRefusals = {EINTR, EINTR};
  EXPECT_EQ(readBytesAt(tableFileNumber, 1, 4), "0123");
  // An interrupted request moves nothing: two refusals and the success give three equal requests.
  EXPECT_EQ(host.reads, (std::vector<ReadRequest>{{0, 4}, {0, 4}, {0, 4}}));
}

TEST_F(ReadFakeTest, ARefusedReadEndsTheRunByItsCauseAndTheFileKind) {
  openFile("CON", memoFileNumber);
  struct Case {
    FileNumber number;
    int refusal;
    FailureCode failure;
  };
  const Case cases[] = {
      {tableFileNumber, EBADF, FailureCode::pathFileAccessError},  // opened for writing only
      {tableFileNumber, EAGAIN, FailureCode::permissionDenied},    // a lock
      {tableFileNumber, EIO, FailureCode::deviceIoError},
      {tableFileNumber, EOVERFLOW, FailureCode::badRecordNumber},  // the positioning refused
      {memoFileNumber, EBADF, FailureCode::deviceIoError},
      {memoFileNumber, EAGAIN, FailureCode::deviceIoError},
      {memoFileNumber, ENXIO, FailureCode::deviceUnavailable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusal);
    // A refusal is used up by one request, so each case sets its own.
    host.readRefusals = {c.refusal};
    EXPECT_FAILURE(readBytes(c.number, 8), c.failure);
  }
}

TEST_F(ReadFakeTest, ADeviceIsNeverPositioned) {
  openFile("CON", memoFileNumber);
  // On a disk file position 0 is refused; for a device it is accepted and has no effect, as has
  // the 100 below. The requests therefore carry no offset.
  setPosition(memoFileNumber, 0);
  EXPECT_EQ(readBytesAt(memoFileNumber, 100, 5), "typed");
  EXPECT_EQ(readBytes(memoFileNumber, 8), " keys" + zeros(3));
  EXPECT_EQ(host.reads,
            (std::vector<ReadRequest>{{std::nullopt, 5}, {std::nullopt, 8}, {std::nullopt, 3}}));
}

TEST_F(ReadFakeTest, APositionPassing2147483647Is63) {
  openFile("HUGE", memoFileNumber);
  EXPECT_EQ(readBytesAt(memoFileNumber, INT32_MAX, 1), "x");  // offset 2147483647 is reached
  // This read would end at offset 2147483648, one more than a 32-bit position can hold.
  EXPECT_FAILURE(readBytes(memoFileNumber, 1), FailureCode::badRecordNumber);
  EXPECT_FAILURE(readBytesAt(memoFileNumber, INT32_MAX - 1, 3), FailureCode::badRecordNumber);
  // The request was still made, from offset 2147483645 for three bytes: the limit is applied to
  // where a read ends, after the host has served it.
  EXPECT_EQ(host.reads.back(), (ReadRequest{INT32_MAX - 2, 3}));
}

TEST_F(ReadFakeTest, ARefusedCloseStillClosesEveryFile) {
  openFile("CON", memoFileNumber);
  const int used = text::theStore().used();
  host.closeRefusal = EBADF;
  // The failure must not cut the closing short: handles, table entries and the text store room of
  // both files are checked afterwards.
  EXPECT_FAILURE(closeAllFiles(), FailureCode::pathFileAccessError);
  EXPECT_TRUE(host.openHandles.empty());
  EXPECT_EQ(theFiles().find(tableFileNumber), nullptr);
  EXPECT_EQ(theFiles().find(memoFileNumber), nullptr);
  EXPECT_EQ(text::theStore().used(), used - 2 * openFileEntryRoom);
}

}  // namespace
}  // namespace kalmirox::files
