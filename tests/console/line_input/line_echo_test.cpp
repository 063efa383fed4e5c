// The echo of the typed line: the arithmetic of places, and the screen after each
// edit (rewritten from the first change, removed cells blanked, the cursor put
// back), wrapping over rows and scrolling at the bottom of the window.
#include "console/line_input/line_echo.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "run/run_state.h"
#include "support/fake_screen.h"

namespace kalmirox::console {
namespace {

using support::FakeScreen;

// The expected places below are written out for a width of 80: from column 43 a row has 38 cells
// left, and column W + 1 (81) stands for a full row whose wrap has not happened yet.
constexpr int W = lineWidth;

// Rows and columns count from 1. From {3, 43}, offset 38 lies 42 + 38 = 80 cells behind the start
// of row 3, which is one full row, hence {4, 1}. A start at column W + 1 is already 80 cells on,
// so its first character falls on the next row.
TEST(LinePlacesTest, CellsRunOverRowsOfTheScreensWidth) {
  struct Case {
    const char* name;
    int width;
    ScreenPosition start;
    int offset;
    ScreenPosition cell;
  } cases[] = {
      {"first character at the start", W, {3, 43}, 0, {3, 43}},
      {"last cell of the row", W, {3, 43}, 37, {3, 80}},
      {"next row", W, {3, 43}, 38, {4, 1}},
      {"two rows on", W, {3, 43}, 38 + 80, {5, 1}},
      {"start in the full-line state", W, {3, W + 1}, 0, {4, 1}},
      {"start at column 1", W, {1, 1}, 80, {2, 1}},
      {"start scrolled off the top", W, {0, 43}, 38, {1, 1}},
      {"last cell of a narrow row", 60, {3, 43}, 17, {3, 60}},
      {"next row of a narrow screen", 60, {3, 43}, 18, {4, 1}},
      {"two narrow rows on", 60, {3, 43}, 18 + 60, {5, 1}},
      {"narrow full-line state", 60, {3, 61}, 0, {4, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cellOf(c.start, c.offset, c.width), c.cell);
  }
}

// The two places differ only where the cursor stands on a character at column 1. With 38
// characters before it and 40 in all, writing goes on from {3, 81} while the cursor shows at {4,
// 1}. With 38 in all there is no character to stand on, and both stay at {3, 81}, so no new row is
// begun too early.
TEST(LinePlacesTest, WritingAndTheCursorAtTheEndStayBehindTheLastCell) {
  struct Case {
    const char* name;
    int width;
    ScreenPosition start;
    int cursor;
    int length;
    ScreenPosition write;
    ScreenPosition place;
  } cases[] = {
      {"empty line", W, {3, 43}, 0, 0, {3, 43}, {3, 43}},
      {"empty line in the full-line state", W, {3, W + 1}, 0, 0, {3, W + 1}, {3, W + 1}},
      {"on the first character of a line in the full-line state",
       W,
       {3, W + 1},
       0,
       5,
       {3, W + 1},
       {4, 1}},
      {"end of a line that fills its row", W, {3, 43}, 38, 38, {3, W + 1}, {3, W + 1}},
      {"on a character at column 1", W, {3, 43}, 38, 40, {3, W + 1}, {4, 1}},
      {"inside the row", W, {3, 43}, 2, 10, {3, 45}, {3, 45}},
      {"end of a line that fills a narrow row", 60, {3, 43}, 18, 18, {3, 61}, {3, 61}},
      {"on a character at column 1 of a narrow row", 60, {3, 43}, 18, 20, {3, 61}, {4, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(writePlace(c.start, c.cursor, c.width), c.write);
    EXPECT_EQ(cursorPlace(c.start, c.cursor, c.length, c.width), c.place);
  }
}

// The offset counts the cells in rows above row 1. A start at {0, 43} hides 80 - 42 = 38 of them;
// a start at {-1, 1} hides two whole rows, 160 cells or 120 on a narrow screen.
TEST(LinePlacesTest, LineStartAboveTheWindowIsRewrittenFromRowOne) {
  EXPECT_EQ(firstVisibleOffset({1, 43}, W), 0);
  EXPECT_EQ(firstVisibleOffset({0, 43}, W), 38);
  EXPECT_EQ(firstVisibleOffset({-1, 1}, W), 160);
  EXPECT_EQ(firstVisibleOffset({-1, 1}, 60), 120);
  EXPECT_EQ(cellOf({0, 43}, firstVisibleOffset({0, 43}, W), W), (ScreenPosition{1, 1}));
  EXPECT_EQ(cellOf({0, 43}, firstVisibleOffset({0, 43}, 60), 60), (ScreenPosition{1, 1}));
  // A place above the window becomes its first cell and loses its column; a place inside stays as
  // it is.
  EXPECT_EQ(insideWindow({0, 50}), (ScreenPosition{1, 1}));
  EXPECT_EQ(insideWindow({2, 50}), (ScreenPosition{2, 50}));
}

// A run whose console shows on a fake screen, with an echo begun at `start`.
class EchoTest : public ::testing::Test {
 protected:
  // The order matters: the screen must exist before the setup takes its address, and the echo is
  // made last, from a console that already has its screen, its typed line and its glyph mode.
  void begin(int windowRows, ScreenPosition start, int columns = W) {
    screen_.emplace(windowRows, start, columns);
    ConsoleSetup setup;
    setup.route = ConsoleRoute::screen;
    setup.inputIsConsole = true;
    setup.stream = &out_;
    setup.screen = &*screen_;
    theConsole().setUp(setup);
    theConsole().beginTypedLine();
    theConsole().setGlyphMode(true);
    echo_.emplace(theConsole());
  }
  // One show for each key, so the screen can be checked after every single edit. putPending comes
  // before state() and takeChange(), so that what is shown includes this key.
  void key(Key k) {
    editor_.feed(k);
    editor_.putPending();
    echo_->show(editor_.state(), editor_.takeChange());
  }
  // All characters are fed before the one show, so the echo gets the whole text as a single
  // change, unlike the separate shows of key().
  void type(const std::string& text) {
    for (char c : text) editor_.feed({KeyAction::enterCharacter, static_cast<std::uint8_t>(c)});
    editor_.putPending();
    echo_->show(editor_.state(), editor_.takeChange());
  }
  void press(KeyAction action, int times = 1) {
    for (int i = 0; i < times; ++i) key({action});
  }
  FakeScreen& screen() { return *screen_; }

  // The console flushes into the sink and the screen when the run ends: they outlive it.
  StringSink out_;
  std::optional<FakeScreen> screen_;
  run::RunState state_;
  // Declared after state_ and therefore destroyed before it, while the run still exists.
  std::optional<LineEcho> echo_;
  LineEditor editor_;
};

TEST_F(EchoTest, TypedLineWrapsAtTheRightEdgeAndTheCursorFollows) {
  begin(24, {3, 43});
  // Columns 43 to 80 are 38 cells, so this text fills the row exactly without starting the next.
  type(std::string(38, 'a'));
  EXPECT_EQ(screen().cursor(), (ScreenPosition{3, W + 1}));  // the full-line state
  type("bc");
  EXPECT_EQ(screen().row(4).substr(0, 2), "bc");
  EXPECT_EQ(screen().cursor(), (ScreenPosition{4, 3}));
  press(KeyAction::cursorLeft, 2);
  EXPECT_EQ(screen().cursor(), (ScreenPosition{4, 1}));
  press(KeyAction::cursorLeft);  // from column 1 to the last column of the row above
  EXPECT_EQ(screen().cursor(), (ScreenPosition{3, W}));
  press(KeyAction::cursorHome);
  EXPECT_EQ(screen().cursor(), (ScreenPosition{3, 43}));
  EXPECT_EQ(out_.bytes(), "");  // nothing reaches the stream
}

TEST_F(EchoTest, OnANarrowScreenTheLineWrapsAtItsEdge) {
  begin(24, {3, 43}, 60);
  type(std::string(18, 'a'));
  EXPECT_EQ(screen().cursor(), (ScreenPosition{3, 61}));  // the full-line state
  type("bc");
  EXPECT_EQ(screen().row(3).substr(42), std::string(18, 'a'));
  EXPECT_EQ(screen().row(4).substr(0, 2), "bc");
  // From {4, 3}, the steps are {4, 2}, {4, 1} and then {3, 60}, onto the last a.
  press(KeyAction::cursorLeft, 3);  // from column 1 to the last column of the row above
  EXPECT_EQ(screen().cursor(), (ScreenPosition{3, 60}));
  press(KeyAction::deleteUnder);  // the rest comes back over the edge
  EXPECT_EQ(screen().row(3).substr(42), std::string(17, 'a') + "b");
  EXPECT_EQ(screen().row(4).substr(0, 2), "c ");
}

TEST_F(EchoTest, EscBlanksTheCellsOfTheClearedLine) {
  begin(24, {5, 43});
  // The prompt fills columns 1 to 42, right up to the typed line, so blanking that starts one cell
  // too early would show.
  screen().fill({5, 1}, std::string(42, 'P'));
  type("ABCDEFGHIJKLMNOPQRST");  // 20 characters
  EXPECT_EQ(screen().cells({5, 43}, 20), "ABCDEFGHIJKLMNOPQRST");
  press(KeyAction::clearLine);
  EXPECT_EQ(screen().cells({5, 43}, 20), std::string(20, ' '));
  EXPECT_EQ(screen().cells({5, 1}, 42), std::string(42, 'P'));  // the prompt stays
  EXPECT_EQ(screen().cursor(), (ScreenPosition{5, 43}));
}

TEST_F(EchoTest, DeletionRewritesTheRestOverRowsAndBlanksTheLastCell) {
  begin(24, {1, 43});
  std::string line = std::string(38, 'a') + "XYZ";
  type(line);
  press(KeyAction::cursorHome);
  press(KeyAction::deleteUnder);
  // Of 41 characters 40 remain: 37 a's and X on row 1, Y and Z on row 2. The blank is the cell
  // that Z has left.
  EXPECT_EQ(screen().cells({1, 43}, 41), std::string(37, 'a') + "XYZ ");
  EXPECT_EQ(screen().cursor(), (ScreenPosition{1, 43}));
  press(KeyAction::cursorEnd);
  // The three deletions take Z, Y and X. X stood at {1, 80}, so the cursor must come back over the
  // row edge, and both rows need blanking.
  press(KeyAction::deleteLeft, 3);
  EXPECT_EQ(screen().row(2).substr(0, 3), "   ");
  EXPECT_EQ(screen().row(1)[79], ' ');
  EXPECT_EQ(screen().cursor(), (ScreenPosition{1, 80}));
  press(KeyAction::cursorHome);
  press(KeyAction::deleteToEnd);
  EXPECT_EQ(screen().row(1).substr(42), std::string(38, ' '));
}

TEST_F(EchoTest, InsertedCharactersPushTheRestRightOnTheScreen) {
  begin(24, {2, 1});
  type("ABC");
  press(KeyAction::cursorHome);
  press(KeyAction::toggleInsert);
  type("X");
  EXPECT_EQ(screen().row(2).substr(0, 4), "XABC");
  // The cursor ends behind the X, not behind the C that was rewritten last.
  EXPECT_EQ(screen().cursor(), (ScreenPosition{2, 2}));
}

TEST_F(EchoTest, LineThatRunsPastTheBottomScrollsAndItsStartMovesUp) {
  begin(3, {3, 43});
  type(std::string(38, 'a'));
  EXPECT_EQ(screen().scrolledRows(), 0);
  type("bbb");  // the 39th character makes a new row: the window scrolls
  EXPECT_EQ(screen().scrolledRows(), 1);
  EXPECT_EQ(screen().row(2).substr(42), std::string(38, 'a'));
  EXPECT_EQ(screen().row(3).substr(0, 3), "bbb");
  // The start was given as row 3; after one scrolled row the echo has to look for it in row 2, or
  // every later rewrite would land a row too low.
  press(KeyAction::cursorHome);
  EXPECT_EQ(screen().cursor(), (ScreenPosition{2, 43}));
  press(KeyAction::deleteUnder);  // rewritten where the line now stands
  EXPECT_EQ(screen().row(2).substr(42), std::string(37, 'a') + "b");
  EXPECT_EQ(screen().row(3).substr(0, 3), "bb ");
  EXPECT_EQ(screen().scrolledRows(), 1);
}

TEST_F(EchoTest, LineLongerThanTheWindowKeepsTheCursorInside) {
  begin(1, {1, 43});
  // Three scrolls from row 1 put the start at row -2. The cells above the window are then 38 + 80
  // + 80 = 198, which leaves two z's in view and the cursor at column 3.
  type(std::string(200, 'z'));            // takes three rows of a one-row window
  EXPECT_EQ(screen().scrolledRows(), 3);  // 38 + 80 + 80 + 2 characters: four rows
  EXPECT_EQ(screen().cursor(), (ScreenPosition{1, 3}));
  press(KeyAction::cursorHome);  // the start scrolled off: the cursor stays in the window
  EXPECT_EQ(screen().cursor(), (ScreenPosition{1, 1}));
  press(KeyAction::deleteUnder);  // only what the window still shows is rewritten
  // After the deletion 199 characters remain, of which 198 lie above the window: one z is left to
  // show, and the cell behind it is blanked.
  EXPECT_EQ(screen().row(1).substr(0, 2), "z ");
  EXPECT_EQ(screen().cursor(), (ScreenPosition{1, 1}));
}

TEST_F(EchoTest, BeepsRingTheScreensBell) {
  begin(24, {1, 1});
  press(KeyAction::beep, 2);
  EXPECT_EQ(screen().bells, 2);
  EXPECT_EQ(screen().cursor(), (ScreenPosition{1, 1}));
}

TEST_F(EchoTest, ControlCharactersShowAsGlyphCells) {
  begin(24, {1, 1});
  // Fed to the editor directly as characters, so no key decoding takes part. Each takes one cell
  // and moves the cursor by one, with the glyph mode that begin() switched on.
  type("\x01\x1a");
  EXPECT_EQ(screen().row(1).substr(0, 2), "\x01\x1a");
  EXPECT_EQ(screen().cursor(), (ScreenPosition{1, 3}));
}

// After a resize the line is laid out again from its start at the new width: the
// cells it showed at the old width are blanked where the screen kept them, the
// start moves left to the full-line state when it stood beyond the new edge, and
// the cursor goes back to its place.
TEST_F(EchoTest, AChangeOfWidthLaysTheLineOutAgain) {
  struct Case {
    const char* name;
    int fromWidth, toWidth;
    ScreenPosition start;  // behind a prompt of P cells filling the row up to it
    int length, cursor;
    std::vector<std::string> rows;  // rows 1 to 4 afterwards, trailing blanks cut
    ScreenPosition place;
  } cases[] = {
      {"narrower: the start beyond the edge",
       80,
       40,
       {1, 43},
       60,
       60,
       {std::string(40, 'P'), "abcdefghijklmnopqrstuvwxyzabcdefghijklmn", "opqrstuvwxyzabcdefgh",
        ""},
       {3, 21}},
      {"narrower: the start inside",
       80,
       40,
       {1, 11},
       45,
       2,
       {std::string(10, 'P') + "abcdefghijklmnopqrstuvwxyzabcd", "efghijklmnopqrs", "", ""},
       {1, 13}},
      {"wider: the rows the line ran over are blanked",
       40,
       80,
       {2, 3},
       60,
       10,
       {std::string(40, 'P'),
        "PP" + std::string("abcdefghijklmnopqrstuvwxyz") + "abcdefghijklmnopqrstuvwxyzabcdefgh", "",
        ""},
       {2, 13}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    editor_ = LineEditor();
    begin(10, c.start, c.fromWidth);
    const int prompt = (c.start.row - 1) * c.fromWidth + c.start.column - 1;
    screen().fill({1, 1}, std::string(static_cast<std::size_t>(prompt), 'P'));
    std::string line;
    for (int i = 0; i < c.length; ++i) line += static_cast<char>('a' + i % 26);
    type(line);
    press(KeyAction::cursorHome);
    for (int i = 0; i < c.cursor; ++i) press(KeyAction::cursorRight);
    EXPECT_FALSE(echo_->followWidth(editor_.state()));  // nothing changed yet
    screen().resize(10, c.toWidth);
    EXPECT_TRUE(echo_->followWidth(editor_.state()));
    for (int r = 1; r <= 4; ++r) {
      std::string shown = screen().row(r);
      for (char& cell : shown) cell = cell == 0 ? ' ' : cell;
      EXPECT_EQ(shown.substr(0, shown.find_last_not_of(' ') + 1),
                c.rows[static_cast<std::size_t>(r - 1)])
          << "row " << r;
    }
    EXPECT_EQ(screen().cursor(), c.place);
    // Editing goes on at the new width: the cursor's character deleted.
    if (c.cursor == c.length) continue;
    press(KeyAction::deleteUnder);
    EXPECT_EQ(screen().cells(c.place, 1),
              std::string(1, line[static_cast<std::size_t>(c.cursor) + 1]));
  }
}

}  // namespace
}  // namespace kalmirox::console
