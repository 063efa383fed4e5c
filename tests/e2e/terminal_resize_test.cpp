// The tool at a terminal whose size changes while it waits for a key (the pause,
// the key prompt, the typed name) and in a burst, in a tmux pane
// (support/terminal_run.h). After each change the window shows what it held, as the
// resize keeps it: the rows in use stay where the new window holds them, else the
// lowest of them becomes its bottom row; each row keeps its first W cells (W the
// width up to 80); the cursor stays on its row, left of the new edge. The scroll
// region is the new window, and what comes after follows the new size.
//
// Skipped, saying so, only where tmux is not installed.
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/table_builder.h"
#include "support/temp_dir.h"
#include "support/terminal_run.h"
#include "support/tool_runner.h"

namespace kalmirox::support {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int lineWidth = 80;
// Keys typed in the key prompt's short pause are discarded: the tests wait it out.
constexpr auto keyPromptPause = 600ms;

struct Size {
  int columns, rows;
};

// The screen's width W on a terminal `columns` wide.
int widthOn(int columns) { return std::min(columns, lineWidth); }

// The first `cells` characters of a UTF-8 row.
std::string firstCells(const std::string& row, int cells) {
  std::size_t at = 0;
  for (int seen = 0; at < row.size(); ++at) {
    if ((static_cast<unsigned char>(row[at]) & 0xC0) != 0x80 && seen++ == cells) break;
  }
  std::string cut = row.substr(0, at);
  return cut.substr(0, cut.find_last_not_of(' ') + 1);
}

// What the pane shows after a resize, from what it showed before (`rows`, the
// cursor at `cursor`): the window's rows as the resize keeps them, then the blank
// last row.
struct Expected {
  std::vector<std::string> rows;
  std::pair<int, int> cursor;
};
Expected afterResize(const std::vector<std::string>& rows, std::pair<int, int> cursor, Size from,
                     Size to) {
  const int windowBefore = from.rows - 1;
  const int window = to.rows - 1;
  const int width = widthOn(to.columns);
  int lowest = cursor.first;
  for (int row = windowBefore; row > lowest; --row) {
    if (!rows[static_cast<std::size_t>(row - 1)].empty()) lowest = row;
  }
  const int lost = std::max(lowest - window, 0);
  Expected expected;
  for (int row = 1; row <= window; ++row) {
    const int was = row + lost;
    expected.rows.push_back(
        was <= windowBefore ? firstCells(rows[static_cast<std::size_t>(was - 1)], width) : "");
  }
  expected.rows.push_back("");  // the last row, outside the window
  // The cursor past the new edge shows on its last column.
  expected.cursor = {cursor.first - lost, std::min(cursor.second, width)};
  return expected;
}

std::string shown(const std::vector<std::string>& rows) {
  std::string all;
  for (std::size_t i = 0; i < rows.size(); ++i) all += std::to_string(i + 1) + "|" + rows[i] + "\n";
  return all;
}

// Waits until the pane shows `expected` cell by cell, with the cursor in its place
// and the scroll region of the new window; says what it showed when it does not.
// (The terminal's own resize may show the same rows before the tool has repainted:
// the scroll region tells.)
void expectShown(const TerminalRun& run, const Expected& expected) {
  const std::pair<int, int> window{1, static_cast<int>(expected.rows.size()) - 1};
  const bool matched = waitUntil([&] {
    return run.scrollRegion() == window && run.screen() == expected.rows &&
           run.cursor() == expected.cursor;
  });
  EXPECT_TRUE(matched) << "expected:\n"
                       << shown(expected.rows) << "shown:\n"
                       << shown(run.screen()) << "cursor " << run.cursor().first << ","
                       << run.cursor().second << ", expected " << expected.cursor.first << ","
                       << expected.cursor.second << "; scroll region ends at "
                       << run.scrollRegion().second << ", expected " << window.second;
}

// Waits until the tool holds still: asleep, and the screen the same twice running.
bool awaitStill(const TerminalRun& run) {
  std::vector<std::string> last;
  return waitUntil([&] {
    if (!run.awaitToolAsleep(0ms)) return false;
    std::vector<std::string> now = run.screen();
    return std::exchange(last, now) == now;
  });
}

// A long listing of 200-cell lines: 32767 records, the structure report's lines
// before them. The terminal takes most of a second for it, so a test can pause it
// however slowly a loaded machine lets the test see the first record.
std::string writeLongTable(const TempDir& dir) {
  TableRecipe t;
  t.field("NAME", 'C', 200);
  for (int i = 0; i < 32767; ++i) {
    std::string name = "RECORD" + std::to_string(i) + " ";
    t.record({name + std::string(200 - name.size(), '-')});
  }
  t.writeTo(dir.path(), "LONG");
  return Invocation::tool().arg("long").workingDirectory(dir.path()).run().out;
}

// The rows the end of a stream listing leaves on a window of `window` rows `width`
// cells wide: its lines wrapped at the edge, then the row of the last line end.
std::vector<std::string> lastRows(const std::string& listing, int width, int window) {
  std::vector<std::string> rows;
  for (std::size_t at = 0; at < listing.size();) {
    const std::size_t end = std::min(listing.find("\r\n", at), listing.size());
    const std::string line = listing.substr(at, end - at);
    for (std::size_t from = 0; from == 0 || from < line.size();
         from += static_cast<std::size_t>(width)) {
      rows.push_back(line.substr(from, static_cast<std::size_t>(width)));
    }
    at = end + 2;
  }
  rows.push_back("");
  rows.erase(rows.begin(), rows.end() - window);
  for (std::string& row : rows) row = row.substr(0, row.find_last_not_of(' ') + 1);
  return rows;
}

class TerminalResizeTest : public AtATerminal {};

// A resize during the pause is shown at once; the listing then goes on at the new
// size, wrapping at the new W above a last row that stays free.
TEST_F(TerminalResizeTest, DuringAPauseTheScreenFollowsTheNewSize) {
  struct Case {
    const char* name;
    Size from, to;
  } cases[] = {
      {"narrower", {80, 25}, {40, 25}},
      {"wider", {40, 25}, {100, 25}},
      {"fewer rows", {80, 25}, {80, 12}},
      {"more rows", {80, 12}, {80, 30}},
  };
  const std::string listing = writeLongTable(dir_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fs::create_hard_link(dir_.file("LONG.DBF"), dir.file("LONG.DBF"));
    TerminalRun run(*tmux_, dir, c.from.columns, c.from.rows, TerminalRun::tool("long"));
    ASSERT_TRUE(run.waitFor("RECORD1")) << run.screenText();
    run.press("C-s");
    ASSERT_TRUE(awaitStill(run)) << run.screenText();
    ASSERT_EQ(run.status(), std::nullopt) << "the listing ended before its pause";
    const Expected expected = afterResize(run.screen(), run.cursor(), c.from, c.to);
    run.resize(c.to.columns, c.to.rows);
    expectShown(run, expected);
    run.type("k");  // ends the pause
    ASSERT_EQ(run.awaitStatus(), 0) << run.screenText();
    std::vector<std::string> rows = run.screen();
    EXPECT_EQ(rows.back(), "") << "the last row is kept free";
    rows.pop_back();
    EXPECT_EQ(rows, lastRows(listing, widthOn(c.to.columns), c.to.rows - 1)) << shown(rows);
  }
}

// Resizes faster than the tool serves them, as a drag makes them: it ends at the
// last size. Each step shrinks, so whatever steps it serves, the window keeps what
// the last one keeps.
TEST_F(TerminalResizeTest, ABurstOfResizesEndsAtTheLastSize) {
  const std::string listing = writeLongTable(dir_);
  TerminalRun run(*tmux_, dir_, 80, 25, TerminalRun::tool("long"));
  ASSERT_TRUE(run.waitFor("RECORD1")) << run.screenText();
  run.press("C-s");
  ASSERT_TRUE(awaitStill(run)) << run.screenText();
  const Size last{40, 12};
  const Expected expected = afterResize(run.screen(), run.cursor(), {80, 25}, last);
  for (int step = 1; step <= 10; ++step) run.resize(80 - 4 * step, 25 - (13 * step) / 10);
  expectShown(run, expected);
  run.type("k");
  ASSERT_EQ(run.awaitStatus(), 0) << run.screenText();
  std::vector<std::string> rows = run.screen();
  EXPECT_EQ(rows.back(), "");
  rows.pop_back();
  EXPECT_EQ(rows, lastRows(listing, last.columns, last.rows - 1)) << shown(rows);
}

// A table whose header claims more records than the 16-bit counter holds: failure 6,
// and at the terminal the key prompt.
void writeOverflowTable(const TempDir& dir) {
  TableRecipe t;
  t.field("NAME", 'C', 4).record({"ABCD"});
  t.header().recordCount = 40000;
  t.writeTo(dir.path(), "OVER");
}

TEST_F(TerminalResizeTest, AtTheKeyPromptTheScreenFollowsTheNewSize) {
  struct Case {
    const char* name;
    Size from, to;
  } cases[] = {
      {"narrower", {80, 25}, {40, 25}},
      {"fewer rows: the lowest rows in use stay", {80, 25}, {80, 6}},
      {"fewer rows and narrower than the prompt", {80, 25}, {30, 7}},
      {"wider and more rows", {50, 12}, {100, 30}},
  };
  writeOverflowTable(dir_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fs::copy_file(dir_.file("OVER.DBF"), dir.file("OVER.DBF"));
    TerminalRun run(*tmux_, dir, c.from.columns, c.from.rows, TerminalRun::tool("over"));
    ASSERT_TRUE(run.waitFor("Beliebige Taste")) << run.screenText();
    ASSERT_TRUE(awaitStill(run)) << run.screenText();
    const Expected expected = afterResize(run.screen(), run.cursor(), c.from, c.to);
    run.resize(c.to.columns, c.to.rows);
    expectShown(run, expected);
    std::this_thread::sleep_for(keyPromptPause);
    EXPECT_EQ(run.status(), std::nullopt);  // still waiting for its key
    run.type("x");
    ASSERT_EQ(run.awaitStatus(), 1) << run.screenText();
  }
}

// The typed name is laid out again at the new width from where it began (moved left
// to the new edge when it began beyond it), and the editing keys go on from there.
TEST_F(TerminalResizeTest, TheTypedNameIsLaidOutAgainAtTheNewWidth) {
  const std::string prompt = "Please enter the name of a database file";  // then two blanks
  std::string typed;
  for (int i = 0; i < 50; ++i) typed += static_cast<char>('a' + i % 26);
  struct Case {
    const char* name;
    Size from, to;
    std::vector<std::string> promptRows;  // the prompt's cells the resize keeps
    std::pair<int, int> start;            // where the line is laid out again
  } cases[] = {
      {"narrower than the prompt", {80, 25}, {40, 25}, {prompt}, {1, 41}},
      {"narrower, the start inside", {80, 25}, {60, 25}, {prompt}, {1, 43}},
      {"wider", {40, 25}, {80, 25}, {prompt}, {2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    TerminalRun run(*tmux_, dir, c.from.columns, c.from.rows, TerminalRun::tool(""));
    ASSERT_TRUE(run.waitFor("Please enter")) << run.screenText();
    ASSERT_TRUE(run.awaitToolAsleep()) << run.screenText();
    run.type(typed);
    ASSERT_TRUE(run.waitFor(typed.substr(typed.size() - 8))) << run.screenText();
    run.resize(c.to.columns, c.to.rows);
    const int width = widthOn(c.to.columns);
    // The prompt's cells, then `line` from the start, the cursor at `cursor`.
    auto expectLine = [&](const std::string& line, int cursor) {
      std::vector<std::string> rows(static_cast<std::size_t>(c.to.rows),
                                    std::string(static_cast<std::size_t>(width), ' '));
      for (std::size_t i = 0; i < c.promptRows.size(); ++i) {
        rows[i].replace(0, c.promptRows[i].size(), c.promptRows[i]);
      }
      const int first = (c.start.first - 1) * width + c.start.second - 1;  // cell index
      auto place = [&](int offset) {
        return std::pair<int, int>{offset / width + 1, offset % width + 1};
      };
      for (std::size_t i = 0; i < line.size(); ++i) {
        const auto [row, column] = place(first + static_cast<int>(i));
        rows[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)] = line[i];
      }
      Expected expected;
      for (std::string& row : rows)
        expected.rows.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
      // On a character, or right behind the one before it (shown on the last column
      // behind a row's last cell).
      if (cursor == 0) {
        expected.cursor = {c.start.first, std::min(c.start.second, width)};
      } else {
        const auto [row, column] = place(first + cursor - 1);
        expected.cursor = {row, std::min(column + 1, width)};
      }
      expectShown(run, expected);
    };
    expectLine(typed, static_cast<int>(typed.size()));
    run.press("Home IC");  // insert mode on
    run.type("X");
    expectLine("X" + typed, 1);
    run.press("Escape");  // clears the line, its cells blanked
    expectLine("", 0);
    run.press("Enter");  // an empty name ends the run
    ASSERT_EQ(run.awaitStatus(), 0) << run.screenText();
  }
}

}  // namespace
}  // namespace kalmirox::support
