// Key decoding for the line input: bytes in, key presses out, and the one table
// that says what each key does.
//
// Two byte sources feed it. Redirected standard input is taken byte for byte, each
// byte as if its key had been typed (`redirectedByte`): a zero byte is the character 254,
// a line feed is Enter, the other control codes are their Ctrl keys. The terminal sends escape
// sequences for its editing and function keys and UTF-8 for characters beyond ASCII;
// `TerminalKeyDecoder` turns them into the same key presses. `actionOf` then looks
// every key press up in the key table. A key the table does not name beeps.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>

namespace kalmirox::console {

// What a key does in the line input. Keys that act alike share one action.
enum class KeyAction : std::uint8_t {
  enterCharacter,  // the key's character is typed
  endInput,        // Enter
  cancelInsert,    // nothing but switching insert mode off (Ctrl+J)
  deleteLeft,      // Backspace
  deleteUnder,     // Del
  clearLine,       // Esc, Ctrl+U
  deleteToEnd,     // Ctrl+End, Ctrl+E
  cursorHome,      // Home, Ctrl+K
  cursorEnd,       // End, Ctrl+N
  cursorLeft,      // Left, Ctrl+]
  cursorRight,     // Right, Ctrl+\ (at the end of the line it types a blank)
  wordLeft,        // Ctrl+Left, Ctrl+B
  wordRight,       // Ctrl+Right, Ctrl+F
  toggleInsert,    // Ins, Ctrl+R
  tab,             // Tab: blanks up to the next multiple of 8
  breakInput,      // Ctrl+C: the break
  noEffect,        // Ctrl+T, F1 to F12: nothing, insert mode kept
  beep,            // every key the table does not name
};

// The keys of the terminal that are no bytes of their own.
enum class NamedKey : std::uint8_t {
  none,  // the key press is its byte
  up,
  down,
  left,
  right,
  home,
  end,
  insert,
  del,
  pageUp,
  pageDown,
  backspace,  // the terminal's Backspace key, byte 127
  backTab,    // Shift+Tab
  f1,
  f2,
  f3,
  f4,
  f5,
  f6,
  f7,
  f8,
  f9,
  f10,
  f11,
  f12,
  unknown,  // a sequence that names no key here, or one cut off
};

// Modifier bits, as the terminal's modifier parameter (minus 1) carries them.
enum ModifierBit : std::uint8_t { shiftHeld = 1, altHeld = 2, ctrlHeld = 4, metaHeld = 8 };

// One key press: a typed byte (`key` none, `byte` its code) or a named key,
// either with the modifiers held. A typed byte with altHeld is Alt with that key.
struct KeyPress {
  NamedKey key = NamedKey::none;
  std::uint8_t byte = 0;
  std::uint8_t modifiers = 0;
  friend constexpr bool operator==(KeyPress, KeyPress) = default;
};

constexpr KeyPress typed(std::uint8_t byte) { return {NamedKey::none, byte, 0}; }
constexpr KeyPress named(NamedKey key, std::uint8_t modifiers = 0) { return {key, 0, modifiers}; }

// A key press with its meaning: the action and, for enterCharacter, the character.
struct Key {
  KeyAction action = KeyAction::beep;
  std::uint8_t character = 0;  // 1..255 for enterCharacter, else 0
  friend constexpr bool operator==(Key, Key) = default;
};

// What the key press does, from the key table.
Key actionOf(KeyPress press);

// A byte of redirected standard input, taken as if its key had been typed: the
// zero byte is the character 254, and a line feed, this host's line end, is Enter
// as CR is (so a CR LF pair ends the line at its CR). Every other byte is its own
// key; at the keyboard Ctrl+J keeps its own meaning.
constexpr KeyPress redirectedByte(std::uint8_t byte) {
  switch (byte) {
    case 0:
      return typed(254);
    case '\n':
      return typed('\r');
    default:
      return typed(byte);
  }
}

// How long the rest of an escape sequence or a UTF-8 character may take to arrive,
// for every reader of the terminal's keys: after it a lone ESC counts as the Esc
// key and a cut-off sequence as an unknown key (TerminalKeyDecoder::timeOut).
constexpr std::chrono::milliseconds escapeDelay{100};

// The longest escape sequence kept whole; longer ones are read to their end and
// count as unknown keys.
constexpr int maxSequenceBytes = 16;

// Turns the terminal's bytes into key presses, one byte at a time.
//
// A byte that completes a key press yields it; one that continues an escape
// sequence or a UTF-8 character yields nothing yet. A lone ESC is the Esc key only
// when no further byte follows in time: the reader then calls `timeOut`. A
// sequence broken off by a byte that cannot continue it gives an unknown key, and
// that byte is decoded afresh. So every byte ends in some key press: nothing is
// held for ever, and a decoder fed any bytes never yields more than
// `maxPressesPerByte` presses for one byte.
class TerminalKeyDecoder {
 public:
  static constexpr int maxPressesPerByte = 4;
  struct Presses {
    std::array<KeyPress, maxPressesPerByte> presses{};
    int count = 0;
    void add(KeyPress press) { presses[static_cast<std::size_t>(count++)] = press; }
    const KeyPress* begin() const { return presses.data(); }
    const KeyPress* end() const { return presses.data() + count; }
  };

  Presses feed(std::uint8_t byte);
  // No byte came in time: what is held becomes a key press (a lone ESC the Esc key,
  // a cut-off sequence an unknown key, the bytes of a cut-off UTF-8 character
  // their own characters).
  Presses timeOut();
  // True while bytes are held that the next byte may continue.
  bool holding() const { return state_ != State::idle; }

 private:
  enum class State : std::uint8_t {
    idle,
    escape,       // ESC read
    control,      // ESC [ read: parameters, intermediates, a final byte follow
    singleShift,  // ESC O read: the same form
    consoleFkey,  // ESC [ [ read (the Linux console's F1 to F5): one letter follows
    utf8,         // a UTF-8 lead byte read, continuation bytes follow
  };

  KeyPress finishSequence(std::uint8_t finalByte) const;
  void heldUtf8AsCharacters(Presses& out);
  void reset();

  State state_ = State::idle;
  // The parameter and intermediate bytes of the sequence, up to maxSequenceBytes.
  std::array<std::uint8_t, maxSequenceBytes> sequence_{};
  int sequenceLength_ = 0;
  bool overlong_ = false;  // the sequence passed maxSequenceBytes
  // The UTF-8 character being read: its bytes so far and how many it has in all.
  std::array<std::uint8_t, 4> utf8_{};
  int utf8Length_ = 0;
  int utf8Needed_ = 0;
  bool altPrefix_ = false;  // an ESC came before the key now read: Alt is held
};

}  // namespace kalmirox::console
