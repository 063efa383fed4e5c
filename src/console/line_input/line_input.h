// The two roads of readLine, open to the tests: the line typed at the terminal's
// keyboard, and the line taken from redirected standard input.
//
// Both run the same editor and echo and end the same way: Enter gives the line
// (after the closing rewrite and the typed line's line end); Ctrl+C gives the
// break (failure::RunBreak); the end of the input gives failure 62. On every way out the
// console's typed-line state and glyph mode are off again and the cursor is hidden.
#pragma once

#include <chrono>
#include <string>

#include "console/console_state.h"
#include "console/keyboard/terminal_keys.h"

namespace kalmirox::console {

// How often the wait for a key runs the check point.
constexpr std::chrono::milliseconds breakPollInterval{50};

// Reads the line from key bytes typed at the keyboard. The terminal must be in
// raw mode with the signal keys off, so that Ctrl+C arrives as its byte. A
// terminal that closes ends the input as the end of redirected input does.
std::string readKeyboardLine(Console& console, KeySource& keys);

// Reads the line from redirected standard input on `fd`: each byte as if typed,
// CR ends the line. Reads in blocks; on a file that can seek, the bytes read past
// the CR are given back, so the input's position is right behind it.
std::string readRedirectedLine(Console& console, int fd);

}  // namespace kalmirox::console
