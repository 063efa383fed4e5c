// The bytes of a failure report, as code page 437.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "failure/failure.h"

namespace kalmirox::run {

// The segment at which the tool's code is placed: the first half of every address.
constexpr std::uint16_t codeSegment = 0x0E5D;

// The bytes of one report, held in place: building a report takes no storage, so
// that a run out of storage can still report it.
class ReportText {
 public:
  // Room for the longest report (120 bytes: an ordinary failure with the longest
  // message); a piece past it would be cut, which no report needs.
  static constexpr std::size_t capacity = 160;

  void append(std::string_view piece);
  void append(char byte) { append(std::string_view(&byte, 1)); }
  std::string_view view() const { return {bytes_.data(), size_}; }

 private:
  std::array<char, capacity> bytes_{};
  std::size_t size_ = 0;
};

// The whole report: a line end, the message, for ordinary and fatal failures the
// place (" in Zeile Keine Zeilennummer in Modul KALMIROX an Adresse SSSS:OOOO"),
// and a line end. An environment failure has its own two-line form.
ReportText failureReport(const failure::RunFailure& failure);

}  // namespace kalmirox::run
