// The printers' reference steps that make texts or read numbers the general way.
#include "listing/field_printers.h"

#include <optional>
#include <string_view>
#include <utility>

namespace kalmirox::listing {

using failure::checkBreak;

ListedField listedField(const FieldDescriptor& descriptor) {
  return {fieldTypeOf(descriptor.type), descriptor.width, descriptor.decimalCount,
          NumericPrinter::plainPower(descriptor.decimalCount)};
}

namespace {

text::TextPiece datePiece(const text::TextValue& fieldText, const DatePrinter::Part& part) {
  if (part.position == 0) return {std::string_view(&part.literal, 1)};
  return text::middlePiece(fieldText, part.position, DatePrinter::pairLength);
}

template <std::size_t... i>
text::TextValue joinedDate(const text::TextValue& fieldText, std::index_sequence<i...>) {
  // Each pair is cut at its turn in the chain, from the left.
  const text::TextPiece pieces[] = {datePiece(fieldText, DatePrinter::parts[i])...};
  return text::concatPieces(pieces);
}

}  // namespace

void DatePrinter::print(const text::TextValue& fieldText, const ListedField&, const StepByStep&) {
  checkBreak(step::printDate);
  console::writeItem(joinedDate(fieldText, std::make_index_sequence<parts.size()>()), true);
}

// On the tool's road a field of a plain power whose text has the plain form is
// printed by the text module's shortcut, at the same check points and with the same
// bytes; the reference road reads the decimal count's one-byte text at its step.
void NumericPrinter::print(const text::TextValue& fieldText, const ListedField& field,
                           const StepByStep& how) {
  checkBreak(step::readNumericValue);
  const bool plain = how.shortcuts && field.plainPower >= 0;
  if (plain) {
    if (std::optional<text::NumberText> shown =
            text::fieldNumberText(fieldText.view(), field.plainPower)) {
      if (field.divides()) checkBreak(step::readDecimalCount);
      checkBreak(step::printNumeric);
      console::writeItem(*shown, true);
      return;
    }
  }
  double value = text::readNumber(fieldText);
  if (field.divides()) {
    checkBreak(step::readDecimalCount);
    // A one-byte text reads as one digit at most: a digit's value, or 0 for no number.
    const char count = static_cast<char>(field.decimalCount);
    const int power =
        plain ? field.plainPower : static_cast<int>(text::readNumber(std::string_view(&count, 1)));
    value = divided(value, field, power);
  }
  checkBreak(step::printNumeric);
  console::writeItem(value, true);
}

}  // namespace kalmirox::listing
