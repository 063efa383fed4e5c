// The read floor: the positioned reads a listing of a table must make and nothing
// else. One 32-byte read of the header, one per field descriptor, one per record,
// and one 512-byte read per memo block, the blocks of a memo text followed up to
// its end mark or past 4000 bytes as the listing does. Nothing is printed.
//
//   read-floor TABLE.DBF [MEMO.DBT]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

constexpr int blockSize = 512;
constexpr std::size_t memoLimit = 4000;

std::size_t readAt(int fd, void* buffer, std::size_t size, off_t offset) {
  ssize_t got = pread(fd, buffer, size, offset);
  return got < 0 ? 0 : static_cast<std::size_t>(got);
}

int open(const char* path) {
  int fd = ::open(path, O_RDONLY);
  if (fd < 0) {
    std::perror(path);
    std::exit(1);
  }
  return fd;
}

// The blocks of one memo text, as many reads as the listing makes for it.
void followMemo(int memo, long block) {
  char buffer[blockSize];
  std::size_t gathered = 0;
  for (;; ++block) {
    std::size_t got = readAt(memo, buffer, blockSize, static_cast<off_t>(block) * blockSize);
    std::string_view bytes(buffer, got);
    if (bytes.find("\x1A\x1A") != std::string_view::npos) return;
    gathered += blockSize;
    if (gathered > memoLimit) return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: read-floor TABLE.DBF [MEMO.DBT]\n");
    return 2;
  }
  int table = open(argv[1]);
  int memo = argc > 2 ? open(argv[2]) : -1;
  unsigned char header[32] = {};
  readAt(table, header, sizeof header, 0);
  int32_t count = static_cast<int32_t>(header[4] | header[5] << 8 | header[6] << 16 |
                                       static_cast<uint32_t>(header[7]) << 24);
  int headerLength = header[8] | header[9] << 8;
  int recordLength = header[10] | header[11] << 8;
  int fields = headerLength / 32 - 1;

  struct MemoField {
    int offset, width;
  };
  std::vector<MemoField> memoFields;  // where the memo fields lie in a record
  int offset = 1;
  for (int i = 1; i <= fields; ++i) {
    unsigned char descriptor[32] = {};
    readAt(table, descriptor, sizeof descriptor, 32 * i);
    if (descriptor[11] == 'M') memoFields.push_back({offset, descriptor[16]});
    offset += descriptor[16];
  }

  std::vector<char> record(static_cast<std::size_t>(recordLength));
  for (int32_t k = 0; k < count; ++k) {
    readAt(table, record.data(), record.size(),
           headerLength + static_cast<off_t>(k) * recordLength);
    if (memo < 0 || record[0] == '*') continue;
    for (MemoField field : memoFields) {
      if (field.offset + field.width > recordLength) continue;
      std::string text(record.data() + field.offset, static_cast<std::size_t>(field.width));
      long block = std::strtol(text.c_str(), nullptr, 10);
      if (block > 0) followMemo(memo, block);
    }
  }
  return 0;
}
