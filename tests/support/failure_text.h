// The failure report as the tool writes it on redirected output, for the tests
// that compare it byte for byte.
#pragma once

#include <string>
#include <string_view>

namespace kalmirox::support {

// The report of a failure whose message (code page 437 bytes) was raised at the
// given address, e.g. "0E5D:0210": a line end, the message and its place, a line end.
inline std::string failureReportText(std::string_view message, std::string_view address) {
  std::string text = "\r\n";
  text += message;
  text += " in Zeile Keine Zeilennummer in Modul KALMIROX an Adresse ";
  text += address;
  text += "\r\n";
  return text;
}

}  // namespace kalmirox::support
