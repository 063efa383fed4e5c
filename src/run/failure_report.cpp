#include "run/failure_report.h"

#include "run/messages.h"

namespace kalmirox::run {
namespace {

constexpr std::string_view lineEnd = "\r\n";

void appendHex4(std::string& out, std::uint16_t value) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) out += digits[(value >> shift) & 0xF];
}

}  // namespace

std::string failureReport(const RunFailure& failure) {
  std::string out{lineEnd};
  if (failure.kind() == FailureKind::environment) {
    out += report_text::environmentHeading;
    out += environmentCode(static_cast<EnvironmentFailure>(failure.number()));
    out += lineEnd;
  }
  out += failureMessage(failure);
  if (failure.kind() == FailureKind::ordinary || failure.kind() == FailureKind::fatal) {
    out += report_text::in;
    out += report_text::line;
    out += report_text::noLineNumberIn;
    out += report_text::module;
    out += moduleName;
    out += report_text::atAddress;
    appendHex4(out, codeSegment);
    out += ':';
    appendHex4(out, failure.site().offset);
  }
  out += lineEnd;
  return out;
}

}  // namespace kalmirox::run
