/*
 * Edits a line held in memory, one key at a time, and records what the echo must redraw. Typed
 * characters gather in a pending batch and reach the line together, when the batch is full, when
 * another kind of key comes, or when the caller asks. Other keys therefore act on a line and
 * cursor that already include what was typed before them. Changes add up in one record until
 * takeChange hands it over and resets it.
 */
#include "console/line_input/line_editor.h"

#include <algorithm>
#include <utility>

namespace kalmirox::console {
namespace {

// Words, for the word moves, are runs of these; every other character separates them.
bool isWordCharacter(char c) {
  // Only ASCII digits and letters count; accented letters, with codes above 127, separate words.
  auto code = static_cast<unsigned char>(c);
  return (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') ||
         (code >= 'a' && code <= 'z');
}

// Whether the action switches insert mode off before it acts.
bool switchesInsertOff(KeyAction action) {
  switch (action) {
    case KeyAction::endInput:
    case KeyAction::cancelInsert:
    case KeyAction::clearLine:
    case KeyAction::deleteToEnd:
    case KeyAction::cursorHome:
    case KeyAction::cursorEnd:
    case KeyAction::cursorLeft:
    case KeyAction::cursorRight:
    case KeyAction::wordLeft:
    case KeyAction::wordRight:
    case KeyAction::breakInput:
      return true;
    case KeyAction::enterCharacter:
    case KeyAction::deleteLeft:
    case KeyAction::deleteUnder:
    case KeyAction::toggleInsert:
    case KeyAction::tab:
    case KeyAction::noEffect:
    case KeyAction::beep:
      return false;
  }
  return false;
}

}  // namespace

EditResult LineEditor::feed(Key key) {
  if (key.action == KeyAction::enterCharacter) {
    typeCharacter(key.character);
    return EditResult::more;
  }
  // This must come before the insert mode is switched off, so that the batch goes in under the
  // mode it was typed in. The length below is read afterwards for the same reason: the batch may
  // have lengthened the line.
  putPending();
  if (switchesInsertOff(key.action)) state_.insertMode = false;
  std::string& line = state_.line;
  int length = static_cast<int>(line.size());
  switch (key.action) {
    case KeyAction::enterCharacter:  // taken above
    // Its whole effect, insert mode off, has already happened above.
    case KeyAction::cancelInsert:
    case KeyAction::noEffect:
      break;
    case KeyAction::endInput:
      return EditResult::ended;
    case KeyAction::breakInput:
      return EditResult::brokenOff;
    case KeyAction::deleteLeft:
      // At position 0 the character under the cursor goes instead.
      if (state_.cursor > 0) {
        --state_.cursor;
        deleteAt(state_.cursor);
      } else if (length > 0) {
        deleteAt(0);
      }
      break;
    case KeyAction::deleteUnder:
      if (state_.cursor < length) deleteAt(state_.cursor);
      break;
    case KeyAction::clearLine:
      // An already empty line records no change, so the echo has nothing to rewrite.
      if (length > 0) change_.markFrom(0);
      line.clear();
      state_.cursor = 0;
      break;
    case KeyAction::deleteToEnd:
      if (state_.cursor < length) {
        change_.markFrom(state_.cursor);
        line.erase(static_cast<std::size_t>(state_.cursor));
      }
      break;
    case KeyAction::cursorHome:
      state_.cursor = 0;
      break;
    case KeyAction::cursorEnd:
      state_.cursor = length;
      break;
    case KeyAction::cursorLeft:
      if (state_.cursor > 0) --state_.cursor;
      break;
    case KeyAction::cursorRight:
      cursorRight();
      break;
    case KeyAction::wordLeft:
      wordLeft();
      break;
    case KeyAction::wordRight:
      wordRight();
      break;
    case KeyAction::toggleInsert:
      state_.insertMode = !state_.insertMode;
      break;
    case KeyAction::tab:
      tab();
      break;
    case KeyAction::beep:
      ++change_.beeps;
      break;
  }
  return EditResult::more;
}

void LineEditor::typeCharacter(std::uint8_t character) {
  state_.pending += static_cast<char>(character);
  if (static_cast<int>(state_.pending.size()) == batchLength) putPending();
}

void LineEditor::putPending() {
  if (state_.pending.empty()) return;
  // The pending text is emptied before the length check, so a refused batch is gone and cannot be
  // tried again with the next key.
  std::string batch = std::exchange(state_.pending, {});
  std::string& line = state_.line;
  auto at = static_cast<std::size_t>(state_.cursor);
  // Take a line of 250, the cursor at 245 and a batch of 10. Overwriting gives max(250, 255) =
  // 255, which fits; inserting gives 260, which is refused.
  std::size_t grown =
      state_.insertMode ? line.size() + batch.size() : std::max(line.size(), at + batch.size());
  if (grown > static_cast<std::size_t>(maxTypedLength)) {
    ++change_.beeps;
    return;
  }
  if (state_.insertMode) {
    line.insert(at, batch);
  } else {
    // replace stops at the end of the line, so a batch may run past it: "xyz" at position 2 of
    // "abc" gives "abxyz".
    line.replace(at, batch.size(), batch);
  }
  // Marked before the cursor moves on, since the change begins where the batch went in.
  change_.markFrom(state_.cursor);
  state_.cursor += static_cast<int>(batch.size());
}

LineChange LineEditor::takeChange() { return std::exchange(change_, {}); }

void LineEditor::deleteAt(int position) {
  state_.line.erase(static_cast<std::size_t>(position), 1);
  change_.markFrom(position);
}

// Behind the last character, Right types a blank.
void LineEditor::cursorRight() {
  if (state_.cursor < static_cast<int>(state_.line.size())) {
    ++state_.cursor;
  } else {
    // The blank only becomes pending: the cursor moves once the batch is put in, and in a full
    // line that batch is refused with a beep.
    typeCharacter(' ');
  }
}

// Back over separators, then over the word: the cursor stops on its first character.
void LineEditor::wordLeft() {
  const std::string& line = state_.line;
  // In "go to, " from position 7, the first loop backs over the blank and comma to 5, the second
  // over "to" to 3.
  int p = state_.cursor;
  while (p > 0 && !isWordCharacter(line[static_cast<std::size_t>(p - 1)])) --p;
  while (p > 0 && isWordCharacter(line[static_cast<std::size_t>(p - 1)])) --p;
  state_.cursor = p;
}

// On over the word, then over separators: the cursor stops on the next word or at the end.
void LineEditor::wordRight() {
  const std::string& line = state_.line;
  int length = static_cast<int>(line.size());
  // In "go to" from 0, the first loop stops at 2 and the second at 3, on the "t"; from inside the
  // last word both end at the line's length.
  int p = state_.cursor;
  while (p < length && isWordCharacter(line[static_cast<std::size_t>(p)])) ++p;
  while (p < length && !isWordCharacter(line[static_cast<std::size_t>(p)])) ++p;
  state_.cursor = p;
}

// Blanks, typed as characters, up to the next multiple of 8 positions.
void LineEditor::tab() {
  // At position 5 this is 3 blanks, at position 8 a full 8. feed has emptied the pending batch, so
  // the cursor is the true typing position, and 8 blanks at most cannot fill a batch of 16. In
  // overwrite mode they replace the characters they cover.
  int blanks = tabWidth - state_.cursor % tabWidth;
  for (int i = 0; i < blanks; ++i) typeCharacter(' ');
}

}  // namespace kalmirox::console
