// A screen surface in memory for the console's tests: the console's own screen
// model (its byte table, wrapping and scrolling) with the bells counted, the cursor
// shapes recorded, and a cursor move outside the text window reported as a test
// failure (the model itself would quietly bring it inside).
#pragma once

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen/screen_model.h"
#include "console/screen_surface.h"

namespace kalmirox::support {

class FakeScreen final : public console::ScreenSurface, private console::ScreenModel::Observer {
 public:
  explicit FakeScreen(int windowRows, console::ScreenPosition cursor = {1, 1},
                      int columns = console::lineWidth)
      : model_(windowRows + 1, cursor, columns) {
    model_.setObserver(this);
  }
  FakeScreen(const FakeScreen&) = delete;
  FakeScreen& operator=(const FakeScreen&) = delete;

  void putByte(std::uint8_t byte, bool asGlyph) override { model_.putByte(byte, asGlyph); }
  console::ScreenPosition cursor() const override { return model_.cursor(); }
  void moveCursor(console::ScreenPosition position) override {
    if (position.row < 1 || position.row > windowRows() || position.column < 1 ||
        position.column > columns() + 1) {
      ADD_FAILURE() << "cursor moved outside the window: " << position.row << ","
                    << position.column;
    }
    model_.moveCursor(position);
  }
  int windowRows() const override { return model_.windowRows(); }
  int columns() const override { return model_.columns(); }
  long scrolledRows() const override { return model_.scrolledRows(); }
  void setCursorShape(console::CursorShape shape) override {
    if (shapes.empty() || shapes.back() != shape) shapes.push_back(shape);
  }
  void flush() override {}
  void repaint() override { ++repaints; }
  void writeHostText(std::string_view bytes) override {
    for (char byte : bytes) model_.putHostByte(static_cast<std::uint8_t>(byte));
  }

  // The W cells of a window row; a cell never written holds 0.
  std::string row(int row) const { return model_.rowBytes(row); }
  // `count` cells from `from` on, running over rows.
  std::string cells(console::ScreenPosition from, int count) const {
    std::string out;
    for (int i = 0; i < count; ++i) {
      int at = from.column - 1 + i;
      out += static_cast<char>(model_.cell({from.row + at / columns(), at % columns() + 1}));
    }
    return out;
  }
  // The terminal's size changed, as a repaint would take it (ScreenModel::resize).
  void resize(int windowRows, int columns) { model_.resize(windowRows + 1, columns); }
  // Puts bytes into cells as earlier output would have, leaving the cursor where it was.
  void fill(console::ScreenPosition at, const std::string& bytes) {
    console::ScreenPosition cursor = model_.cursor();
    model_.moveCursor(at);
    for (char byte : bytes) model_.putCell(static_cast<std::uint8_t>(byte));
    model_.moveCursor(cursor);
  }

  int bells = 0;
  int repaints = 0;
  std::vector<console::CursorShape> shapes;  // each change of the shape, in order

 private:
  void cellPut(console::ScreenPosition, std::uint8_t) override {}
  void scrolledUp() override {}
  void cleared() override {}
  void bellRung() override { ++bells; }

  console::ScreenModel model_;
};

}  // namespace kalmirox::support
