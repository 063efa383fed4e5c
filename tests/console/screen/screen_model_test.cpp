// The screen model: the screen route's byte table, wrapping after 80 cells (or
// a narrower terminal's width), the tab rule, the control bytes, scrolling the
// text window, and where the cursor starts. Assertions look at cells and the cursor, never at
// terminal bytes.
#include "console/screen/screen_model.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_test_support.h"
#include "text/text.h"

namespace kalmirox::console {
namespace {

using namespace std::string_view_literals;

// The cursor column after the last cell of a row has been written. The row does not wrap at that
// moment, only when something further has to be placed.
constexpr int fullLine = lineWidth + 1;

void put(ScreenModel& screen, std::string_view bytes, bool asGlyph = false) {
  // The cast keeps codes above 127 from turning negative where char is signed.
  for (char byte : bytes) screen.putByte(static_cast<std::uint8_t>(byte), asGlyph);
}

// Takes the other way into the model, the one for host output, where CR and LF act separately.
void putHost(ScreenModel& screen, std::string_view bytes) {
  for (char byte : bytes) screen.putHostByte(static_cast<std::uint8_t>(byte));
}

// Blanks at the end of a row do not appear in the result, so an untouched row compares equal to
// "".
std::string row(const ScreenModel& screen, int number) { return shownRow(screen.rowBytes(number)); }

// Counts what a painter would be told of.
struct Recorder final : ScreenModel::Observer {
  // Only the number of cells matters here; where they are put is checked on the model itself.
  void cellPut(ScreenPosition, std::uint8_t) override { ++cells; }
  void scrolledUp() override { ++scrolls; }
  void cleared() override { ++clears; }
  void bellRung() override { ++bells; }
  int cells = 0, scrolls = 0, clears = 0, bells = 0;
};

TEST(ScreenModelTest, ByteTableOutsideGlyphMode) {
  struct Case {
    const char* name;
    std::string_view bytes;
    // Rows and columns count from 1. After "AB" the cursor is at column 3, and byte 28 takes it to
    // 4 without writing a cell.
    ScreenPosition cursor;
    std::string row1, row2;
    int bells = 0;
  } cases[] = {
      {"plain bytes are cells", "AB", {1, 3}, "AB", ""},
      {"CR is a new line", "A\rB", {2, 2}, "A", "B"},
      {"LF is a new line", "A\nB", {2, 2}, "A", "B"},
      {"VT homes the cursor", "AB\x0B", {1, 1}, "AB", ""},
      {"VT then a cell overwrites", "AB\rC\x0BX", {1, 2}, "XB", "C"},
      {"the bell rings and does not move", "A\x07", {1, 2}, "A", "", 1},
      {"28 moves right", "AB\x1C", {1, 4}, "AB", ""},
      {"29 moves left", "AB\x1D", {1, 2}, "AB", ""},
      {"30 on row 1 does nothing", "AB\x1E", {1, 3}, "AB", ""},
      {"31 moves down", "AB\x1F", {2, 3}, "AB", ""},
      {"30 after 31 comes back", "AB\x1F\x1E", {1, 3}, "AB", ""},
      {"29 at column 1 goes to column 80 of the row above", "\r\x1D", {1, 80}, "", ""},
      {"29 at row 1 column 1 stays", "\x1D", {1, 1}, "", ""},
      {"backspace, escape and 26 are cells", "\x08\x1B\x1A", {1, 4}, "\x08\x1B\x1A", ""},
      {"bytes 1 to 6 and 14 to 25 are cells", "\x01\x06\x0E\x19", {1, 5}, "\x01\x06\x0E\x19", ""},
      {"bytes 127 to 255 are cells", "\x7F\x81\xE1\xFF", {1, 5}, "\x7F\x81\xE1\xFF", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Of the 25 rows the text window takes 24. A new screen for each case keeps cells and cursor
    // apart.
    ScreenModel screen(25, {1, 1});
    Recorder recorder;
    screen.setObserver(&recorder);
    put(screen, c.bytes);
    EXPECT_EQ(screen.cursor(), c.cursor);
    EXPECT_EQ(row(screen, 1), c.row1);
    EXPECT_EQ(row(screen, 2), c.row2);
    EXPECT_EQ(recorder.bells, c.bells);
  }
}

TEST(ScreenModelTest, NulIsABlankCellThatTakesItsColumn) {
  ScreenModel screen(25, {1, 1});
  put(screen, "NAME\0\0\0X"sv);
  EXPECT_EQ(screen.cursor(), (ScreenPosition{1, 9}));
  EXPECT_EQ(screen.cell({1, 5}), 0);
  EXPECT_EQ(screen.cell({1, 8}), 'X');
  EXPECT_EQ(text::glyphUtf8(0), " ");
}

TEST(ScreenModelTest, EightyCellsFillTheRowAndTheEightyFirstWraps) {
  {
    ScreenModel screen(25, {1, 1});
    put(screen, std::string(80, 'x'));
    EXPECT_EQ(screen.cursor(), (ScreenPosition{1, fullLine}));  // full-line state
    put(screen, "\r");
    // If the 80th cell had already wrapped, the CR would lead to row 3 and leave row 2 empty.
    EXPECT_EQ(screen.cursor(), (ScreenPosition{2, 1}));  // one row, no empty row after it
    EXPECT_EQ(row(screen, 2), "");
  }
  {
    ScreenModel screen(25, {1, 1});
    put(screen, std::string(80, 'x') + "y");
    EXPECT_EQ(row(screen, 1), std::string(80, 'x'));
    EXPECT_EQ(row(screen, 2), "y");
    EXPECT_EQ(screen.cursor(), (ScreenPosition{2, 2}));
  }
  {
    ScreenModel screen(25, {1, 1});  // cut wherever the row ends, words or not
    std::string text;
    // 200 characters: two full rows of 80 and 40 on the third, which leaves the cursor at column
    // 41.
    for (int i = 0; i < 40; ++i) text += "word ";
    put(screen, text);
    EXPECT_EQ(row(screen, 1), text.substr(0, 79));  // the 80th cell is a blank
    EXPECT_EQ(row(screen, 2), text.substr(80, 79));
    EXPECT_EQ(row(screen, 3), text.substr(160, 39));
    EXPECT_EQ(screen.cursor(), (ScreenPosition{3, 41}));
  }
}

TEST(ScreenModelTest, TabWritesBlanksUpToTheNextStopOrTheFullLine) {
  struct Case {
    const char* name;
    int column;  // where the tab is written
    ScreenPosition cursor;
    // Stops lie at columns 1, 9, 17 up to 73, and the next one would be 81, the full-line column.
    // From column 74 the tab therefore writes 81 - 74 = 7 blanks.
    int blanks;
  } cases[] = {
      {"column 1", 1, {1, 9}, 8},
      {"column 8", 8, {1, 9}, 1},
      {"column 9 writes a whole stop", 9, {1, 17}, 8},
      {"column 73", 73, {1, fullLine}, 8},
      {"column 74", 74, {1, fullLine}, 7},
      {"column 80", 80, {1, fullLine}, 1},
      {"column 81: a new line and 8 blanks", fullLine, {2, 9}, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenModel screen(25, {1, 1});
    // One character fewer than the column, so that the cursor stands on it. For column 81 that is
    // a complete row.
    put(screen, std::string(static_cast<std::size_t>(c.column - 1), 'x'));
    Recorder recorder;
    // Attached only after the filling characters, so that it counts the blanks of the tab alone.
    screen.setObserver(&recorder);
    put(screen, "\t");
    EXPECT_EQ(screen.cursor(), c.cursor);
    EXPECT_EQ(recorder.cells, c.blanks);
  }
}

TEST(ScreenModelTest, CursorMovesStopAtTheWindowsEdges) {
  ScreenModel screen(5, {1, 1});  // window rows 1 to 4
  struct Case {
    const char* name;
    ScreenPosition from;
    std::uint8_t byte;
    ScreenPosition to;
  } cases[] = {
      {"right from column 80 to the next row", {2, 80}, 28, {3, 1}},
      {"right from the full-line state to the next row", {2, fullLine}, 28, {3, 1}},
      {"right on the bottom row stays on column 80", {4, 80}, 28, {4, 80}},
      {"right from the bottom row's full-line state shows column 80", {4, fullLine}, 28, {4, 80}},
      {"left from the full-line state", {2, fullLine}, 29, {2, 79}},
      {"left from column 1 to the row above", {3, 1}, 29, {2, 80}},
      {"up keeps the column", {3, 17}, 30, {2, 17}},
      {"down on the bottom row does nothing", {4, 17}, 31, {4, 17}},
      {"VT from anywhere", {4, 50}, 11, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts the cursor in place without writing cells, so the cases can share one screen. It
    // accepts the full-line column as well.
    screen.moveCursor(c.from);
    screen.putByte(c.byte, false);
    // In the full-line state the cursor counts as standing on column 80. One step left therefore
    // ends at 79, and a step right on the bottom row shows 80.
    EXPECT_EQ(screen.cursor(), c.to);
  }
}

// A terminal of 60 columns: W is 60, and everything that follows W moves with it.
TEST(ScreenModelTest, ANarrowScreenWrapsTabsAndMovesAtItsOwnWidth) {
  // Not a multiple of 8, so the last tab stop is 57 and the next would be 65. A tab from 57 has to
  // end at the full line, column 61, after 4 blanks.
  constexpr int w = 60;
  {
    ScreenModel screen(25, {1, 1}, w);
    EXPECT_EQ(screen.columns(), w);
    put(screen, std::string(w, 'x'));
    EXPECT_EQ(screen.cursor(), (ScreenPosition{1, w + 1}));  // full-line state
    put(screen, "y");
    EXPECT_EQ(row(screen, 1), std::string(w, 'x'));
    EXPECT_EQ(row(screen, 2), "y");
    // Starts at column 2 of row 2: 59 cells complete that row and the 60th goes to row 3.
    putHost(screen, std::string(w, 'r'));  // a failure report wraps at W as well
    EXPECT_EQ(row(screen, 2), "y" + std::string(w - 1, 'r'));
    EXPECT_EQ(row(screen, 3), "r");
    EXPECT_EQ(screen.cursor(), (ScreenPosition{3, 2}));
  }
  struct Case {
    const char* name;
    ScreenPosition from;
    std::uint8_t byte;
    ScreenPosition to;
  } cases[] = {
      {"tab at column 57 fills to the full line", {2, 57}, 9, {2, w + 1}},
      {"tab at column 58", {2, 58}, 9, {2, w + 1}},
      {"tab at column 49 stops at 57", {2, 49}, 9, {2, 57}},
      {"right from column W to the next row", {2, w}, 28, {3, 1}},
      {"right on the bottom row stays on column W", {4, w}, 28, {4, w}},
      {"left from column 1 to column W of the row above", {3, 1}, 29, {2, w}},
      {"left from the full-line state", {2, w + 1}, 29, {2, w - 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenModel screen(5, {1, 1}, w);
    screen.moveCursor(c.from);
    screen.putByte(c.byte, false);
    EXPECT_EQ(screen.cursor(), c.to);
  }
  // A cursor past W, where the terminal's own cursor may stand, is the full-line state.
  EXPECT_EQ(ScreenModel(25, {3, 75}, w).cursor(), (ScreenPosition{3, w + 1}));
}

TEST(ScreenModelTest, FormFeedClearsTheWindowAndHomesTheCursor) {
  ScreenModel screen(5, {1, 1});
  // Text on all four rows of the window, so a row left uncleared would be noticed.
  put(screen, "one\rtwo\rthree\rfour");
  Recorder recorder;
  screen.setObserver(&recorder);
  put(screen, "\x0C");
  EXPECT_EQ(screen.cursor(), (ScreenPosition{1, 1}));
  for (int r = 1; r <= 4; ++r) EXPECT_EQ(row(screen, r), "") << "row " << r;
  EXPECT_EQ(recorder.clears, 1);
}

TEST(ScreenModelTest, NewLineOnTheBottomRowScrollsTheWindowUpByOne) {
  ScreenModel screen(5, {1, 1});  // R = 5: the window is rows 1 to 4
  Recorder recorder;
  screen.setObserver(&recorder);
  put(screen, "1\r2\r3\r4");
  // Reaching the bottom row does not scroll; only a new line from there does.
  EXPECT_EQ(recorder.scrolls, 0);
  put(screen, "\r5");
  EXPECT_EQ(recorder.scrolls, 1);
  EXPECT_EQ(screen.scrolledRows(), 1);
  EXPECT_EQ(row(screen, 1), "2");
  EXPECT_EQ(row(screen, 3), "4");
  EXPECT_EQ(row(screen, 4), "5");
  EXPECT_EQ(screen.cursor(), (ScreenPosition{4, 2}));

  // A cell in the full-line state of the bottom row scrolls as well.
  put(screen, std::string(79, 'x') + "y");
  // The 79 x fill columns 2 to 80 behind the 5, and the y finds no column left on the bottom row.
  EXPECT_EQ(screen.scrolledRows(), 2);
  EXPECT_EQ(row(screen, 3), "5" + std::string(79, 'x'));
  EXPECT_EQ(row(screen, 4), "y");

  // Many scrolls keep the rows in order.
  for (int i = 0; i < 10; ++i) put(screen, "\r" + std::to_string(i));
  // Each of the ten new lines scrolls once, so the window keeps the last four digits, 6 to 9, and
  // the count goes from 2 to 12.
  EXPECT_EQ(row(screen, 1), "6");
  EXPECT_EQ(row(screen, 4), "9");
  EXPECT_EQ(screen.scrolledRows(), 12);
}

TEST(ScreenModelTest, TheCursorStartsWhereTheTerminalsCursorIs) {
  struct Case {
    const char* name;
    ScreenPosition terminal;
    ScreenPosition cursor;
    bool scrolled;
  } cases[] = {
      {"inside the window", {7, 12}, {7, 12}, false},
      {"on the window's bottom row", {24, 1}, {24, 1}, false},
      {"on the last row: the window scrolls first", {25, 5}, {24, 5}, true},
      {"past column 80 of a wider terminal: the full-line state", {3, 95}, {3, fullLine}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenModel screen(25, c.terminal);
    EXPECT_EQ(screen.windowRows(), 24);
    // The last terminal row is outside the text window. A cursor found there moves up one row
    // together with the text and keeps its column: (25, 5) becomes (24, 5).
    EXPECT_EQ(screen.cursor(), c.cursor);
    EXPECT_EQ(screen.scrolledAtStart(), c.scrolled);
    // The scroll at the start is told by its own flag and is not included in this count.
    EXPECT_EQ(screen.scrolledRows(), 0);
  }
}

TEST(ScreenModelTest, GlyphModeShowsControlBytesAsCellsButCr) {
  ScreenModel screen(25, {1, 1});
  Recorder recorder;
  screen.setObserver(&recorder);
  // Outside glyph mode these same bytes would ring the bell, move the cursor or clear the window.
  // Here each takes one cell.
  put(screen, "\x01\x07\x09\x0A\x0B\x0C\x1B\x1C\x1F", true);
  EXPECT_EQ(row(screen, 1), "\x01\x07\x09\x0A\x0B\x0C\x1B\x1C\x1F");
  EXPECT_EQ(recorder.bells, 0);
  put(screen, "\rA", true);
  // CR keeps its meaning in glyph mode: it starts row 2, where the A is then written.
  EXPECT_EQ(screen.cursor(), (ScreenPosition{2, 2}));
}

TEST(ScreenModelTest, HostOutputTakesCrAndLfApart) {
  ScreenModel screen(5, {1, 1});
  // CR goes to column 1 and LF to row 2, which leaves row 1 empty. The literal is split because b
  // and e are hex digits and would be read into the escape.
  putHost(screen,
          "\r\n\xDC"
          "berlauf\r\n");  // a report: one empty row, the message
  EXPECT_EQ(row(screen, 1), "");
  EXPECT_EQ(row(screen, 2),
            "\xDC"
            "berlauf");
  EXPECT_EQ(screen.cursor(), (ScreenPosition{3, 1}));
  // After ab the cursor is at column 3. LF alone moves down and stays there, so cd takes columns 3
  // and 4 of row 4.
  putHost(screen, "ab\ncd");  // LF keeps the column
  EXPECT_EQ(row(screen, 4), "  cd");
  putHost(screen, "\n");  // on the bottom row: the window scrolls
  EXPECT_EQ(screen.scrolledRows(), 1);
  // Row 4 again after the scroll, with column 5 kept; the text just written has moved up to row 3.
  EXPECT_EQ(screen.cursor(), (ScreenPosition{4, 5}));
  EXPECT_EQ(row(screen, 3), "  cd");
}

// A change of the terminal's size: the rows in use stay where they fit, else the
// lowest of them becomes the bottom row; each row keeps its first W cells; the
// cursor stays on its row, brought back to the full-line state past the new W.
TEST(ScreenModelTest, AResizeKeepsTheRowsInUseAndTheirFirstCells) {
  // Rows "1" to "9" of a 10-row window (R = 11), each W cells, the cursor below them.
  auto filled = [](int width) {
    ScreenModel screen(11, {1, 1}, width);
    for (int r = 1; r <= 9; ++r) put(screen, std::string(1, '0' + r) + std::string(width - 1, '.'));
    return screen;
  };
  struct Case {
    const char* name;
    int rows, columns;               // the new R and W
    ScreenPosition cursorBefore;     // moved there before the resize
    std::vector<std::string> shown;  // the window's rows afterwards, blank ones cut
    ScreenPosition cursor;
    long lost;  // rows scrolled off the top
  } cases[] = {
      {"fewer rows: the top rows go",
       6,
       80,
       {10, 1},
       {"6" + std::string(79, '.'), "7" + std::string(79, '.'), "8" + std::string(79, '.'),
        "9" + std::string(79, '.'), ""},
       {5, 1},
       5},
      {"fewer rows, all in use still fit", 12, 80, {10, 1}, {}, {10, 1}, 0},
      {"more rows: blank rows below", 20, 80, {10, 1}, {}, {10, 1}, 0},
      {"narrower: the first cells", 11, 40, {9, 81}, {}, {9, 41}, 0},
      {"narrower and fewer rows",
       4,
       30,
       {10, 1},
       {"8" + std::string(29, '.'), "9" + std::string(29, '.'), ""},
       {3, 1},
       7},
      {"a cursor left of the new edge stays", 11, 40, {5, 12}, {}, {5, 12}, 0},
      {"the cursor high up, rows in use below it",
       5,
       80,
       {2, 3},
       {"6" + std::string(79, '.'), "7" + std::string(79, '.'), "8" + std::string(79, '.'),
        "9" + std::string(79, '.')},
       {1, 3},
       5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenModel screen = filled(80);
    screen.moveCursor(c.cursorBefore);
    const long scrolled = screen.scrolledRows();
    EXPECT_TRUE(screen.resize(c.rows, c.columns));
    EXPECT_EQ(screen.windowRows(), c.rows - 1);
    EXPECT_EQ(screen.columns(), c.columns);
    std::vector<std::string> expected = c.shown;
    if (expected.empty()) {  // nothing lost at the top: rows "1" to "9" cut to W
      for (int r = 1; r <= 9 && r < c.rows; ++r) {
        expected.push_back(std::string(1, '0' + r) + std::string(c.columns - 1, '.'));
      }
    }
    for (int r = 1; r < c.rows; ++r) {
      const std::size_t at = static_cast<std::size_t>(r - 1);
      EXPECT_EQ(row(screen, r), at < expected.size() ? expected[at] : "") << "row " << r;
    }
    EXPECT_EQ(screen.cursor(), c.cursor);
    EXPECT_EQ(screen.scrolledRows() - scrolled, c.lost);
  }

  // The same size changes nothing; a wider one after a narrower keeps what was cut off cut off.
  ScreenModel screen = filled(80);
  EXPECT_FALSE(screen.resize(11, 80));
  EXPECT_FALSE(screen.resize(11, 120));  // W stays 80 on a wider terminal
  screen.resize(11, 40);
  screen.resize(11, 80);
  EXPECT_EQ(row(screen, 1), "1" + std::string(39, '.'));
  // What is written after follows the new W: the 41st cell now stays on its row.
  screen.moveCursor({10, 1});
  put(screen, std::string(41, 'x'));
  EXPECT_EQ(screen.cursor(), (ScreenPosition{10, 42}));
}

}  // namespace
}  // namespace kalmirox::console
