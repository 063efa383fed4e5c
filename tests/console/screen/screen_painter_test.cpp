// The painter: the bytes it sends a terminal for the model's changes, that a
// refresh is one write, and, through a small VT100 emulator that understands just
// the sequences the painter's header lists, that the terminal ends up showing
// what the model holds.
#include "console/screen/screen_painter.h"

#include <array>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen/screen_model.h"
#include "text/text.h"

namespace kalmirox::console {
namespace {

using namespace std::string_view_literals;

// Keeps every write apart.
struct WriteLog final : ByteSink {
  void write(std::string_view bytes) override { writes.emplace_back(bytes); }
  std::string all() const {
    std::string joined;
    for (const std::string& w : writes) joined += w;
    return joined;
  }
  std::vector<std::string> writes;
};

// A model and its painter on a log, as the terminal screen joins them.
struct Painted {
  explicit Painted(int rows, ScreenPosition start = {1, 1}, int columns = lineWidth)
      : model(rows, start, columns), painter(log, rows, columns) {
    model.setObserver(&painter);
    painter.begin(model.cursor(), model.scrolledAtStart());
  }
  void put(std::string_view bytes) {
    for (char b : bytes) model.putByte(static_cast<std::uint8_t>(b), false);
  }
  std::string flushed() {
    log.writes.clear();
    painter.flush(model.cursor());
    return log.all();
  }
  WriteLog log;
  ScreenModel model;
  ScreenPainter painter;
};

TEST(ScreenPainterTest, BeginTurnsAutoWrapOffSetsTheWindowAsScrollRegionAndPlacesTheCursor) {
  {
    Painted screen(25, {5, 3});
    EXPECT_EQ(screen.flushed(), "\x1b[?7l\x1b[1;24r\x1b[5;3H");
  }
  {
    Painted screen(25, {25, 7});  // on the last row: the window scrolls up first
    EXPECT_EQ(screen.flushed(), "\x1b[?7l\x1b[1;24r\x1b[24;1H\r\n\x1b[24;7H");
  }
}

TEST(ScreenPainterTest, CellsGoOutAsTheirUtf8GlyphsInOneWrite) {
  Painted screen(25);
  screen.flushed();
  screen.put(
      "Gr\x81\xE1"
      "e \x01\x03 \xC9\xCD\xBB\0.\x7F"sv);
  std::string out = screen.flushed();
  EXPECT_EQ(screen.log.writes.size(), 1u);
  EXPECT_EQ(out, "Grüße ☺♥ ╔═╗ .⌂");  // byte 127 is the house, not DEL
}

TEST(ScreenPainterTest, NewLinesAreCrLfAndScrollOnTheBottomRow) {
  Painted screen(4);  // window rows 1 to 3
  screen.flushed();
  screen.put("a\rb\rc\rd");
  // Rows 1 to 3 by CR LF; the fourth line feed, on row 3, scrolls the region.
  EXPECT_EQ(screen.flushed(), "a\r\nb\r\nc\r\nd");
}

TEST(ScreenPainterTest, TheCursorIsBroughtToTheModelsPlaceOnlyWhenItMoved) {
  Painted screen(25);
  screen.flushed();
  screen.put("abc");
  EXPECT_EQ(screen.flushed(), "abc");  // the terminal's cursor moved along
  screen.put("\x0B");                  // VT: home, on the same row
  EXPECT_EQ(screen.flushed(), "\r");
  screen.put("\x1F\x1C");  // down and right
  EXPECT_EQ(screen.flushed(), "\x1b[2;2H");
  screen.put("\r" + std::string(80, 'x'));
  // After column 80 a wider terminal's cursor is on column 81: the full-line state
  // is placed on column 80 for sure.
  EXPECT_EQ(screen.flushed(), "\r\n" + std::string(80, 'x') + "\x1b[3;80H");
  screen.put("y");
  EXPECT_EQ(screen.flushed(), "\r\ny");
}

TEST(ScreenPainterTest, ClearBlanksTheWindowRowByRowAndTheBellIsBel) {
  Painted screen(4);
  screen.flushed();
  screen.put("\x07\x0C");
  EXPECT_EQ(screen.flushed(), "\a\x1b[1;1H\x1b[80X\x1b[2;1H\x1b[80X\x1b[3;1H\x1b[80X\x1b[1;1H");

  Painted narrow(3, {1, 1}, 60);  // the W cells of a narrow screen
  narrow.flushed();
  narrow.put("\x0C");
  EXPECT_EQ(narrow.flushed(), "\x1b[1;1H\x1b[60X\x1b[2;1H\x1b[60X\x1b[1;1H");
}

TEST(ScreenPainterTest, ALongListingReachesTheTerminalBeforeTheFlush) {
  Painted screen(25);
  screen.flushed();
  for (int i = 0; i < 5000; ++i) screen.put("Name of record " + std::to_string(i) + "\r");
  EXPECT_GT(screen.log.writes.size(), 1u);
  for (const std::string& w : screen.log.writes) EXPECT_LE(w.size(), 40u * 1024);
}

TEST(ScreenPainterTest, EndGivesBackWhatTheRunChangedAndNothingFollows) {
  struct Case {
    const char* name;
    std::vector<CursorShape> shapes;
    std::string_view tail;
  } cases[] = {
      {"no shape changed", {}, ""},
      {"left hidden", {CursorShape::hidden}, "\x1b[?25h"},
      {"shape changed, left shown", {CursorShape::halfBlock}, "\x1b[0 q"},
      {"shape changed, left hidden",
       {CursorShape::underline, CursorShape::hidden},
       "\x1b[?25h\x1b[0 q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Painted screen(25);
    for (CursorShape shape : c.shapes) screen.painter.setCursorShape(shape);
    screen.flushed();
    screen.log.writes.clear();
    screen.painter.end();
    EXPECT_EQ(screen.log.all(),
              "\x1b"
              "7\x1b[r\x1b"
              "8\x1b[?7h" +
                  std::string(c.tail));
    screen.log.writes.clear();
    screen.put("more");
    screen.painter.flush(screen.model.cursor());
    screen.painter.end();
    EXPECT_TRUE(screen.log.writes.empty());
  }
}

TEST(ScreenPainterTest, CursorShapesAreDecscusrAndDectcem) {
  Painted screen(25);
  screen.flushed();
  screen.painter.setCursorShape(CursorShape::underline);
  EXPECT_EQ(screen.flushed(), "\x1b[3 q\x1b[?25h");
  screen.painter.setCursorShape(CursorShape::halfBlock);
  EXPECT_EQ(screen.flushed(), "\x1b[1 q\x1b[?25h");
  screen.painter.setCursorShape(CursorShape::hidden);
  EXPECT_EQ(screen.flushed(), "\x1b[?25l");
}

// A terminal of `columns` by `rows` cells that knows the painter's sequences:
// CUP, CR, LF inside a scroll region, ECH, DECSTBM, auto-wrap off, BEL, and UTF-8
// text. Anything else is a test failure.
class Vt100 {
 public:
  Vt100(int columns, int rows)
      : columns_(columns),
        rows_(rows),
        bottom_(rows),
        cells_(static_cast<std::size_t>(rows),
               std::u32string(static_cast<std::size_t>(columns), U'.')) {}

  void feed(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) i = step(bytes, i);
  }
  const std::u32string& row(int r) const { return cells_[static_cast<std::size_t>(r - 1)]; }
  ScreenPosition cursor() const { return {row_, column_}; }

 private:
  std::size_t step(std::string_view b, std::size_t i) {
    auto c = static_cast<unsigned char>(b[i]);
    if (c == '\r') {
      column_ = 1;
    } else if (c == '\n') {
      lineFeed();
    } else if (c == '\a') {
    } else if (c == 0x1B) {
      return escape(b, i + 1);
    } else if (c < 0x20) {
      ADD_FAILURE() << "control byte " << int{c};
    } else {
      return text(b, i);
    }
    return i + 1;
  }
  void lineFeed() {
    if (row_ == bottom_) {
      for (int r = top_; r < bottom_; ++r) cells_[static_cast<std::size_t>(r - 1)] = row(r + 1);
      cells_[static_cast<std::size_t>(bottom_ - 1)].assign(static_cast<std::size_t>(columns_),
                                                           U' ');
    } else if (row_ < rows_) {
      ++row_;
    }
  }
  std::size_t text(std::string_view b, std::size_t i) {
    auto c = static_cast<unsigned char>(b[i]);
    int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : 3;
    char32_t point = length == 1 ? c : length == 2 ? (c & 0x1F) : (c & 0x0F);
    for (int k = 1; k < length; ++k)
      point = point << 6 | (static_cast<unsigned char>(b[i + k]) & 0x3F);
    cells_[static_cast<std::size_t>(row_ - 1)][static_cast<std::size_t>(column_ - 1)] = point;
    if (column_ < columns_) ++column_;  // auto-wrap is off
    return i + static_cast<std::size_t>(length);
  }
  std::size_t escape(std::string_view b, std::size_t i) {
    if (b[i] != '[') {
      ADD_FAILURE() << "ESC " << b[i];
      return i + 1;
    }
    std::string parameters;
    ++i;
    while (b[i] < 0x40) parameters += b[i++];
    char final = b[i];
    std::vector<int> p;
    std::size_t at = 0;
    while (at <= parameters.size() && parameters != "?7") {
      std::size_t end = parameters.find(';', at);
      if (end == std::string::npos) end = parameters.size();
      p.push_back(std::atoi(parameters.substr(at, end - at).c_str()));
      at = end + 1;
    }
    if (final == 'H') {
      row_ = p[0];
      column_ = p[1];
    } else if (final == 'r') {
      top_ = p[0];
      bottom_ = p[1];
      row_ = column_ = 1;
    } else if (final == 'X') {
      for (int k = 0; k < p[0] && column_ + k <= columns_; ++k) {
        cells_[static_cast<std::size_t>(row_ - 1)][static_cast<std::size_t>(column_ - 1 + k)] =
            U' ';
      }
    } else if (!(final == 'l' && parameters == "?7")) {
      ADD_FAILURE() << "CSI " << parameters << final;
    }
    return i + 1;
  }

  int columns_, rows_;
  int top_ = 1, bottom_;
  int row_ = 1, column_ = 1;
  std::vector<std::u32string> cells_;
};

TEST(ScreenPainterTest, TheTerminalShowsWhatTheModelHolds) {
  constexpr int rows = 6;
  std::mt19937 random(20240315);
  // Mostly printable bytes, with every control of the byte table among them.
  const std::string controls = "\x07\x09\x0A\x0B\x0C\x0D\x1C\x1D\x1E\x1F";
  // A terminal wider than the screen (its columns past 80 stay untouched), one as
  // wide, and a narrow one whose width the screen takes.
  struct Width {
    int terminal, screen;
  };
  for (int round = 0; round < 30; ++round) {
    const Width width = std::array<Width, 3>{{{100, 80}, {80, 80}, {60, 60}}}[round % 3];
    const int columns = width.terminal;
    const int screenWidth = width.screen;
    SCOPED_TRACE(round);
    Vt100 terminal(columns, rows);
    ScreenModel model(rows, {3, 10}, screenWidth);
    WriteLog log;
    ScreenPainter painter(log, rows, screenWidth);
    model.setObserver(&painter);
    painter.begin(model.cursor(), model.scrolledAtStart());
    // The cells the run has not written hold the terminal's old text; write them all.
    for (int r = 1; r < rows; ++r) {
      model.moveCursor({r, 1});
      for (int c = 0; c < screenWidth; ++c) model.putByte(' ', false);
    }
    model.moveCursor({3, 10});
    for (int i = 0; i < 3000; ++i) {
      std::uint32_t pick = random() % 100;  // below 8 a control byte, below 2 as a glyph
      std::uint8_t byte = pick < 8 ? static_cast<std::uint8_t>(controls[random() % controls.size()])
                                   : static_cast<std::uint8_t>(32 + random() % 224);
      model.putByte(byte, pick < 2);
      if (random() % 50 == 0) {
        painter.flush(model.cursor());
        terminal.feed(log.all());
        log.writes.clear();
      }
    }
    painter.flush(model.cursor());
    terminal.feed(log.all());
    for (int r = 1; r < rows; ++r) {
      std::u32string expected;
      for (int c = 1; c <= screenWidth; ++c) expected += text::cp437Glyph(model.cell({r, c}));
      EXPECT_EQ(terminal.row(r).substr(0, screenWidth), expected) << "row " << r;
      EXPECT_EQ(terminal.row(r).substr(screenWidth).find_first_not_of(U" ."), std::u32string::npos);
    }
    EXPECT_EQ(terminal.row(rows), std::u32string(columns, U'.')) << "the last row was touched";
    ScreenPosition shown = model.cursor();
    shown.column = std::min(shown.column, screenWidth);
    EXPECT_EQ(terminal.cursor(), shown);
  }
}

// A terminal that showed something else for a while (a stop, the shell's output
// meanwhile): the repaint brings back the model's window whole, in one write, and
// leaves the last row and the columns past W alone.
TEST(ScreenPainterTest, ARepaintShowsTheModelWholeOnATerminalThatShowedSomethingElse) {
  constexpr int rows = 5;
  constexpr int columns = 90;
  Vt100 terminal(columns, rows);
  WriteLog log;
  ScreenModel model(rows, {1, 1});
  ScreenPainter painter(log, rows);
  model.setObserver(&painter);
  painter.begin(model.cursor(), model.scrolledAtStart());
  for (std::string_view line : {"first row\r"sv, "\x01 smiley and \xC9\xCD\xBB\r"sv,
                                std::string_view("a NUL\0in it\r", 12), "the last, cut"sv}) {
    for (char b : line) model.putByte(static_cast<std::uint8_t>(b), false);
  }
  painter.flush(model.cursor());
  log.writes.clear();
  // Meanwhile every cell of the terminal shows something else, and the painter has
  // collected bytes it never wrote.
  for (int r = 1; r <= rows; ++r) {
    terminal.feed("\x1b[" + std::to_string(r) + ";1H" + std::string(columns, 'Z'));
  }
  model.putByte('!', false);
  painter.repaint(model);
  ASSERT_EQ(log.writes.size(), 1u);
  EXPECT_TRUE(log.writes[0].starts_with("\x1b[?7l\x1b[1;4r")) << log.writes[0];
  terminal.feed(log.all());
  for (int r = 1; r < rows; ++r) {
    std::u32string expected;
    for (int c = 1; c <= lineWidth; ++c) expected += text::cp437Glyph(model.cell({r, c}));
    EXPECT_EQ(terminal.row(r).substr(0, lineWidth), expected) << "row " << r;
    EXPECT_EQ(terminal.row(r).substr(lineWidth), std::u32string(columns - lineWidth, U'Z'));
  }
  EXPECT_EQ(terminal.row(rows), std::u32string(columns, U'Z'));  // outside the window
  EXPECT_EQ(terminal.cursor(), model.cursor());
  EXPECT_EQ(model.cell({4, 14}), '!');
}

TEST(ScreenPainterTest, ARepaintSetsTheCursorShapeAsTheRunLastSetIt) {
  Painted screen(25);
  screen.flushed();
  screen.log.writes.clear();
  screen.painter.repaint(screen.model);
  EXPECT_EQ(screen.log.all().find(" q"), std::string::npos);  // never set: left alone
  screen.painter.setCursorShape(CursorShape::halfBlock);
  screen.log.writes.clear();
  screen.painter.repaint(screen.model);
  EXPECT_NE(screen.log.all().find("\x1b[1 q\x1b[?25h"), std::string::npos);
  screen.painter.setCursorShape(CursorShape::hidden);
  screen.log.writes.clear();
  screen.painter.repaint(screen.model);
  EXPECT_NE(screen.log.all().find("\x1b[?25l"), std::string::npos);
  screen.painter.end();
  screen.log.writes.clear();
  screen.painter.repaint(screen.model);  // given back for good: nothing
  EXPECT_EQ(screen.log.all(), "");
}

// After the terminal changed its size, where it may have moved rows of the window
// and bytes painted for the old size anywhere: the repaint shows the resized model
// in the new window, the scroll region of the new R, and blanks the new last row's
// W cells too (the columns past W of a wider terminal stay).
TEST(ScreenPainterTest, ARepaintAfterAResizeShowsTheModelAtTheNewSize) {
  struct Size {
    int terminalColumns, rows, width;
  };
  for (Size size : {Size{60, 8, 60}, Size{100, 14, 80}}) {
    SCOPED_TRACE(size.terminalColumns);
    Painted screen(10, {1, 1}, 80);
    for (int r = 1; r <= 9; ++r) screen.put(std::string(80, static_cast<char>('a' + r)) + "\r");
    screen.flushed();
    Vt100 terminal(size.terminalColumns, size.rows);
    for (int r = 1; r <= size.rows; ++r) {
      terminal.feed("\x1b[" + std::to_string(r) + ";1H" + std::string(size.terminalColumns, 'Z'));
    }
    ASSERT_TRUE(screen.model.resize(size.rows, size.width));
    screen.log.writes.clear();
    screen.painter.repaint(screen.model);
    ASSERT_EQ(screen.log.writes.size(), 1u);
    EXPECT_TRUE(
        screen.log.writes[0].starts_with("\x1b[?7l\x1b[1;" + std::to_string(size.rows - 1) + "r"));
    terminal.feed(screen.log.all());
    const int past = size.terminalColumns - size.width;
    for (int r = 1; r < size.rows; ++r) {
      std::u32string expected;
      for (int c = 1; c <= size.width; ++c) expected += text::cp437Glyph(screen.model.cell({r, c}));
      EXPECT_EQ(terminal.row(r).substr(0, size.width), expected) << "row " << r;
      EXPECT_EQ(terminal.row(r).substr(size.width), std::u32string(past, U'Z'));
    }
    EXPECT_EQ(terminal.row(size.rows),
              std::u32string(size.width, U' ') + std::u32string(past, U'Z'));
    EXPECT_EQ(terminal.cursor(), screen.model.cursor());
    // The same size again: the last row is left alone.
    terminal.feed("\x1b[" + std::to_string(size.rows) + ";1HZ");
    screen.log.writes.clear();
    screen.painter.repaint(screen.model);
    terminal.feed(screen.log.all());
    EXPECT_EQ(terminal.row(size.rows).substr(0, 1), U"Z");
  }
}

}  // namespace
}  // namespace kalmirox::console
