// Memo gathering on a memo file in memory: the end mark at every seam of the
// blocks, the 4000-byte limit, blocks past the end of the file, and the block
// numbers that name no block; each case on the direct road and step by step.
#include "listing/memo_printer.h"

#include <gtest/gtest.h>
#include <span>
#include <string>

#include "console/byte_sink.h"
#include "console/console.h"
#include "files/files.h"
#include "run/run_state.h"
#include "support/memory_file_system.h"
#include "support/run_failure.h"

namespace kalmirox::listing {
namespace {

using namespace std::string_literals;

constexpr char mark = '\x1a';
const std::string endMark = "\x1a\x1a";

// A memo file whose block 0 (the memo file's header) is followed by `blocks`,
// each given as its text: a shorter one is padded with "p" to the block's size.
std::string memoFile(std::initializer_list<std::string> blocks) {
  std::string file(memoBlockSize, '\0');
  for (const std::string& block : blocks) {
    file += block;
    file.append(memoBlockSize - block.size(), 'p');
  }
  return file;
}

// A text to fill a block: `count` bytes `byte`, then `tail`.
std::string filled(std::size_t count, char byte, const std::string& tail = "") {
  return std::string(count, byte) + tail;
}

// A memo file, and what printing the memo of block 1 writes on the stream.
struct PrintCase {
  const char* name;
  std::string file;
  std::string stream;
};

// The memo file open as file number 2 on a run whose stream is the test's string;
// the parameter is whether the memo text may take the direct road.
class MemoPrinterTest : public ::testing::TestWithParam<bool> {
 protected:
  void expectEach(std::span<const PrintCase> cases) {
    for (const PrintCase& c : cases) {
      SCOPED_TRACE(c.name);
      output_.clear();
      EXPECT_EQ(printed(c.file, "1"), c.stream);
    }
  }
  // What printing the memo of `field` writes, on the memo file `bytes`.
  std::string printed(const std::string& bytes, const std::string& field) {
    host_.files["/WORK/MEMO.DBT"].bytes = bytes;
    run::RunHost host;
    host.console.stream = &output_;
    host.fileSystem = &host_;
    run::RunState state(host);
    files::openFile("MEMO.DBT", files::memoFileNumber);
    MemoPrinter memo(GetParam());
    memo.print(text::TextValue(field));
    console::flushOutput();
    return output_.bytes();
  }

  support::MemoryFileSystem host_;
  console::StringSink output_;
};

TEST_P(MemoPrinterTest, TheTextEndsAtItsEndMarkWhereverItStands) {
  const PrintCase cases[] = {
      {"inside the first block", memoFile({"Hello" + endMark}), "Hello\r\n"},
      {"only the first pair counts", memoFile({"ab" + endMark + "cd" + endMark}), "ab\r\n"},
      {"at the very start: an empty text", memoFile({endMark}), "\r\n"},
      {"at the end of the first block", memoFile({filled(510, 'a', endMark)}),
       filled(510, 'a', "\r\n")},
      {"split over the first and second block",
       memoFile({filled(511, 'a', {mark}), mark + "junk"s}), filled(511, 'a', "\r\n")},
      {"in the second block", memoFile({filled(512, 'a'), "bc" + endMark}),
       filled(512, 'a', "bc\r\n")},
      {"split over the second and third block",
       memoFile({filled(512, 'a'), filled(511, 'b', {mark}), mark + "junk"s}),
       filled(512, 'a') + filled(511, 'b', "\r\n")},
      {"a lone 26 at a block's end is text", memoFile({filled(511, 'a', {mark}), "b" + endMark}),
       filled(511, 'a', {mark}) + "b\r\n"},
      {"a lone 26 at a block's start is text", memoFile({filled(512, 'a'), mark + "b"s + endMark}),
       filled(512, 'a', {mark}) + "b\r\n"},
  };
  expectEach(cases);
}

TEST_P(MemoPrinterTest, LineBreaksAreConvertedInEveryBlock) {
  // Hard breaks 13 10 and soft breaks 141 10 become 13, which the stream writes as
  // CR LF; a pair split over two blocks too.
  EXPECT_EQ(printed(memoFile({filled(510, 'a', "\r\x8d"), "\nb\r\nc" + endMark}), "1"),
            filled(510, 'a', "\r\n\r\nb\r\nc\r\n"));
}

// A line feed that follows no 13 or 141 is a line end of its own, wherever it
// stands in the memo text as a whole: also first in a block after a block that
// ended in a line feed, a letter or a byte 26.
TEST_P(MemoPrinterTest, ALineFeedThatFollowsNoBreakIsALineEnd) {
  const PrintCase cases[] = {
      {"lone line feeds", memoFile({"short\nlone LF" + endMark}), "short\r\nlone LF\r\n"},
      {"at the start and the end", memoFile({"\nab\n" + endMark}), "\r\nab\r\n\r\n"},
      {"LF LF: an empty line", memoFile({"a\n\nb" + endMark}), "a\r\n\r\nb\r\n"},
      {"CR LF LF", memoFile({"a\r\n\nb" + endMark}), "a\r\n\r\nb\r\n"},
      {"141 LF LF", memoFile({"a\x8d\n\nb" + endMark}), "a\r\n\r\nb\r\n"},
      {"LF CR LF", memoFile({"a\n\r\nb" + endMark}), "a\r\n\r\nb\r\n"},
      {"LF before a lone CR and 141", memoFile({"a\n\rb\n\x8d" + endMark}),
       "a\r\n\r\nb\r\n\r\n\r\n"},
      {"a 13 at a block's end, its LF first in the next",
       memoFile({filled(511, 'a', "\r"), "\nb" + endMark}), filled(511, 'a', "\r\nb\r\n")},
      {"a 141 at a block's end, its LF first in the next",
       memoFile({filled(511, 'a', "\x8d"), "\nb" + endMark}), filled(511, 'a', "\r\nb\r\n")},
      {"a 13 at the end of the second block",
       memoFile({filled(512, 'a'), filled(511, 'b', "\r"), "\nc" + endMark}),
       filled(512, 'a') + filled(511, 'b', "\r\nc\r\n")},
      {"a 13 and LF at a block's end, another LF first in the next",
       memoFile({filled(510, 'a', "\r\n"), "\nb" + endMark}), filled(510, 'a', "\r\n\r\nb\r\n")},
      {"an LF at a block's end, another first in the next",
       memoFile({filled(511, 'a', "\n"), "\nb" + endMark}), filled(511, 'a', "\r\n\r\nb\r\n")},
      {"a letter at a block's end, an LF first in the next",
       memoFile({filled(512, 'a'), "\nb" + endMark}), filled(512, 'a', "\r\nb\r\n")},
      {"a lone 26 at a block's end, an LF first in the next",
       memoFile({filled(511, 'a', {mark}), "\nb" + endMark}),
       filled(511, 'a', {mark}) + "\r\nb\r\n"},
      {"the block before the end mark's block ends in 13",
       memoFile({filled(511, 'a', "\r"), "\n" + endMark}), filled(511, 'a', "\r\n\r\n")},
  };
  expectEach(cases);
}

TEST_P(MemoPrinterTest, ATextPastFourThousandBytesEndsWithTheBlockThatTookItPast) {
  const PrintCase cases[] = {
      // 7 blocks gather 3584 bytes, the 8th makes 4096; the 9th is never read.
      {"plain text",
       memoFile({filled(512, 'a'), filled(512, 'a'), filled(512, 'a'), filled(512, 'a'),
                 filled(512, 'a'), filled(512, 'a'), filled(512, 'a'), filled(512, 'a'),
                 "zz" + endMark}),
       filled(4096, 'a', "\r\n")},
      // The limit counts the converted text: 256 bytes a block here, each pair 13 10
      // one line end.
      {"converted text",
       [] {
         std::string file(memoBlockSize, '\0');
         for (int i = 0; i < 16 * 256; ++i) file += i % 2 == 0 ? "a\r" : "\n";
         return file + "zz" + endMark;
       }(),
       [] {
         std::string lines;
         for (int i = 0; i < 16 * 128; ++i) lines += "a\r\n";
         return lines + "\r\n";
       }()},
      // A lone line feed becomes a 13 and is no shorter: 8 blocks make 4096 bytes.
      {"lone line feeds count as line ends",
       [] {
         std::string file(memoBlockSize, '\0');
         for (int i = 0; i < 16 * 256; ++i) file += "a\n";
         return file + "zz" + endMark;
       }(),
       [] {
         std::string lines;
         for (int i = 0; i < 8 * 256; ++i) lines += "a\r\n";
         return lines + "\r\n";
       }()},
      // The gathered text is 4000 bytes after eight blocks of 500 bytes once
      // converted (letters and pairs 13 10, the eighth ending in a 13 whose LF is
      // first in the ninth): only the ninth takes it past, 511 bytes more.
      {"exactly 4000 bytes, then a block",
       [] {
         std::string file(memoBlockSize, '\0');
         std::string pairs;
         for (int pair = 0; pair < 12; ++pair) pairs += "\r\n";
         for (int block = 0; block < 7; ++block) file += std::string(488, 'a') + pairs;
         file += std::string(487, 'a') + pairs + "\r";
         file += "\n" + std::string(511, 'b');
         return file + "zz" + endMark;
       }(),
       [] {
         std::string pairs;
         for (int pair = 0; pair < 12; ++pair) pairs += "\r\n";
         std::string text;
         for (int block = 0; block < 7; ++block) text += std::string(488, 'a') + pairs;
         return text + std::string(487, 'a') + pairs + "\r\n" + std::string(511, 'b') + "\r\n";
       }()},
  };
  expectEach(cases);
}

TEST_P(MemoPrinterTest, BlocksPastTheEndOfTheFileReadAsZeros) {
  // The zeros hold no end mark: the text runs to the limit, and the stream drops
  // its NUL bytes.
  EXPECT_EQ(printed(memoFile({filled(512, 'a')}), "1"), filled(512, 'a', "\r\n"));
  output_.clear();
  EXPECT_EQ(printed(memoFile({}), "5"), "\r\n");
}

TEST_P(MemoPrinterTest, TheFieldTextNamesTheFirstBlockOrNone) {
  struct Case {
    std::string field;
    std::string stream;
  } cases[] = {
      {"2", "two\r\n"},
      {"    2", "two\r\n"},
      {"1.6", "two\r\n"},  // rounded to the nearest block
      {"0", ""},
      {"-1", ""},
      {"          ", ""},  // a record without a memo
      // Eight blocks of zeros past the end, the last of them 4194303, the last
      // block whose position is a 32-bit value.
      {"4194296", "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    output_.clear();
    EXPECT_EQ(printed(memoFile({"one" + endMark, "two" + endMark}), c.field), c.stream);
  }
}

TEST_P(MemoPrinterTest, ABlockBeyondThirtyTwoBitPositionsIsFailure63) {
  EXPECT_FAILURE(printed(memoFile({}), "4194304"), failure::FailureCode::badRecordNumber);
  // The gathering reaches block 4194304 after eight blocks.
  EXPECT_FAILURE(printed(memoFile({}), "4194297"), failure::FailureCode::badRecordNumber);
  EXPECT_FAILURE(printed(memoFile({}), "2147483648"), failure::FailureCode::overflow);
  EXPECT_EQ(output_.bytes(), "");  // nothing of a text is written before it is whole
}

INSTANTIATE_TEST_SUITE_P(Roads, MemoPrinterTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& road) {
                           return road.param ? "Direct" : "StepByStep";
                         });

}  // namespace
}  // namespace kalmirox::listing
