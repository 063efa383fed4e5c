// The line editor: a machine fed one key at a time that edits the typed line and
// says whether the input goes on, ended with Enter, or was broken off.
//
// It only keeps the line; it writes nothing. After each key it reports what changed
// (`takeChange`), and the echo (line_echo.h) brings the screen up to date.
#pragma once

#include <cstdint>
#include <string>

#include "console/keyboard/key_decoder.h"

namespace kalmirox::console {

// The longest typed line.
constexpr int maxTypedLength = 255;
// Typed characters are put into the line in batches of at most this many.
constexpr int batchLength = 16;
// Tab enters blanks up to the next multiple of this many positions.
constexpr int tabWidth = 8;

// The typed line and how the editor stands.
//
// Invariants: 0 <= cursor <= line.size() <= maxTypedLength; no byte of `line` or
// `pending` is 0; between keys pending.size() < batchLength (the 16th pending
// character puts the batch in at once).
struct LineState {
  std::string line;         // the characters put in so far, code page 437 codes 1..255
  int cursor = 0;           // 0 (before the first character) to line.size() (behind the last)
  bool insertMode = false;  // off: a batch replaces what is under and behind the cursor
  std::string pending;      // typed characters read but not yet put into the line
};

// What the last keys changed, for the echo.
struct LineChange {
  static constexpr int unchanged = -1;
  // The first position whose character changed, appeared or went; unchanged if none.
  int firstChanged = unchanged;
  int beeps = 0;  // bells to sound, one per refused batch or meaningless key

  void markFrom(int position) {
    if (firstChanged == unchanged || position < firstChanged) firstChanged = position;
  }
};

enum class EditResult : std::uint8_t {
  more,       // the input goes on
  ended,      // Enter: the line is complete
  brokenOff,  // Ctrl+C: the break
};

class LineEditor {
 public:
  // Each input starts with an empty line, the cursor at 0, insert mode off and
  // nothing pending.
  LineEditor() = default;

  // One key. A character joins the pending ones (the 16th puts the batch in); any
  // other key first puts the pending batch in and then acts.
  // REQUIRES: a character key carries a character from 1 to 255.
  EditResult feed(Key key);
  // Puts the pending characters into the line at the cursor as one batch: inserted
  // in insert mode, over the characters under and behind the cursor otherwise. A
  // batch that would make the line longer than maxTypedLength is dropped whole
  // with a beep. Nothing happens when nothing is pending.
  void putPending();

  const LineState& state() const { return state_; }
  bool hasPending() const { return !state_.pending.empty(); }
  // What changed since the last call; the record starts afresh.
  LineChange takeChange();

 private:
  void typeCharacter(std::uint8_t character);
  void deleteAt(int position);
  void cursorRight();
  void wordLeft();
  void wordRight();
  void tab();

  LineState state_;
  LineChange change_;
};

}  // namespace kalmirox::console
