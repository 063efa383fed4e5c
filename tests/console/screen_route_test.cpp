// The screen route as the console drives it: items, line ends and the fit rule on
// the screen model, the typed-line state's routing, and the printer echo.
#include <gtest/gtest.h>
#include <string>
#include <string_view>

#include "console/console_state.h"
#include "console/console_test_support.h"
#include "run/run_state.h"
#include "support/fake_screen.h"

namespace kalmirox::console {
namespace {

using support::FakeScreen;

using namespace std::string_view_literals;

// A run whose console has the screen route, or the stream route with the screen
// of a terminal on standard input.
class ScreenConsole {
 public:
  explicit ScreenConsole(ConsoleRoute route = ConsoleRoute::screen, int rows = 25,
                         int columns = lineWidth)
      : screen(rows - 1, {1, 1}, columns) {
    ConsoleSetup setup;
    setup.route = route;
    setup.inputIsConsole = true;
    setup.stream = &stream;
    setup.screen = &screen;
    setup.printer = &printer;
    theConsole().setUp(setup);
  }
  std::string streamed() {
    theConsole().flushOutput();
    return stream.bytes();
  }
  std::string row(int number) const { return shownRow(screen.row(number)); }

  // The console's surroundings outlive the run's state, whose console flushes
  // into them when it goes. The screen's last row lies below its text window.
  FakeScreen screen;
  StringSink stream;
  StringSink printer;
  run::RunState state;
};

TEST(ScreenRouteTest, FitRuleAndLineEndsOnTheScreen) {
  const std::string label = "Structure for database: ";
  {
    ScreenConsole console;
    writeText(label, false);
    writeText(std::string(56, 'N'), true);  // 80 columns: one row
    EXPECT_EQ(console.row(1), label + std::string(56, 'N'));
    EXPECT_EQ(console.screen.cursor(), (ScreenPosition{2, 1}));
  }
  {
    ScreenConsole console;
    writeText(label, false);
    writeText(std::string(57, 'N'), true);                  // starts on the next row
    EXPECT_EQ(console.screen.row(1).substr(0, 24), label);  // the blank stays
    EXPECT_EQ(console.row(2), std::string(57, 'N'));
    EXPECT_EQ(console.screen.cursor(), (ScreenPosition{3, 1}));
  }
  {
    ScreenConsole console;
    writeText(std::string(200, 'x'), true);  // three rows, the line end after them only
    EXPECT_EQ(console.row(1), std::string(80, 'x'));
    EXPECT_EQ(console.row(2), std::string(80, 'x'));
    EXPECT_EQ(console.row(3), std::string(40, 'x'));
    EXPECT_EQ(console.screen.cursor(), (ScreenPosition{4, 1}));
  }
  {
    ScreenConsole console;
    writeText(std::string(80, 'x'), false);
    EXPECT_EQ(theConsole().outputColumn(), 81);  // the full-line state is the output column
    writeItem(std::int16_t{7}, true);
    EXPECT_EQ(console.row(2), " 7");
    EXPECT_EQ(console.streamed(), "");  // nothing reaches standard output
  }
}

TEST(ScreenRouteTest, TheFitRuleFollowsANarrowScreenButNeverTheStream) {
  const std::string label = "Structure for database: ";
  {
    ScreenConsole console(ConsoleRoute::screen, 25, 60);
    writeText(label, false);
    writeText(std::string(36, 'N'), true);  // 60 columns: one row
    EXPECT_EQ(console.row(1), label + std::string(36, 'N'));
    writeText(label, false);
    writeText(std::string(37, 'N'), true);  // starts on the next row
    EXPECT_EQ(console.row(3), std::string(37, 'N'));
    writeText(std::string(70, 'x'), true);  // from column 1: wraps inside the screen
    EXPECT_EQ(console.row(4), std::string(60, 'x'));
    EXPECT_EQ(console.row(5), std::string(10, 'x'));
  }
  {
    // Standard output redirected, the typed line shown on a narrow terminal: the
    // stream keeps W = 80.
    ScreenConsole console(ConsoleRoute::stream, 25, 60);
    writeText(label, false);
    writeText(std::string(56, 'N'), true);
    EXPECT_EQ(console.streamed(), label + std::string(56, 'N') + "\r\n");
  }
}

TEST(ScreenRouteTest, ItemBytesAreCellsControlsAndNulBlanks) {
  ScreenConsole console;
  writeItem("NAME\0\0\0"sv, false);
  EXPECT_EQ(theConsole().outputColumn(), 8);  // 7 columns on the screen, NULs included
  writeItem("|\x1A\x07|"sv, true);
  EXPECT_EQ(console.row(1), "NAME   |\x1A|");
  EXPECT_EQ(console.screen.bells, 1);
  writeItem("one\rtwo\nthree"sv, true);  // a memo text's breaks begin rows
  EXPECT_EQ(console.row(2), "one");
  EXPECT_EQ(console.row(3), "two");
  EXPECT_EQ(console.row(4), "three");
}

TEST(ScreenRouteTest, TheListingScrollsTheWindowAndNeverTheLastRow) {
  ScreenConsole console(ConsoleRoute::screen, 5);
  for (int i = 1; i <= 9; ++i) writeText("line " + std::to_string(i), true);
  EXPECT_EQ(console.screen.windowRows(), 4);
  EXPECT_EQ(console.row(1), "line 7");
  EXPECT_EQ(console.row(3), "line 9");
  EXPECT_EQ(console.row(4), "");
  EXPECT_EQ(console.screen.scrolledRows(), 6);
}

TEST(ScreenRouteTest, PrinterEchoCopiesScreenBytesOutsideTheTypedLine) {
  ScreenConsole console;
  writeText("before", true);
  theConsole().togglePrinterEcho();
  writeText("echoed", true);
  theConsole().beginTypedLine();
  theConsole().writeByte('t');
  theConsole().endTypedLine();
  theConsole().togglePrinterEcho();
  writeText("after", true);
  EXPECT_EQ(console.printer.bytes(), "echoed\r");
  EXPECT_EQ(console.row(3), "tafter");  // the typed byte reached the screen alone
}

TEST(ScreenRouteTest, RedirectedOutputSendsTypedLineEchoToTheScreenOnly) {
  ScreenConsole console(ConsoleRoute::stream);
  writeText("prompt ", false);
  theConsole().beginTypedLine();
  theConsole().setGlyphMode(true);
  for (char key : "AB\x01"sv) theConsole().writeByte(static_cast<std::uint8_t>(key));
  theConsole().setGlyphMode(false);
  theConsole().endTypedLine();
  theConsole().writeTypedLineEnd();
  EXPECT_EQ(console.streamed(), "prompt \r\n");
  EXPECT_EQ(console.row(1), "AB\x01");  // Ctrl+A as its glyph cell
  EXPECT_EQ(console.screen.cursor(), (ScreenPosition{2, 1}));
}

}  // namespace
}  // namespace kalmirox::console
