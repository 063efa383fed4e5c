// The line editor driven by key sequences: the line, the cursor and insert mode
// each sequence leaves, the batches of pending characters and their limit.
#include "console/line_input/line_editor.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kalmirox::console {
namespace {

// One step of a key sequence: a key, or the moment no further key is waiting
// (the keyboard then puts the pending characters in).
struct Step {
  // Not looked at when idle is set, because run() tests idle first. A step stands for a key or a
  // pause, never both.
  Key key;
  bool idle = false;
};

// The cast to an unsigned byte is needed because char may be signed, and the braces do not accept
// a narrowing char. Codes above 127 then arrive as 128 to 255.
Step ch(char c) { return {{KeyAction::enterCharacter, static_cast<std::uint8_t>(c)}}; }
const Step enter{{KeyAction::endInput}};
const Step backspace{{KeyAction::deleteLeft}};
const Step del{{KeyAction::deleteUnder}};
const Step esc{{KeyAction::clearLine}};
const Step ctrlEnd{{KeyAction::deleteToEnd}};
const Step home{{KeyAction::cursorHome}};
const Step end{{KeyAction::cursorEnd}};
const Step left{{KeyAction::cursorLeft}};
const Step right{{KeyAction::cursorRight}};
const Step wordLeft{{KeyAction::wordLeft}};
const Step wordRight{{KeyAction::wordRight}};
const Step ins{{KeyAction::toggleInsert}};
const Step tab{{KeyAction::tab}};
const Step ctrlJ{{KeyAction::cancelInsert}};
const Step ctrlT{{KeyAction::noEffect}};
const Step beepKey{{KeyAction::beep}};
// The empty key is only there to reach the second member; run() calls putPending() for this step
// and feeds nothing.
const Step idle{{}, true};

// Characters typed one after the other.
std::vector<Step> type(const std::string& text) {
  // No idle step is added here, so the last characters of the text are still pending when the
  // sequence ends. A caller that compares the line has to add a pause or a key that puts them in.
  std::vector<Step> steps;
  for (char c : text) steps.push_back(ch(c));
  return steps;
}

// The left side is taken by value and extended, so a sequence used several times, such as the
// 250-character one below, stays as it was.
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Outcome {
  std::string line;
  int cursor = 0;
  bool insertMode = false;
  int beeps = 0;
  // Holds what the last fed key returned. Idle steps leave it alone, and it stays at more when no
  // key was fed.
  EditResult last = EditResult::more;
};

// Plays the steps on a fresh editor, so no line, cursor or insert mode carries over between cases.
// The result shows only characters that have gone into the line; those still pending at the end
// are missing from it.
Outcome run(const std::vector<Step>& steps) {
  LineEditor editor;
  Outcome out;
  for (const Step& step : steps) {
    if (step.idle) {
      editor.putPending();
    } else {
      out.last = editor.feed(step.key);
    }
    // takeChange() hands over the record and starts a new one, so the beeps must be added up after
    // each step.
    out.beeps += editor.takeChange().beeps;
  }
  out.line = editor.state().line;
  out.cursor = editor.state().cursor;
  out.insertMode = editor.state().insertMode;
  return out;
}

TEST(LineEditorTest, KeySequencesGiveTheirLineAndCursor) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::string line;
    // Counts from 0, so a cursor behind the last character equals the length of the line. In the
    // insert mode case, X goes in at 0 and gives XABC with the cursor at 1, Right moves to 2 and
    // ends insert mode, and Y then replaces the B: XAYC, cursor 3.
    int cursor;
  } cases[] = {
      {"ABC Left Left Backspace", type("ABC") + std::vector{left, left, backspace}, "BC", 0},
      {"a further Backspace at 0 deletes the character under the cursor",
       type("ABC") + std::vector{left, left, backspace, backspace}, "C", 0},
      {"Backspace at 0 of a one-character line empties it",
       type("A") + std::vector{home, backspace}, "", 0},
      {"Backspace on an empty line", {backspace}, "", 0},
      {"Backspace at the end", type("ABC") + std::vector{backspace}, "AB", 2},
      {"insert mode and Right switching it off",
       type("ABC") + std::vector{home, ins, ch('X'), right, ch('Y')}, "XAYC", 3},
      {"overwrite replaces and lengthens",
       type("ABC") + std::vector{left, ch('x'), ch('y'), ch('z')}, "ABxyz", 5},
      {"Right at the end enters a blank", type("AB") + std::vector{right, right, ch('C')}, "AB  C",
       5},
      {"Tab at position 3 enters five blanks", type("abc") + std::vector{tab, ch('d')}, "abc     d",
       9},
      {"Tab at position 8 enters eight", type("12345678") + std::vector{tab},
       "12345678" + std::string(8, ' '), 16},
      {"Tab in insert mode inserts", type("ab") + std::vector{home, ins, tab}, "        ab", 8},
      {"Del under the cursor", type("ABC") + std::vector{home, del}, "BC", 0},
      {"Del at the end does nothing", type("ABC") + std::vector{del}, "ABC", 3},
      {"Esc clears and goes home", type("ABCDEF") + std::vector{left, esc}, "", 0},
      {"Ctrl+End deletes to the end", type("ABCDEF") + std::vector{left, left, left, ctrlEnd},
       "ABC", 3},
      {"Home and End", type("ABC") + std::vector{home, ch('x'), end, ch('y')}, "xBCy", 4},
      {"Left at 0 does nothing", type("A") + std::vector{home, left}, "A", 0},
      {"Ctrl+J and Ctrl+T change nothing", type("AB") + std::vector{ctrlJ, ctrlT}, "AB", 2},
      {"a meaningless key leaves the line", type("AB") + std::vector{beepKey}, "AB", 2},
      {"a name with a comma and quotes is taken whole", type("a,\"b\" 'c'"), "a,\"b\" 'c'", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The closing pause puts in what was typed last. Without it a case ending in characters, such
    // as the one with the comma and quotes, would compare a line that lacks them.
    Outcome out = run(c.steps + std::vector{idle});
    EXPECT_EQ(out.line, c.line);
    EXPECT_EQ(out.cursor, c.cursor);
  }
}

TEST(LineEditorTest, WordMovesStopOnTheFirstCharacterOfAWord) {
  // Words are runs of 0-9, A-Z and a-z; everything else separates them.
  const std::string line = "ab1 ,.C:\\x-9 ";  // words: ab1 (0), C (6), x (9), 9 (11)
  struct Case {
    const char* name;
    // Position from which the word move starts, counted from 0; 13 is the end of this 13-character
    // line.
    int from;
    Step key;
    int to;
  } cases[] = {
      {"left from the end passes the blank", 13, wordLeft, 11},
      {"left from inside a word goes to its start", 2, wordLeft, 0},
      {"left from the first character of a word goes to the word before", 6, wordLeft, 0},
      {"left over separators and a word", 11, wordLeft, 9},
      {"left at 0 stays", 0, wordLeft, 0},
      {"right from inside a word goes to the next", 1, wordRight, 6},
      {"right from a separator goes to the next word", 4, wordRight, 6},
      {"right over a one-letter word", 6, wordRight, 9},
      {"right from the last word goes to the end", 11, wordRight, 13},
      {"right from a separator before the last word", 10, wordRight, 11},
      {"right at the end stays", 13, wordRight, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Thirteen characters do not fill a batch of 16, so they all wait until Home puts them in and
    // then moves to 0.
    std::vector<Step> steps = type(line) + std::vector{home};
    // The start is reached by single Rights from 0. It must not lie beyond 13, because a Right at
    // the end would enter a blank and lengthen the line.
    for (int i = 0; i < c.from; ++i) steps.push_back(right);
    steps.push_back(c.key);
    Outcome out = run(steps);
    // A changed line would make the expected positions meaningless, so the test stops here instead
    // of comparing cursors.
    ASSERT_EQ(out.line, line);
    EXPECT_EQ(out.cursor, c.to);
  }
}

TEST(LineEditorTest, KeysThatActSwitchInsertModeOffAsTheTableSays) {
  struct Case {
    const char* name;
    Step key;
    bool insertAfter;
  } cases[] = {
      {"Enter", enter, false},
      {"Ctrl+J", ctrlJ, false},
      {"Esc", esc, false},
      {"Ctrl+End", ctrlEnd, false},
      {"Home", home, false},
      {"End", end, false},
      {"Left", left, false},
      {"Right", right, false},
      {"Ctrl+Left", wordLeft, false},
      {"Ctrl+Right", wordRight, false},
      {"Backspace", backspace, true},
      {"Del", del, true},
      {"Tab", tab, true},
      {"Ctrl+T", ctrlT, true},
      {"a beeping key", beepKey, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Left comes before Ins because it would switch insert mode off again. It also puts the cursor
    // on the C, so that Right moves inside the line and Del has a character to delete.
    Outcome out = run(type("ABC") + std::vector{left, ins, c.key});
    EXPECT_EQ(out.insertMode, c.insertAfter);
  }
  // The mode is a toggle: a second Ins takes back the first.
  EXPECT_FALSE(run({ins, ins}).insertMode);
  EXPECT_EQ(run({ch('A'), enter}).last, EditResult::ended);
  EXPECT_EQ(run({ch('A'), Step{{KeyAction::breakInput}}}).last, EditResult::brokenOff);
}

TEST(LineEditorTest, PendingCharactersGoInAsOneBatch) {
  // The editor is used directly, not through run(), because the test looks at the line and the
  // pending characters between keys.
  LineEditor editor;
  for (char c : std::string("ABCDEFGHIJKLMNO"))
    editor.feed({KeyAction::enterCharacter, static_cast<std::uint8_t>(c)});
  EXPECT_EQ(editor.state().line, "");  // 15 wait
  EXPECT_EQ(editor.state().pending, "ABCDEFGHIJKLMNO");
  // Waiting characters are not yet part of the line, so they leave no change in the record.
  EXPECT_EQ(editor.takeChange().firstChanged, LineChange::unchanged);
  editor.feed({KeyAction::enterCharacter, 'P'});  // the 16th puts them in
  EXPECT_EQ(editor.state().line, "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(editor.state().pending, "");
  EXPECT_EQ(editor.state().cursor, 16);
  // The batch went in at cursor 0, so 0 is the first changed position, not the 15 of the key that
  // set it off.
  EXPECT_EQ(editor.takeChange().firstChanged, 0);

  editor.feed({KeyAction::enterCharacter, 'Q'});
  // The order shows in the result: if Home moved first, the Q would replace the A at 0 instead of
  // landing at 16.
  editor.feed({KeyAction::cursorHome});  // an editing key puts the pending one in first
  EXPECT_EQ(editor.state().line, "ABCDEFGHIJKLMNOPQ");
  EXPECT_EQ(editor.state().cursor, 0);
  EXPECT_EQ(editor.takeChange().firstChanged, 16);
}

TEST(LineEditorTest, ThreeHundredCharactersInBatchesKeepTheFirst240AndTheLast12) {
  std::string typed;
  // Codes 33 to 122 in a cycle of 90, which is no multiple of 16. Neighbouring batches therefore
  // differ, and a batch kept or dropped in the wrong place shows up in the comparison.
  for (int i = 0; i < 300; ++i) typed += static_cast<char>('!' + i % 90);
  // No pause is needed at the end, since Enter puts in the 12 characters that still wait.
  Outcome out = run(type(typed) + std::vector{enter});
  // 15 batches of 16 go in; the 16th would pass 255, so it and the two full
  // batches after it are refused, each with a beep; the last 12 fit.
  EXPECT_EQ(out.line, typed.substr(0, 240) + typed.substr(288));
  // 240 + 12. Refused batches are not cut to fit, so the line ends up short of 255.
  EXPECT_EQ(out.line.size(), 252u);
  EXPECT_EQ(out.beeps, 3);
  EXPECT_EQ(out.last, EditResult::ended);
}

TEST(LineEditorTest, BatchPassingTheLimitIsRefusedWholeAndTheInputGoesOn) {
  std::vector<Step> steps;
  // Fifteen batches of 16 go in by themselves; the last 10 characters wait for the pause that
  // follows.
  for (int i = 0; i < 250; ++i) steps.push_back(ch('a'));
  steps.push_back(idle);  // the line holds 250
  Outcome out = run(steps + type("123456") + std::vector{idle});
  // 250 + 6 would be 256, so none of the six goes in, not even the five that had room.
  EXPECT_EQ(out.line, std::string(250, 'a'));
  EXPECT_EQ(out.beeps, 1);
  out = run(steps + type("12345") + std::vector{idle});
  EXPECT_EQ(out.line, std::string(250, 'a') + "12345");  // exactly 255 fits
  EXPECT_EQ(out.beeps, 0);
  // In overwrite mode only the growth counts.
  out = run(steps + std::vector{home} + type("1234567890123456") + std::vector{idle});
  // The cursor stood at 0, so the 16 digits replace 16 characters and the length stays 250: 16
  // digits and 234 letters.
  EXPECT_EQ(out.line, "1234567890123456" + std::string(234, 'a'));
  EXPECT_EQ(out.beeps, 0);
  // Right at the end of a full line types a blank that does not fit.
  out = run(steps + type("12345") + std::vector{idle, right, idle, ch('x'), idle});
  EXPECT_EQ(out.line.size(), 255u);
  // One beep for the blank and one for the x. The pause after each key keeps them from being
  // counted as one batch.
  EXPECT_EQ(out.beeps, 2);
}

TEST(LineEditorTest, ChangeRecordNamesTheFirstPositionThatChanged) {
  struct Case {
    const char* name;
    // All steps but the last only prepare the line; the change record is compared for the last one
    // alone.
    std::vector<Step> last;
    int firstChanged;
  } cases[] = {
      {"cursor moves change nothing", {home, right, end, left, wordLeft}, LineChange::unchanged},
      {"Backspace", {left, backspace}, 3},
      {"Esc", {esc}, 0},
      {"Ctrl+End", {left, left, ctrlEnd}, 3},
      {"a batch at the cursor", {left, left, ch('x'), idle}, 3},
      {"Esc on an empty line", {esc, esc}, LineChange::unchanged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineEditor editor;
    for (char x : std::string("ABCDE"))
      editor.feed({KeyAction::enterCharacter, static_cast<std::uint8_t>(x)});
    editor.putPending();
    // Drops the record of typing ABCDE, which would otherwise report position 0 in every case.
    editor.takeChange();
    // Does what run() does for a step, but on an editor that stays in reach, so that records can
    // be taken between the steps.
    auto apply = [&](const Step& step) {
      if (step.idle) {
        editor.putPending();
      } else {
        editor.feed(step.key);
      }
    };
    // Written as i + 1 < size so that the last step is left over for the measurement, and so that
    // nothing is subtracted from an unsigned size.
    for (std::size_t i = 0; i + 1 < c.last.size(); ++i) apply(c.last[i]);
    // Throws away what the preparing steps changed. In the "Esc on an empty line" case the first
    // Esc empties the line, and only the second, which finds nothing to clear, is measured.
    editor.takeChange();
    apply(c.last.back());
    LineChange change = editor.takeChange();
    EXPECT_EQ(change.firstChanged, c.firstChanged);
  }
}

}  // namespace
}  // namespace kalmirox::console
