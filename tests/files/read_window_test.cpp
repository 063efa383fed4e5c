// The read window against the one-read path: the same requests on the same files
// give the same bytes, positions and failures; a file changed under the run shows
// only what the one-read path could have shown; the fills stay within their bound.
#include "files/read_window.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "files/files.h"
#include "files_test_support.h"
#include "support/files_state.h"
#include "support/memory_file_system.h"

namespace kalmirox::files {
namespace {

using support::MemoryFile;
using support::MemoryFileSystem;
using support::ReadRequest;

constexpr const char* tablePath = "/WORK/T.DBF";
constexpr const char* memoPath = "/WORK/T.DBT";

std::span<std::uint8_t> bytesOf(std::string& area) {
  return {reinterpret_cast<std::uint8_t*>(area.data()), area.size()};
}
std::string textOf(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// ---- the same requests through both paths ------------------------------------

enum class Call : std::uint8_t {
  setPosition,
  readSequential,
  readAtPosition,
  borrowSequential,
  borrowAtPosition
};

struct Request {
  Call call;
  FileNumber file;
  std::int32_t position;  // for the calls that take one
  std::size_t size;       // for the reads
};

// What one request gave: the bytes it read or lent, or the failure it ended with.
struct Outcome {
  std::string bytes;
  std::optional<failure::FailureCode> failure;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

// The table and memo file of a run, and how the host serves them.
struct Files {
  MemoryFile table;
  MemoryFile memo;
  std::size_t largestPiece = SIZE_MAX;
  int interruptions = 0;  // the first reads are interrupted by a signal this many times
};

Outcome perform(const Request& request) {
  Outcome outcome;
  std::string area(request.size, '\xAA');  // what a read does not put there shows
  outcome.failure = support::failureOf([&] {
    switch (request.call) {
      case Call::setPosition:
        setPosition(request.file, request.position);
        return;
      case Call::readSequential:
        readSequential(request.file, bytesOf(area));
        outcome.bytes = area;
        return;
      case Call::readAtPosition:
        readAtPosition(request.file, request.position, bytesOf(area));
        outcome.bytes = area;
        return;
      case Call::borrowSequential:
        outcome.bytes = textOf(borrowSequential(request.file, bytesOf(area)));
        return;
      case Call::borrowAtPosition:
        outcome.bytes = textOf(borrowAtPosition(request.file, request.position, bytesOf(area)));
        return;
    }
  });
  return outcome;
}

std::vector<Outcome> performAll(const Files& files, const std::vector<Request>& requests,
                                bool windowed) {
  MemoryFileSystem host;
  host.files[tablePath] = files.table;
  host.files[memoPath] = files.memo;
  host.largestPiece = files.largestPiece;
  host.readRefusals.assign(static_cast<std::size_t>(files.interruptions), EINTR);
  support::FilesState state;
  theFiles().useFileSystem(host);
  theFiles().useWindows(windowed);
  openFile("T.DBF", tableFileNumber);
  openFile("T.DBT", memoFileNumber);
  std::vector<Outcome> outcomes;
  for (const Request& request : requests) outcomes.push_back(perform(request));
  return outcomes;
}

std::string randomBytes(std::mt19937& random, std::size_t length) {
  std::uniform_int_distribution<int> byte(1, 255);  // no NUL: a zero fill shows
  std::string bytes(length, '\0');
  for (char& c : bytes) c = static_cast<char>(byte(random));
  return bytes;
}

std::size_t pick(std::mt19937& random, std::size_t low, std::size_t high) {
  return std::uniform_int_distribution<std::size_t>(low, high)(random);
}

MemoryFile randomFile(std::mt19937& random) {
  const std::size_t sizes[] = {0, 1, 100, 4096, 30'000, 300'000, 700'000};
  std::size_t size = sizes[pick(random, 0, std::size(sizes) - 1)];
  return {.bytes = randomBytes(random, pick(random, size / 2, size))};
}

// Requests as the listing makes them (a header, runs of records, memo blocks that
// mostly follow each other) and then some: jumps, the end of the file and beyond,
// positions below 1, a step back or on from the last request, empty and very large areas.
std::vector<Request> randomRequests(std::mt19937& random, const Files& files) {
  std::vector<Request> requests;
  const std::size_t count = pick(random, 1, 120);
  std::size_t recordSize = pick(random, 1, 700);
  std::int32_t lastPosition = 1;
  for (std::size_t i = 0; i < count; ++i) {
    Request request{};
    request.file = pick(random, 0, 3) == 0 ? memoFileNumber : tableFileNumber;
    const std::size_t fileSize =
        (request.file == tableFileNumber ? files.table : files.memo).bytes.size();
    request.call = static_cast<Call>(pick(random, 0, 4));
    switch (pick(random, 0, 5)) {
      case 0:
        request.position = static_cast<std::int32_t>(pick(random, 1, fileSize + 3000));
        break;
      case 1:  // about the end of the file
        request.position = static_cast<std::int32_t>(pick(random, 1, 40) + fileSize) - 20;
        break;
      case 2:
        request.position = -static_cast<std::int32_t>(pick(random, 0, 2));  // failure 63
        break;
      case 3:  // a step back or on from the last request: the edges of a window
        request.position = lastPosition + static_cast<std::int32_t>(pick(random, 0, 4)) - 2;
        break;
      default:  // a memo block
        request.position = static_cast<std::int32_t>(pick(random, 0, fileSize / 512 + 2) * 512 + 1);
        break;
    }
    switch (pick(random, 0, 19)) {
      case 0:
        request.size = 0;
        break;
      case 1:
        request.size = pick(random, 1, 32767);
        break;
      case 2:
        request.size =
            pick(random, ReadWindow::maxWindowBytes - 10, ReadWindow::maxWindowBytes + 10);
        break;
      case 3:
      case 4:
        recordSize = pick(random, 1, 700);
        [[fallthrough]];
      default:
        request.size = request.file == memoFileNumber ? 512 : recordSize;
        break;
    }
    // Runs of sequential reads, as the records are read.
    const bool record = request.call == Call::readSequential && request.size <= 700;
    const std::size_t run = record ? pick(random, 1, 400) : 1;
    for (std::size_t k = 0; k < run; ++k) requests.push_back(request);
    lastPosition = request.position;
  }
  return requests;
}

TEST(ReadWindowTest, ServesExactlyWhatTheOneReadPathServes) {
  std::mt19937 random(20261224);
  for (int script = 0; script < 150; ++script) {
    SCOPED_TRACE(script);
    Files files{.table = randomFile(random), .memo = randomFile(random)};
    switch (pick(random, 0, 5)) {
      case 0:  // a bad block somewhere
        if (!files.table.bytes.empty()) {
          std::size_t first = pick(random, 0, files.table.bytes.size() - 1);
          files.table.unreadable = {{first, first + pick(random, 1, 2000)}};
        }
        break;
      case 1:
        files.largestPiece = pick(random, 1, 5000);
        break;
      case 2:
        files.interruptions = static_cast<int>(pick(random, 1, 5));
        break;
      case 3:  // a disk that is no regular file: no size to promise
        files.memo.reportsSize = false;
        break;
      default:
        break;
    }
    std::vector<Request> requests = randomRequests(random, files);
    std::vector<Outcome> exact = performAll(files, requests, false);
    std::vector<Outcome> windowed = performAll(files, requests, true);
    ASSERT_EQ(windowed.size(), exact.size());
    for (std::size_t i = 0; i < exact.size(); ++i) {
      ASSERT_EQ(windowed[i], exact[i]) << "request " << i << " of " << exact.size();
    }
  }
}

// ---- a file changed under the run -------------------------------------------

// What the one-read path gives for `size` bytes at `offset` of a file that holds
// `bytes` at the moment of the read: the bytes there, zeros for the rest.
std::string oneRead(std::string_view bytes, std::size_t offset, std::size_t size) {
  std::string read(size, '\0');
  if (offset < bytes.size()) {
    std::string_view there = bytes.substr(offset, size);
    std::copy(there.begin(), there.end(), read.begin());
  }
  return read;
}

TEST(ReadWindowTest, AFileChangedUnderTheRunShowsWhatTheOneReadPathCouldHaveShown) {
  std::mt19937 random(7);
  for (int script = 0; script < 60; ++script) {
    SCOPED_TRACE(script);
    MemoryFileSystem host;
    std::string& file = host.files[tablePath].bytes;
    file = randomBytes(random, pick(random, 1, 600'000));
    support::FilesState state;
    theFiles().useFileSystem(host);
    openFile("T.DBF", tableFileNumber);

    // Every state the file has been in, the first one at its opening. Each read
    // must give what the one-read path gives against one of them, no older than the
    // state the read before it showed, nor newer than the file as it stands.
    std::vector<std::string> states = {file};
    std::size_t shown = 0;
    std::size_t offset = 0;
    for (int step = 0; step < 400; ++step) {
      std::size_t size = pick(random, 1, 3000);
      std::string area(size, '\xAA');
      if (pick(random, 0, 9) == 0) {
        offset = pick(random, 0, file.size() + 1000);
        readAtPosition(tableFileNumber, static_cast<std::int32_t>(offset + 1), bytesOf(area));
      } else {
        readSequential(tableFileNumber, bytesOf(area));
      }
      std::size_t state = shown;
      while (state < states.size() && oneRead(states[state], offset, size) != area) ++state;
      ASSERT_LT(state, states.size()) << "step " << step << ": bytes no state of the file held";
      shown = state;
      // No byte of the file is NUL, so the bytes that came are those before the fill.
      offset += std::min(area.find('\0'), size);

      switch (pick(random, 0, 12)) {
        case 0: {  // bytes changed in place
          std::size_t at = pick(random, 0, file.size());
          std::string change = randomBytes(random, pick(random, 1, 5000));
          file.replace(at, std::min(change.size(), file.size() - at), change);
          break;
        }
        case 1:
          file.resize(pick(random, 0, file.size()));
          break;
        case 2:
          file += randomBytes(random, pick(random, 1, 20'000));
          break;
        default:
          continue;
      }
      states.push_back(file);
    }
  }
}

// ---- how the window reads ----------------------------------------------------

class WindowFillTest : public ::testing::Test {
 protected:
  WindowFillTest() { theFiles().useFileSystem(host); }

  void open(std::string bytes) {
    host.files[tablePath].bytes = std::move(bytes);
    openFile("T.DBF", tableFileNumber);
  }
  std::string read(std::size_t size) {
    std::string area(size, '\xAA');
    readSequential(tableFileNumber, bytesOf(area));
    return area;
  }
  std::size_t largestRead() const {
    std::size_t largest = 0;
    for (const ReadRequest& request : host.reads) largest = std::max(largest, request.size);
    return largest;
  }

  MemoryFileSystem host;
  support::FilesState state;
};

TEST_F(WindowFillTest, FillsGrowWhileTheReaderGoesStraightOnAndStartSmallAfterAJump) {
  std::mt19937 random(1);
  open(randomBytes(random, 3'000'000));
  setPosition(tableFileNumber, 1);
  for (int record = 0; record < 20'000; ++record) read(150);  // the whole file
  // A few large reads, never beyond the bound: memory stays flat.
  EXPECT_EQ(largestRead(), ReadWindow::maxWindowBytes);
  EXPECT_LT(host.reads.size(), 3'000'000 / ReadWindow::maxWindowBytes + 10);

  host.reads.clear();
  std::string block(512, '\0');
  readAtPosition(tableFileNumber, 512 * 1000 + 1, bytesOf(block));
  readAtPosition(tableFileNumber, 512 * 1001 + 1, bytesOf(block));
  readAtPosition(tableFileNumber, 512 * 3 + 1, bytesOf(block));
  EXPECT_EQ(host.reads, (std::vector<ReadRequest>{{512 * 1000, ReadWindow::minFillBytes},
                                                  {512 * 3, ReadWindow::minFillBytes}}));
}

TEST_F(WindowFillTest, AFillNeverReachesPastThePromisedSizeNorServesWhatLiesThere) {
  open(std::string(10'000, 'a'));
  EXPECT_EQ(read(9'990), std::string(9'990, 'a'));
  // The request that straddles the end goes to the one-read path, zero fill and all.
  EXPECT_EQ(read(20), std::string(10, 'a') + std::string(10, '\0'));
  EXPECT_EQ(host.reads, (std::vector<ReadRequest>{{0, 9'990}, {9'990, 20}, {10'000, 10}}));
  // A file that has grown since its opening: the new bytes come exactly.
  host.files[tablePath].bytes += "grown";
  EXPECT_EQ(read(5), "grown");
}

TEST_F(WindowFillTest, AFillServedShortTurnsTheWindowOffAndTheRequestIsReadExactly) {
  open(std::string(100'000, 'a'));
  EXPECT_EQ(read(10), std::string(10, 'a'));
  host.files[tablePath].bytes.resize(50'000);  // cut short under the run
  setPosition(tableFileNumber, 49'991);
  host.reads.clear();
  EXPECT_EQ(read(20), std::string(10, 'a') + std::string(10, '\0'));
  EXPECT_EQ(read(20), std::string(20, '\0'));  // the position stopped at the end
  setPosition(tableFileNumber, 1);
  EXPECT_EQ(read(4), "aaaa");
  EXPECT_EQ(host.reads, (std::vector<ReadRequest>{{49'990, ReadWindow::minFillBytes},
                                                  {50'000, ReadWindow::minFillBytes - 10},
                                                  {49'990, 20},  // exactly
                                                  {50'000, 10},
                                                  {50'000, 20},
                                                  {0, 4}}));
}

TEST_F(WindowFillTest, ABadBlockFailsOnlyTheRequestThatReachesItWithItsOwnCode) {
  open(std::string(100'000, 'a'));
  host.files[tablePath].unreadable = {{5'000, 5'512}};
  EXPECT_EQ(read(1'000), std::string(1'000, 'a'));  // the fill meets the bad block
  setPosition(tableFileNumber, 4'001);
  EXPECT_EQ(read(999), std::string(999, 'a'));
  EXPECT_FAILURE(read(2), failure::FailureCode::deviceIoError);
}

TEST_F(WindowFillTest, DevicesAndFilesWithoutASizeAreReadOneExactRequestAtATime) {
  host.files["/WORK/CON"] = {.bytes = "typed keys", .kind = FileKind::characterDevice};
  host.files["/WORK/DISK"] = {.bytes = "0123456789", .reportsSize = false};
  openFile("CON", memoFileNumber);
  openFile("DISK", tableFileNumber);
  EXPECT_EQ(read(4), "0123");
  EXPECT_EQ(read(4), "4567");
  std::string area(5, '\0');
  readSequential(memoFileNumber, bytesOf(area));
  EXPECT_EQ(area, "typed");
  EXPECT_EQ(host.reads, (std::vector<ReadRequest>{{0, 4}, {4, 4}, {std::nullopt, 5}}));
}

TEST_F(WindowFillTest, ALentViewLastsUntilTheNextReadOfItsFile) {
  open("0123456789");
  host.files[memoPath].bytes = std::string(1024, 'm');
  openFile("T.DBT", memoFileNumber);
  std::string spare(4, '\xAA');
  std::span<const std::uint8_t> view = borrowAtPosition(tableFileNumber, 3, bytesOf(spare));
  EXPECT_NE(view.data(), bytesOf(spare).data());  // lent from the window; the spare untouched
  EXPECT_EQ(spare, std::string(4, '\xAA'));
  std::string block(512, '\0');
  readAtPosition(memoFileNumber, 513, bytesOf(block));  // another file's read
  EXPECT_EQ(textOf(view), "2345");
  // Bytes past the end cannot be lent: they come in the spare, with the zero fill.
  view = borrowSequential(tableFileNumber, bytesOf(spare));
  EXPECT_EQ(textOf(view), "6789");
  view = borrowSequential(tableFileNumber, bytesOf(spare));
  EXPECT_EQ(view.data(), bytesOf(spare).data());
  EXPECT_EQ(textOf(view), std::string(4, '\0'));
}

}  // namespace
}  // namespace kalmirox::files
