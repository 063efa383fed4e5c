#include "console/keyboard/key_decoder.h"

#include <algorithm>
#include <iterator>

#include "text/text.h"

namespace kalmirox::console {
namespace {

// Bytes from 32 on are characters; the table names the control codes that are
// characters too.
constexpr std::uint8_t firstPlainCharacter = 32;
constexpr std::uint8_t escapeByte = 27;
constexpr std::uint8_t deleteByte = 127;  // what the terminal's Backspace key sends

struct KeyBinding {
  KeyPress press;
  KeyAction action;
};

constexpr std::uint8_t ctrl(char letter) { return static_cast<std::uint8_t>(letter & 0x1F); }

// The key table: which keys act alike. A key press that is not listed here is a
// character when it is a byte from 32 on without modifiers, and beeps otherwise
// (Up, Down, PgUp, PgDn, Ctrl+Home, Shift+Tab, Ctrl+G, Ctrl+L, Alt with any key,
// the function keys with Shift, Ctrl or Alt, unknown sequences).
constexpr KeyBinding keyTable[] = {
    // Control codes that are typed as characters.
    {typed(ctrl('A')), KeyAction::enterCharacter},
    {typed(ctrl('D')), KeyAction::enterCharacter},
    {typed(ctrl('O')), KeyAction::enterCharacter},
    {typed(ctrl('P')), KeyAction::enterCharacter},
    {typed(ctrl('Q')), KeyAction::enterCharacter},
    {typed(ctrl('S')), KeyAction::enterCharacter},
    {typed(ctrl('V')), KeyAction::enterCharacter},
    {typed(ctrl('W')), KeyAction::enterCharacter},
    {typed(ctrl('X')), KeyAction::enterCharacter},
    {typed(ctrl('Y')), KeyAction::enterCharacter},
    {typed(ctrl('Z')), KeyAction::enterCharacter},
    // Editing keys, with the Ctrl letters that act alike.
    {typed(ctrl('M')), KeyAction::endInput},  // Enter
    {typed(ctrl('J')), KeyAction::cancelInsert},
    {typed(ctrl('H')), KeyAction::deleteLeft},
    {named(NamedKey::backspace), KeyAction::deleteLeft},
    {named(NamedKey::del), KeyAction::deleteUnder},
    {named(NamedKey::del, shiftHeld), KeyAction::deleteUnder},
    {typed(escapeByte), KeyAction::clearLine},
    {typed(ctrl('U')), KeyAction::clearLine},
    {named(NamedKey::end, ctrlHeld), KeyAction::deleteToEnd},
    {typed(ctrl('E')), KeyAction::deleteToEnd},
    {named(NamedKey::home), KeyAction::cursorHome},
    {named(NamedKey::home, shiftHeld), KeyAction::cursorHome},
    {typed(ctrl('K')), KeyAction::cursorHome},
    {named(NamedKey::end), KeyAction::cursorEnd},
    {named(NamedKey::end, shiftHeld), KeyAction::cursorEnd},
    {typed(ctrl('N')), KeyAction::cursorEnd},
    {named(NamedKey::left), KeyAction::cursorLeft},
    {named(NamedKey::left, shiftHeld), KeyAction::cursorLeft},
    {typed(ctrl(']')), KeyAction::cursorLeft},
    {named(NamedKey::right), KeyAction::cursorRight},
    {named(NamedKey::right, shiftHeld), KeyAction::cursorRight},
    {typed(ctrl('\\')), KeyAction::cursorRight},
    {named(NamedKey::left, ctrlHeld), KeyAction::wordLeft},
    {typed(ctrl('B')), KeyAction::wordLeft},
    {named(NamedKey::right, ctrlHeld), KeyAction::wordRight},
    {typed(ctrl('F')), KeyAction::wordRight},
    {named(NamedKey::insert), KeyAction::toggleInsert},
    {named(NamedKey::insert, shiftHeld), KeyAction::toggleInsert},
    {typed(ctrl('R')), KeyAction::toggleInsert},
    {typed(ctrl('I')), KeyAction::tab},
    {typed(ctrl('C')), KeyAction::breakInput},
    {typed(ctrl('T')), KeyAction::noEffect},
    {named(NamedKey::f1), KeyAction::noEffect},
    {named(NamedKey::f2), KeyAction::noEffect},
    {named(NamedKey::f3), KeyAction::noEffect},
    {named(NamedKey::f4), KeyAction::noEffect},
    {named(NamedKey::f5), KeyAction::noEffect},
    {named(NamedKey::f6), KeyAction::noEffect},
    {named(NamedKey::f7), KeyAction::noEffect},
    {named(NamedKey::f8), KeyAction::noEffect},
    {named(NamedKey::f9), KeyAction::noEffect},
    {named(NamedKey::f10), KeyAction::noEffect},
    {named(NamedKey::f11), KeyAction::noEffect},
    {named(NamedKey::f12), KeyAction::noEffect},
};

// The keys of the sequences: a CSI or SS3 sequence by its final letter
// (ESC [ A, ESC O P, ...), and ESC [ n ~ by its number n (VT220 and the Linux
// console; 7 and 8 are rxvt's Home and End).
struct SequenceKey {
  int code;
  NamedKey key;
};

constexpr SequenceKey letterKeys[] = {
    {'A', NamedKey::up},   {'B', NamedKey::down}, {'C', NamedKey::right},   {'D', NamedKey::left},
    {'H', NamedKey::home}, {'F', NamedKey::end},  {'Z', NamedKey::backTab}, {'P', NamedKey::f1},
    {'Q', NamedKey::f2},   {'R', NamedKey::f3},   {'S', NamedKey::f4},
};

constexpr SequenceKey tildeKeys[] = {
    {1, NamedKey::home}, {7, NamedKey::home}, {2, NamedKey::insert}, {3, NamedKey::del},
    {4, NamedKey::end},  {8, NamedKey::end},  {5, NamedKey::pageUp}, {6, NamedKey::pageDown},
    {11, NamedKey::f1},  {12, NamedKey::f2},  {13, NamedKey::f3},    {14, NamedKey::f4},
    {15, NamedKey::f5},  {17, NamedKey::f6},  {18, NamedKey::f7},    {19, NamedKey::f8},
    {20, NamedKey::f9},  {21, NamedKey::f10}, {23, NamedKey::f11},   {24, NamedKey::f12},
};

template <std::size_t N>
NamedKey keyFor(const SequenceKey (&keys)[N], int code) {
  for (const SequenceKey& entry : keys) {
    if (entry.code == code) return entry.key;
  }
  return NamedKey::unknown;
}

// The numeric parameters of a sequence: at most two, separated by ";". False for
// anything else (private markers, intermediates, more parameters).
bool readParameters(const std::uint8_t* bytes, int length, std::array<int, 2>& numbers,
                    int& count) {
  numbers = {0, 0};
  count = 0;
  bool inNumber = false;
  for (int i = 0; i < length; ++i) {
    std::uint8_t byte = bytes[i];
    if (byte >= '0' && byte <= '9') {
      if (!inNumber) {
        if (count == 2) return false;
        ++count;
        inNumber = true;
      }
      int& number = numbers[static_cast<std::size_t>(count - 1)];
      number = std::min(number * 10 + (byte - '0'), 9999);
    } else if (byte == ';') {
      if (!inNumber) return false;
      inNumber = false;
    } else {
      return false;
    }
  }
  return count == 0 || inNumber;
}

bool isFinalByte(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }
bool isSequenceByte(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x3F; }

}  // namespace

Key actionOf(KeyPress press) {
  if (press.key == NamedKey::none && press.modifiers == 0 && press.byte >= firstPlainCharacter) {
    return {KeyAction::enterCharacter, press.byte};
  }
  const KeyBinding* found = std::find_if(std::begin(keyTable), std::end(keyTable),
                                         [&](const KeyBinding& b) { return b.press == press; });
  if (found == std::end(keyTable)) return {KeyAction::beep, 0};
  if (found->action == KeyAction::enterCharacter) return {found->action, press.byte};
  return {found->action, 0};
}

void TerminalKeyDecoder::reset() {
  state_ = State::idle;
  sequenceLength_ = 0;
  overlong_ = false;
  utf8Length_ = 0;
  utf8Needed_ = 0;
  altPrefix_ = false;
}

// The key press of a complete sequence; its parameter bytes are in sequence_.
KeyPress TerminalKeyDecoder::finishSequence(std::uint8_t finalByte) const {
  std::array<int, 2> numbers{};
  int count = 0;
  if (overlong_ || !readParameters(sequence_.data(), sequenceLength_, numbers, count)) {
    return named(NamedKey::unknown);
  }
  NamedKey key = NamedKey::unknown;
  int modifierParameter = 1;
  if (finalByte == '~') {
    if (count == 0) return named(NamedKey::unknown);
    key = keyFor(tildeKeys, numbers[0]);
    if (count == 2) modifierParameter = numbers[1];
  } else {
    key = keyFor(letterKeys, finalByte);
    // A letter key carries no parameter, or "1;m" with its modifiers m.
    if (count == 1 && numbers[0] != 1) return named(NamedKey::unknown);
    if (count == 2) {
      if (numbers[0] != 1) return named(NamedKey::unknown);
      modifierParameter = numbers[1];
    }
  }
  if (modifierParameter < 1 || modifierParameter > 16) return named(NamedKey::unknown);
  return named(key, static_cast<std::uint8_t>(modifierParameter - 1));
}

void TerminalKeyDecoder::heldUtf8AsCharacters(Presses& out) {
  for (int i = 0; i < utf8Length_; ++i) {
    KeyPress press = typed(utf8_[static_cast<std::size_t>(i)]);
    if (i == 0 && altPrefix_) press.modifiers = altHeld;
    out.add(press);
  }
}

TerminalKeyDecoder::Presses TerminalKeyDecoder::feed(std::uint8_t byte) {
  Presses out;
  switch (state_) {
    case State::idle:
      break;
    case State::escape:
      if (byte == '[') {
        state_ = State::control;
        return out;
      }
      if (byte == 'O') {
        state_ = State::singleShift;
        return out;
      }
      if (byte == escapeByte) {  // the first ESC stood alone: the Esc key
        out.add(typed(escapeByte));
        return out;
      }
      // ESC before a key: Alt with that key.
      state_ = State::idle;
      altPrefix_ = true;
      break;
    case State::control:
      if (sequenceLength_ == 0 && byte == '[') {
        state_ = State::consoleFkey;
        return out;
      }
      [[fallthrough]];
    case State::singleShift:
      if (isSequenceByte(byte)) {
        if (sequenceLength_ < maxSequenceBytes) {
          sequence_[static_cast<std::size_t>(sequenceLength_++)] = byte;
        } else {
          overlong_ = true;
        }
        return out;
      }
      if (isFinalByte(byte)) {
        out.add(finishSequence(byte));
        reset();
        return out;
      }
      out.add(named(NamedKey::unknown));  // cut off; the byte starts afresh
      reset();
      break;
    case State::consoleFkey:
      if (byte >= 'A' && byte <= 'E') {
        out.add(named(static_cast<NamedKey>(static_cast<int>(NamedKey::f1) + (byte - 'A'))));
        reset();
        return out;
      }
      out.add(named(NamedKey::unknown));
      reset();
      if (isFinalByte(byte)) return out;
      break;
    case State::utf8:
      if (text::isUtf8Continuation(byte)) {
        utf8_[static_cast<std::size_t>(utf8Length_++)] = byte;
        if (utf8Length_ < utf8Needed_) return out;
        char32_t codePoint = utf8_[0] & (0x7F >> utf8Needed_);
        for (int i = 1; i < utf8Length_; ++i) {
          codePoint = codePoint << 6 | (utf8_[static_cast<std::size_t>(i)] & 0x3F);
        }
        std::uint8_t character = text::cp437FromUnicode(codePoint);
        KeyPress press = character != 0 ? typed(character) : named(NamedKey::unknown);
        if (altPrefix_) press.modifiers = altHeld;
        out.add(press);
        reset();
        return out;
      }
      heldUtf8AsCharacters(out);  // not UTF-8 after all: the bytes are characters
      reset();
      break;
  }

  // A byte that begins a key press.
  if (byte == escapeByte) {
    state_ = State::escape;
    altPrefix_ = false;
    return out;
  }
  if (int length = text::utf8SequenceLength(byte); length != 0) {
    state_ = State::utf8;
    utf8_[0] = byte;
    utf8Length_ = 1;
    utf8Needed_ = length;
    return out;
  }
  KeyPress press = byte == deleteByte ? named(NamedKey::backspace) : typed(byte);
  if (altPrefix_) press.modifiers = static_cast<std::uint8_t>(press.modifiers | altHeld);
  altPrefix_ = false;
  out.add(press);
  return out;
}

TerminalKeyDecoder::Presses TerminalKeyDecoder::timeOut() {
  Presses out;
  switch (state_) {
    case State::idle:
      return out;
    case State::escape:
      out.add(typed(escapeByte));
      break;
    case State::control:
    case State::singleShift:
    case State::consoleFkey:
      out.add(named(NamedKey::unknown));
      break;
    case State::utf8:
      heldUtf8AsCharacters(out);
      break;
  }
  reset();
  return out;
}

}  // namespace kalmirox::console
