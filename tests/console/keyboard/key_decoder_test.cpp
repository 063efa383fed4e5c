// Key decoding: the key table for typed bytes, redirected bytes, and the terminal's
// escape sequences and UTF-8 characters.
#include "console/keyboard/key_decoder.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace kalmirox::console {
namespace {

using namespace std::string_view_literals;

// Every key press the decoder gives for `bytes`, with a time-out after them.
std::vector<KeyPress> decode(std::string_view bytes) {
  // A new decoder for each call, so bytes held back by one test case cannot join the first bytes
  // of the next.
  TerminalKeyDecoder decoder;
  std::vector<KeyPress> presses;
  for (char byte : bytes) {
    // One byte can give no press, when it may be the start of something longer, or several: the
    // Enter in ESC [ 1 Enter gives the beep for the broken sequence and then its own key. Hence
    // the inner loop.
    for (KeyPress p : decoder.feed(static_cast<std::uint8_t>(byte))) presses.push_back(p);
  }
  // Stands for the silence after the last byte. Without it a lone ESC or a cut-off sequence would
  // still be held, and its key would be missing from the result.
  for (KeyPress p : decoder.timeOut()) presses.push_back(p);
  // Checked here so that each byte string passed through this helper also proves that a single
  // time-out empties the decoder.
  EXPECT_FALSE(decoder.holding());
  return presses;
}

// What the keys of `bytes` do, typed at the terminal.
std::vector<Key> keysOf(std::string_view bytes) {
  std::vector<Key> keys;
  // The test goes through both stages, decoder and key table, and the result can differ from the
  // table alone: byte 127 comes out as deleteLeft here, while actionOf(typed(127)) is character
  // 127.
  for (KeyPress p : decode(bytes)) keys.push_back(actionOf(p));
  return keys;
}

Key act(KeyAction action) { return {action, 0}; }
Key character(std::uint8_t c) { return {KeyAction::enterCharacter, c}; }

// The place in the array is the code, so an entry added or dropped shifts all that follow: entry
// 13 must stay endInput for Enter and entry 27 clearLine for Esc.
TEST(KeyTableTest, ControlCodesAreCharactersOrTheirEditingKeys) {
  // Code by code, 0 to 31, as typed at the terminal.
  const Key expected[32] = {
      act(KeyAction::beep),
      character(1),
      act(KeyAction::wordLeft),
      act(KeyAction::breakInput),
      character(4),
      act(KeyAction::deleteToEnd),
      act(KeyAction::wordRight),
      act(KeyAction::beep),  // Ctrl+G
      act(KeyAction::deleteLeft),
      act(KeyAction::tab),
      act(KeyAction::cancelInsert),
      act(KeyAction::cursorHome),
      act(KeyAction::beep),
      act(KeyAction::endInput),  // Ctrl+L, Enter
      act(KeyAction::cursorEnd),
      character(15),
      character(16),
      character(17),
      act(KeyAction::toggleInsert),
      character(19),
      act(KeyAction::noEffect),
      act(KeyAction::clearLine),  // Ctrl+T, Ctrl+U
      character(22),
      character(23),
      character(24),
      character(25),
      character(26),
      act(KeyAction::clearLine),  // Esc
      act(KeyAction::cursorRight),
      act(KeyAction::cursorLeft),  // Ctrl+\, Ctrl+]
      act(KeyAction::beep),
      act(KeyAction::beep),
  };
  for (int code = 0; code < 32; ++code) {
    SCOPED_TRACE(code);
    // typed() goes round the decoder, so code 27 is the Esc key at once, with no wait for the rest
    // of a sequence.
    EXPECT_EQ(actionOf(typed(static_cast<std::uint8_t>(code))), expected[code]);
  }
}

// The values take in both ends of the range and both sides of 127/128, where a signed char would
// turn negative. 127 is a plain character in this table; the decoder is what makes the terminal's
// byte 127 a Backspace.
TEST(KeyTableTest, BytesFrom32OnAreCharacters) {
  for (int code : {32, 65, 126, 127, 128, 132, 254, 255}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(actionOf(typed(static_cast<std::uint8_t>(code))),
              character(static_cast<std::uint8_t>(code)));
  }
}

// Bytes 0 and 10 are the two whose key depends on the source: typed, 0 beeps and 10 is
// cancelInsert; redirected, they are character 254 and endInput.
TEST(KeyTableTest, RedirectedZeroByteIsCharacter254LineFeedEnterAndOtherBytesTheirOwnKeys) {
  EXPECT_EQ(actionOf(redirectedByte(0)), character(254));
  // A line feed ends a redirected line; typed at the terminal, Ctrl+J only
  // switches insert mode off (the table above).
  EXPECT_EQ(actionOf(redirectedByte(10)), act(KeyAction::endInput));
  EXPECT_EQ(actionOf(redirectedByte(127)), character(127));  // no Backspace key in a file
  // From here on, redirected bytes have the same keys as the typed codes: 13 ends the input, 27
  // clears the line and 3 breaks.
  EXPECT_EQ(actionOf(redirectedByte(13)), act(KeyAction::endInput));
  EXPECT_EQ(actionOf(redirectedByte(27)), act(KeyAction::clearLine));
  EXPECT_EQ(actionOf(redirectedByte(3)), act(KeyAction::breakInput));
}

// Each case is one whole sequence and must give exactly one key. The number before ~ picks the key
// (1 and 7 are both Home), and a second parameter is the modifier: 2 Shift, 3 Alt, 5 Ctrl. So ESC
// [ 1 ; 5 D is Ctrl+Left, wordLeft. An unknown combination beeps once, and a huge number must not
// wrap round to a known key.
TEST(TerminalKeyDecoderTest, EscapeSequencesOfTheCommonTerminals) {
  struct Case {
    const char* name;
    // Alt+a and Alt+7 are written as two adjoining literals because a \x escape takes in every hex
    // digit after it: "\x1ba" would be read as the single escape 1BA, not as ESC and a letter.
    std::string_view bytes;
    Key key;
  } cases[] = {
      {"xterm Left", "\x1b[D", act(KeyAction::cursorLeft)},
      {"xterm Right", "\x1b[C", act(KeyAction::cursorRight)},
      {"application Left", "\x1bOD", act(KeyAction::cursorLeft)},
      {"application Right", "\x1bOC", act(KeyAction::cursorRight)},
      {"Up beeps", "\x1b[A", act(KeyAction::beep)},
      {"application Down beeps", "\x1bOB", act(KeyAction::beep)},
      {"xterm Home", "\x1b[H", act(KeyAction::cursorHome)},
      {"xterm End", "\x1b[F", act(KeyAction::cursorEnd)},
      {"application Home", "\x1bOH", act(KeyAction::cursorHome)},
      {"application End", "\x1bOF", act(KeyAction::cursorEnd)},
      {"VT220 Home", "\x1b[1~", act(KeyAction::cursorHome)},
      {"VT220 End", "\x1b[4~", act(KeyAction::cursorEnd)},
      {"rxvt Home", "\x1b[7~", act(KeyAction::cursorHome)},
      {"rxvt End", "\x1b[8~", act(KeyAction::cursorEnd)},
      {"Ins", "\x1b[2~", act(KeyAction::toggleInsert)},
      {"Del", "\x1b[3~", act(KeyAction::deleteUnder)},
      {"PgUp beeps", "\x1b[5~", act(KeyAction::beep)},
      {"PgDn beeps", "\x1b[6~", act(KeyAction::beep)},
      {"Backspace key (127)", "\x7f", act(KeyAction::deleteLeft)},
      {"Ctrl+Left", "\x1b[1;5D", act(KeyAction::wordLeft)},
      {"Ctrl+Right", "\x1b[1;5C", act(KeyAction::wordRight)},
      {"Ctrl+End", "\x1b[1;5F", act(KeyAction::deleteToEnd)},
      {"VT220 Ctrl+End", "\x1b[4;5~", act(KeyAction::deleteToEnd)},
      {"Ctrl+Home beeps", "\x1b[1;5H", act(KeyAction::beep)},
      {"Ctrl+PgUp beeps", "\x1b[5;5~", act(KeyAction::beep)},
      {"Shift+Tab beeps", "\x1b[Z", act(KeyAction::beep)},
      {"Shift+Left moves like Left", "\x1b[1;2D", act(KeyAction::cursorLeft)},
      {"Alt+Left beeps", "\x1b[1;3D", act(KeyAction::beep)},
      {"Ctrl+Del beeps", "\x1b[3;5~", act(KeyAction::beep)},
      {"xterm F1", "\x1bOP", act(KeyAction::noEffect)},
      {"xterm F4", "\x1bOS", act(KeyAction::noEffect)},
      {"VT220 F1", "\x1b[11~", act(KeyAction::noEffect)},
      {"F5", "\x1b[15~", act(KeyAction::noEffect)},
      {"F6", "\x1b[17~", act(KeyAction::noEffect)},
      {"F10", "\x1b[21~", act(KeyAction::noEffect)},
      {"F11", "\x1b[23~", act(KeyAction::noEffect)},
      {"F12", "\x1b[24~", act(KeyAction::noEffect)},
      {"Linux console F1", "\x1b[[A", act(KeyAction::noEffect)},
      {"Linux console F5", "\x1b[[E", act(KeyAction::noEffect)},
      {"Shift+F1 beeps", "\x1b[1;2P", act(KeyAction::beep)},
      {"Ctrl+F5 beeps", "\x1b[15;5~", act(KeyAction::beep)},
      {"F13 (VT220) beeps", "\x1b[25~", act(KeyAction::beep)},
      {"Alt+a beeps",
       "\x1b"
       "a",
       act(KeyAction::beep)},
      {"Alt+7 beeps",
       "\x1b"
       "7",
       act(KeyAction::beep)},
      {"Alt+Backspace beeps", "\x1b\x7f", act(KeyAction::beep)},
      {"unknown final byte beeps", "\x1b[1;5X", act(KeyAction::beep)},
      {"private parameters beep", "\x1b[?1~", act(KeyAction::beep)},
      {"three parameters beep", "\x1b[1;2;3~", act(KeyAction::beep)},
      {"no number before ~ beeps", "\x1b[~", act(KeyAction::beep)},
      {"intermediate byte beeps", "\x1b[1 q", act(KeyAction::beep)},
      {"huge parameter beeps", "\x1b[99999999999999~", act(KeyAction::beep)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Comparing with a one-element list also catches a sequence that ends too early and lets its
    // last bytes through as typed characters.
    EXPECT_EQ(keysOf(c.bytes), std::vector<Key>{c.key});
  }
}

TEST(TerminalKeyDecoderTest, LoneEscIsTheEscKeyOnlyWhenNothingFollowsInTime) {
  TerminalKeyDecoder decoder;
  // No press yet, since 27 may open a sequence. The decoder is told of the time-out by a call, so
  // the test needs no real waiting.
  EXPECT_EQ(decoder.feed(27).count, 0);
  EXPECT_TRUE(decoder.holding());
  TerminalKeyDecoder::Presses presses = decoder.timeOut();
  // ASSERT, not EXPECT: the next check reads the first press, which must exist.
  ASSERT_EQ(presses.count, 1);
  EXPECT_EQ(actionOf(presses.presses[0]), act(KeyAction::clearLine));
  EXPECT_FALSE(decoder.holding());
  EXPECT_EQ(decoder.timeOut().count, 0);  // nothing held, nothing given

  // Esc twice: the first stands alone as soon as the second comes.
  EXPECT_EQ(keysOf("\x1b\x1b"),
            (std::vector<Key>{act(KeyAction::clearLine), act(KeyAction::clearLine)}));
  // The second ESC is held as a possible start in its turn, so ESC [ D after it is still read as
  // Left.
  EXPECT_EQ(keysOf("\x1b\x1b[D"),
            (std::vector<Key>{act(KeyAction::clearLine), act(KeyAction::cursorLeft)}));
}

// A sequence cut off gives one beep for all its bytes, never the bytes as characters. A control
// code that breaks it is then decoded from scratch: in ESC [ 2 ESC [ D the second ESC causes the
// beep and opens the sequence for Left. A wrong letter after ESC [ [ is different: it belongs to
// the unknown key, so Z vanishes in the beep and only q is typed.
TEST(TerminalKeyDecoderTest, CutOffSequencesBeepAndTheBreakingByteCountsAfresh) {
  struct Case {
    const char* name;
    std::string_view bytes;
    std::vector<Key> keys;
  } cases[] = {
      {"ESC [ timed out", "\x1b[", {act(KeyAction::beep)}},
      {"ESC O timed out", "\x1bO", {act(KeyAction::beep)}},
      {"parameters timed out", "\x1b[1;5", {act(KeyAction::beep)}},
      {"Linux console prefix timed out", "\x1b[[", {act(KeyAction::beep)}},
      {"Enter inside a sequence", "\x1b[1\r", {act(KeyAction::beep), act(KeyAction::endInput)}},
      {"Ctrl+C inside a sequence", "\x1b[\x03", {act(KeyAction::beep), act(KeyAction::breakInput)}},
      {"a new sequence inside one",
       "\x1b[2\x1b[D",
       {act(KeyAction::beep), act(KeyAction::cursorLeft)}},
      {"Linux console prefix with a wrong letter",
       "\x1b[[Zq",
       {act(KeyAction::beep), character('q')}},
      {"Linux console prefix broken by Enter",
       "\x1b[[\r",
       {act(KeyAction::beep), act(KeyAction::endInput)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(keysOf(c.bytes), c.keys);
  }
}

// The 503 bytes from ESC to ~ must give a single beep, however many of them the decoder keeps; the
// x behind them shows that it is back to plain typing.
TEST(TerminalKeyDecoderTest, OverlongSequenceIsReadToItsEndAsOneUnknownKey) {
  std::string bytes = "\x1b[" + std::string(500, '1') + "~x";
  EXPECT_EQ(keysOf(bytes), (std::vector<Key>{act(KeyAction::beep), character('x')}));
}

// C3 A4 is code point E4, which has code 84 in code page 437. A complete character without a code
// there beeps once. Bytes that do not form a character are each entered with their own value
// instead, so a lone E4 stays E4, and E2 95 Enter gives three keys.
TEST(TerminalKeyDecoderTest, Utf8CharactersBecomeTheirCodePage437Codes) {
  struct Case {
    const char* name;
    std::string_view bytes;
    std::vector<Key> keys;
  } cases[] = {
      {"a umlaut", "\xc3\xa4", {character(0x84)}},
      {"sharp s", "\xc3\x9f", {character(0xE1)}},
      {"box drawing, three bytes", "\xe2\x95\x94", {character(0xC9)}},
      {"no-break space", "\xc2\xa0", {character(0xFF)}},
      {"euro sign has no code: beeps", "\xe2\x82\xac", {act(KeyAction::beep)}},
      {"four-byte character beeps", "\xf0\x9f\x98\x80", {act(KeyAction::beep)}},
      {"Alt with a umlaut beeps", "\x1b\xc3\xa4", {act(KeyAction::beep)}},
      {"a lone Latin-1 byte is its own character", "\xe4", {character(0xE4)}},
      {"a lead byte broken off by a letter", "\xe4x", {character(0xE4), character('x')}},
      {"two bytes of three, then Enter",
       "\xe2\x95\r",
       {character(0xE2), character(0x95), act(KeyAction::endInput)}},
      {"a stray continuation byte", "\x84", {character(0x84)}},
      {"bytes that lead nothing", "\xc0\xff", {character(0xC0), character(0xFF)}},
      {"broken off by ESC", "\xc3\x1b[D", {character(0xC3), act(KeyAction::cursorLeft)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(keysOf(c.bytes), c.keys);
  }
}

// Whatever the bytes, each ends in key presses: none is lost for ever and the
// decoder never holds more than one key's bytes.
TEST(TerminalKeyDecoderTest, AnyBytesEndInKeyPressesAndNothingIsHeldAfterTheTimeOut) {
  // The fixed seed makes a failing run repeatable, though the distributions may yield other bytes
  // with another standard library.
  std::mt19937 random(1234);
  std::uniform_int_distribution<int> anyByte(0, 255);
  // The upper bound is the last index of the array below and must change with its size.
  std::uniform_int_distribution<int> sequenceByte(0, 7);
  // The pieces sequences are built from, plus one valid UTF-8 pair. Even rounds draw from all 256
  // values, where ESC is rare; odd rounds draw from these eight, so sequences often begin, nest
  // and break off.
  const std::uint8_t interesting[] = {27, '[', 'O', ';', '1', '~', 0xC3, 0xA4};
  for (int round = 0; round < 200; ++round) {
    TerminalKeyDecoder decoder;
    int fed = 0;
    int given = 0;
    for (int i = 0; i < 200; ++i) {
      auto byte = static_cast<std::uint8_t>(round % 2 == 0 ? anyByte(random)
                                                           : interesting[sequenceByte(random)]);
      TerminalKeyDecoder::Presses presses = decoder.feed(byte);
      ++fed;
      given += presses.count;
      for (KeyPress p : presses) {
        Key key = actionOf(p);
        if (key.action == KeyAction::enterCharacter) {
          // Character 0 must not be entered from the terminal: the zero byte beeps there.
          EXPECT_NE(key.character, 0);
        }
      }
    }
    given += decoder.timeOut().count;
    EXPECT_FALSE(decoder.holding());
    EXPECT_GT(given, 0);
    // Each press uses up at least one byte, so there are never more presses than bytes: ESC [ D is
    // three bytes and one press, E2 95 Enter three bytes and three presses.
    EXPECT_LE(given, fed);
  }
}

}  // namespace
}  // namespace kalmirox::console
