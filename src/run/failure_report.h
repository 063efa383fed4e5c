// The bytes of a failure report, as code page 437.
#pragma once

#include <cstdint>
#include <string>

#include "run/run.h"

namespace kalmirox::run {

// The segment at which the tool's code is placed: the first half of every address.
constexpr std::uint16_t codeSegment = 0x0E5D;

// The whole report: a line end, the message, for ordinary and fatal failures the
// place (" in Zeile Keine Zeilennummer in Modul KALMIROX an Adresse SSSS:OOOO"),
// and a line end. An environment failure has its own two-line form.
std::string failureReport(const RunFailure& failure);

}  // namespace kalmirox::run
