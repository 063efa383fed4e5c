// The message table: every text the run's failure reports and its end write, as
// code page 437 bytes.
#pragma once

#include <string_view>

#include "failure/failure.h"

namespace kalmirox::run {

// The message a failure report gives for the failure: for an ordinary failure the
// text of its number, or of number 255 when the number has none.
std::string_view failureMessage(const failure::RunFailure& failure);

// The code of an environment failure, such as "R6000".
std::string_view environmentCode(failure::EnvironmentFailure failure);

// The fixed texts of the report and of the end of the run.
namespace report_text {
inline constexpr std::string_view in = " in ";
inline constexpr std::string_view line = "Zeile ";
inline constexpr std::string_view noLineNumberIn = "Keine Zeilennummer in ";
inline constexpr std::string_view module = "Modul ";
inline constexpr std::string_view atAddress = " an Adresse ";
inline constexpr std::string_view interrupted = "*Unterbrochen*";
inline constexpr std::string_view environmentHeading = "Laufzeitfehler ";
extern const std::string_view pressAnyKey;  // "Beliebige Taste zum Fortsetzen drücken"
}  // namespace report_text

// The module name that reports give.
inline constexpr std::string_view moduleName = "KALMIROX";

}  // namespace kalmirox::run
