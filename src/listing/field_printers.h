// How each field type prints, for both roads of the record listing. A type's
// printer holds everything about it in one place:
//   print      the reference steps: each begins with its check point, and every
//              text it makes takes its room in the store (the step-by-step road);
//   put        the same bytes, written from the field's bytes as they lie straight
//              into the stream's reserved lines (the direct road, direct_listing.h);
//   lineBytes  the most stream bytes its line takes, for the reservation;
//   heldRoom   the most room its steps hold beside its field text, for the plan's
//              proof that no step of a run of fields can fail for room.
// Both roads work out a value the same way, by the same function, and differ only
// in where its bytes go and what room they take. visitPrinter is the one dispatch
// on the field type; a type with no known letter prints nothing (OtherPrinter).
// A memo field ends a run of the direct road: its printer (memo_printer.h) takes
// the direct road of its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "console/console.h"
#include "failure/failure.h"
#include "listing/memo_printer.h"
#include "listing/steps.h"
#include "listing/table_layout.h"
#include "text/text.h"

namespace kalmirox::listing {

// A field as both roads list it, decoded once per table from its descriptor.
struct ListedField {
  FieldType type = FieldType::other;
  std::uint8_t width = 0;
  std::uint8_t decimalCount = 0;  // the descriptor's byte, as stored
  // The power of ten the decimal count divides by, where the byte alone shows it
  // (NumericPrinter::plainPower); -1 where only reading the byte tells.
  std::int8_t plainPower = -1;
  bool divides() const { return decimalCount != ' '; }
};
ListedField listedField(const FieldDescriptor& descriptor);

// What the step-by-step road prints with: the memo printer, and whether the
// shortcuts may be taken (the tool's road) or every value is worked out the general
// way (the reference road).
struct StepByStep {
  MemoPrinter& memo;
  bool shortcuts;
};

// The line of a number item at a line start: its number text, a blank and 13 10.
inline constexpr std::size_t numberLineBytes = sizeof(text::NumberText::bytes) + 3;

// ---- the printers ------------------------------------------------------------------
// put writes at `out` (room for lineBytes(field length) bytes and
// console::streamLinesSpare more) and returns the end; a step that can fail keeps
// the lines so far first and reserves `reserve` bytes anew after it.

// "C": the field text unchanged, trailing blanks included.
struct CharacterPrinter {
  static void print(const text::TextValue& fieldText, const ListedField&, const StepByStep&) {
    failure::checkBreak(step::printCharacter);
    console::writeItem(fieldText, true);
  }
  static char* put(std::string_view field, const ListedField&, char* out, std::size_t) {
    return console::putTextLine(field, out);
  }
  static constexpr std::size_t lineBytes(std::size_t length) { return 2 * length + 2; }
  static constexpr int heldRoom = 0;
};

// "D": month / day / year, from the stored year (bytes 1 to 4), month (5, 6) and
// day (7, 8): each pair cut from the field text by middleBytes, so bytes the field
// text lacks give nothing, and the parts joined from the left.
struct DatePrinter {
  struct Part {
    std::int16_t position;  // of a pair in the field text; 0 for the literal
    char literal;
  };
  static constexpr std::int16_t pairLength = 2;
  static constexpr std::array<Part, 5> parts = {{{5, 0}, {0, '/'}, {7, 0}, {0, '/'}, {3, 0}}};
  static constexpr std::size_t wholeLength = 8;  // a field text that has every pair
  static constexpr std::size_t shownLength = 8;  // mm/dd/yy

  static void print(const text::TextValue& fieldText, const ListedField&, const StepByStep&);
  static char* put(std::string_view field, const ListedField&, char* out, std::size_t) {
    if (field.size() >= wholeLength) {
      putWhole(field, out);
      if (char* end = console::endEightByteLine(out)) return end;
    }
    // Twice its room: the short copy may load sixteen bytes from it.
    std::array<char, 2 * shownLength> shown;
    const std::size_t size = static_cast<std::size_t>(putParts(field, shown.data()) - shown.data());
    return console::putTextLine({shown.data(), size}, out);
  }
  static constexpr std::size_t lineBytes(std::size_t) { return 2 * shownLength + 2; }
  // The chain of concatenations of a whole date, whose room only shrinks with
  // shorter field texts.
  static constexpr int heldRoom = [] {
    std::array<text::PieceShape, parts.size()> shapes{};
    for (std::size_t i = 0; i < parts.size(); ++i) {
      shapes[i] =
          parts[i].position > 0 ? text::PieceShape{pairLength, true} : text::PieceShape{1, false};
    }
    return text::concatPeakRoom(shapes);
  }();

 private:
  // The parts of a field text that has every pair: eight bytes at `out`.
  static void putWhole(std::string_view field, char* out) {
    for (const Part& part : parts) {
      if (part.position > 0) {
        std::memcpy(out, field.data() + part.position - 1, pairLength);
        out += pairLength;
      } else {
        *out++ = part.literal;
      }
    }
  }
  static char* putParts(std::string_view field, char* out) {
    for (const Part& part : parts) {
      if (part.position == 0) {
        *out++ = part.literal;
      } else if (static_cast<std::size_t>(part.position) <= field.size()) {
        const std::string_view pair = field.substr(part.position - 1, pairLength);
        std::memcpy(out, pair.data(), pair.size());
        out += pair.size();
      }
    }
    return out;
  }
};

// "N": the field text's number, divided by 10 to the power its decimal count names
// when that count, as a one-byte text, is not a blank. The decimal count reads as
// one digit at most: a digit's value, "%" failure 13, every other byte 0.
struct NumericPrinter {
  // The power a decimal count divides by where the byte alone shows it: a digit
  // names its power; the byte values 0 to 15, which dBASE III stores, and a blank
  // read as no number and divide by 1. -1 for every other byte, which only reading
  // it tells ("%" fails there).
  static constexpr std::int8_t plainPower(std::uint8_t decimalCount) {
    if (decimalCount >= '0' && decimalCount <= '9')
      return static_cast<std::int8_t>(decimalCount - '0');
    if (decimalCount <= 15 || decimalCount == ' ') return 0;
    return -1;
  }

  static void print(const text::TextValue& fieldText, const ListedField& field,
                    const StepByStep& how);
  // The direct road takes only fields of a plain power (the plan sees to it).
  static char* put(std::string_view field, const ListedField& listed, char* out,
                   std::size_t reserve) {
    if (char* end = text::putFieldNumberText(field, listed.plainPower, out)) {
      return console::putNumberLineEnd(end);
    }
    // The general way can fail: the lines so far are the stream's before it does.
    console::commitStreamLines(out);
    failure::noteStep(step::readNumericValue);
    const double value = divided(text::readNumber(field), listed, listed.plainPower);
    return console::putNumberLine(text::formatDouble(value), console::reserveStreamLines(reserve));
  }
  static constexpr std::size_t lineBytes(std::size_t) { return numberLineBytes; }
  static constexpr int heldRoom = 0;

 private:
  static double divided(double value, const ListedField& field, int power) {
    return field.divides() ? value / text::powerOfTen(power) : value;
  }
};

// "L": -1 when the field text is "T" or "Y" (the whole text), else 0.
struct LogicalPrinter {
  static std::int16_t valueOf(std::string_view field) {
    return field == "T" || field == "Y" ? std::int16_t{-1} : std::int16_t{0};
  }

  static void print(const text::TextValue& fieldText, const ListedField&, const StepByStep&) {
    failure::checkBreak(step::printLogical);
    console::writeItem(valueOf(fieldText.view()), true);
  }
  static char* put(std::string_view field, const ListedField&, char* out, std::size_t) {
    const Line& line = lines_[valueOf(field) == 0 ? 0 : 1];
    std::memcpy(out, line.bytes.data(), line.bytes.size());  // one move
    return out + line.size;
  }
  static constexpr std::size_t lineBytes(std::size_t) { return numberLineBytes; }
  static constexpr int heldRoom = 0;

 private:
  // The two lines a logical field prints, each made once, in a word's room.
  struct Line {
    std::array<char, 8> bytes{};
    std::uint8_t size = 0;
  };
  static Line lineOf(std::int16_t value) {
    Line line;
    const char* end = console::putNumberLine(text::formatInteger(value), line.bytes.data());
    line.size = static_cast<std::uint8_t>(end - line.bytes.data());
    return line;
  }
  // Made at the start of the program: no test a field whether they are made yet.
  static inline const std::array<Line, 2> lines_ = {lineOf(0), lineOf(-1)};
};

// "M": the memo text the field text names (memo_printer.h).
struct MemoFieldPrinter {
  static void print(const text::TextValue& fieldText, const ListedField&, const StepByStep& how) {
    failure::checkBreak(step::printMemo);
    how.memo.print(fieldText);
  }
  static constexpr bool endsRun = true;
};

// Any other type byte: nothing, though its width still moves the field position on.
struct OtherPrinter {
  static void print(const text::TextValue&, const ListedField&, const StepByStep&) {}
  static char* put(std::string_view, const ListedField&, char* out, std::size_t) { return out; }
  static constexpr std::size_t lineBytes(std::size_t) { return 0; }
  static constexpr int heldRoom = 0;
};

// Whether a printer's field ends the direct road's run of fields.
template <class Printer>
constexpr bool endsRun() {
  if constexpr (requires { Printer::endsRun; }) {
    return Printer::endsRun;
  } else {
    return false;
  }
}

// Calls `visit` with the printer of `type` (a value of its empty type): the one
// dispatch on the field type. A new type is a printer and a case here.
template <class Visit>
decltype(auto) visitPrinter(FieldType type, Visit&& visit) {
  switch (type) {
    case FieldType::character:
      return visit(CharacterPrinter{});
    case FieldType::date:
      return visit(DatePrinter{});
    case FieldType::numeric:
      return visit(NumericPrinter{});
    case FieldType::logical:
      return visit(LogicalPrinter{});
    case FieldType::memo:
      return visit(MemoFieldPrinter{});
    case FieldType::other:
      break;
  }
  return visit(OtherPrinter{});
}

// One field value step by step: one item with its line end, or nothing.
inline void printFieldValue(const text::TextValue& fieldText, const ListedField& field,
                            const StepByStep& how) {
  visitPrinter(field.type, [&](auto printer) { printer.print(fieldText, field, how); });
}

}  // namespace kalmirox::listing
