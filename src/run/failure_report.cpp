/*
 * Builds a failure's report piece by piece in a fixed-size buffer: failureReport chooses the
 * pieces by the failure's kind, and message text and hex digits alike go in through
 * ReportText::append.
 */
#include "run/failure_report.h"

#include <algorithm>

#include "run/messages.h"

namespace kalmirox::run {
namespace {

constexpr std::string_view lineEnd = "\r\n";

// Four digits, highest first, leading zeros kept: 0x0E5D gives 0E5D.
void appendHex4(ReportText& out, std::uint16_t value) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) out.append(digits[(value >> shift) & 0xF]);
}

}  // namespace

// size_ never passes capacity, so the subtraction cannot wrap; with 158 bytes held, a 5-byte piece
// adds 2.
void ReportText::append(std::string_view piece) {
  const std::size_t count = std::min(piece.size(), capacity - size_);
  std::copy_n(piece.begin(), count, bytes_.begin() + static_cast<std::ptrdiff_t>(size_));
  size_ += count;
}

ReportText failureReport(const failure::RunFailure& failure) {
  ReportText out;
  out.append(lineEnd);
  if (failure.kind() == failure::FailureKind::environment) {
    out.append(report_text::environmentHeading);
    out.append(environmentCode(static_cast<failure::EnvironmentFailure>(failure.number())));
    out.append(lineEnd);
  }
  out.append(failureMessage(failure));
  // Start-up failures, like environment ones, carry no address.
  if (failure.kind() == failure::FailureKind::ordinary ||
      failure.kind() == failure::FailureKind::fatal) {
    for (std::string_view piece : {report_text::in, report_text::line, report_text::noLineNumberIn,
                                   report_text::module, moduleName, report_text::atAddress}) {
      out.append(piece);
    }
    appendHex4(out, codeSegment);
    out.append(':');
    appendHex4(out, failure.site().offset);
  }
  out.append(lineEnd);
  return out;
}

}  // namespace kalmirox::run
