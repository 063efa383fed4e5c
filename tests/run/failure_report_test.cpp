// Failure reports: the message in code page 437, the place with its address, and
// the forms of the other failure kinds.
#include "run/failure_report.h"

#include <gtest/gtest.h>
#include <string>

#include "run/messages.h"

namespace kalmirox::run {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

// Failures of each kind are built through the factories of RunFailure and turned into text, which
// is compared byte for byte. Ordinary and fatal failures carry a step site, and their reports end
// with the place made from it; start-up and environment failures are built without one and name no
// place. The message alone is checked apart from the full report, as is the prompt for a key.
constexpr failure::StepSite site{0x0210};
// The last four digits are the site's value, so this text must change together with the constant
// above.
const std::string place = " in Zeile Keine Zeilennummer in Modul KALMIROX an Adresse 0E5D:0210";

// The literal is split after \x9A because a hex escape takes every hex digit that follows, and the
// "b" and "e" of the next letters would be read into it.
TEST(FailureReportTest, OrdinaryFailureGivesMessageAndPlaceOnALineOfItsOwn) {
  EXPECT_EQ(
      failureReport(failure::RunFailure::ordinary(failure::FailureCode::overflow, site)).view(),
      "\r\n\x9A"s
      "berlauf" +
          place + "\r\n");
}

// The message comes back bare, without the line breaks and the place that the report puts around
// it. Bytes above 127 are single characters: 0x84 is ä, 0x81 is ü, 0x94 is ö and 0xE1 is ß.
TEST(FailureReportTest, MessagesAreCodePage437) {
  struct Case {
    failure::FailureCode code;
    std::string_view message;
  } cases[] = {
      {failure::FailureCode::illegalFunctionCall, "Unzul\x84ssiger Funktionsaufruf"},
      {failure::FailureCode::subscriptOutOfRange,
       "Index au\xE1"
       "erhalb des Bereichs"},
      {failure::FailureCode::outOfStringSpace, "Platz f\x81r Zeichenkette nicht ausreichend"},
      {failure::FailureCode::fileAlreadyOpen,
       "Datei bereits ge\x94"
       "ffnet"},
      {failure::FailureCode::deviceUnavailable, "Ger\x84t nicht verf\x81gbar"},
      {failure::FailureCode::inputPastEnd, "Eingabe nach Dateiende"},
      {failure::FailureCode::pathFileAccessError, "Pfad-/Datei-Zugriffsfehler"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    EXPECT_EQ(failureMessage(failure::RunFailure::ordinary(c.code, site)), c.message);
  }
}

TEST(FailureReportTest, NumberWithoutMessageReportsTheTextOf255) {
  for (std::uint8_t number : {1, 3, 77, 254}) {
    SCOPED_TRACE(number);
    EXPECT_EQ(failureReport(failure::RunFailure::ordinaryNumber(number, site)).view(),
              "\r\nFehler kann nicht ausgegeben werden" + place + "\r\n");
  }
}

// An environment failure takes two lines, a numbered heading and then the message after a dash.
TEST(FailureReportTest, OtherKindsHaveTheirOwnForms) {
  EXPECT_EQ(
      failureReport(failure::RunFailure::fatal(failure::FatalFailure::stringSpaceCorrupt, site))
          .view(),
      "\r\nZeichenkettenbereich besch\x84"
      "digt" +
          place + "\r\n");
  EXPECT_EQ(failureReport(failure::RunFailure::startUp(failure::StartUpFailure::dosVersion)).view(),
            "\r\nDOS 2.10 oder h\x94here Version erforderlich\r\n");
  EXPECT_EQ(
      failureReport(failure::RunFailure::environment(failure::EnvironmentFailure::stackOverflow))
          .view(),
      "\r\nLaufzeitfehler R6000\r\n- Stapel\x81"
      "berlauf\r\n");
  EXPECT_EQ(failureReport(
                failure::RunFailure::environment(failure::EnvironmentFailure::unexpectedInterrupt))
                .view(),
            "\r\nLaufzeitfehler R6015\r\n- Unerwarteter Interrupt\r\n");
}

// The site 0xABC has only three digits, so it shows both the padding to 0ABC and the capital
// letters.
TEST(FailureReportTest, AddressIsUpperCaseHexInTwoGroupsOfFour) {
  EXPECT_EQ(failureReport(failure::RunFailure::ordinary(failure::FailureCode::overflow,
                                                        failure::StepSite{0xABC}))
                .view(),
            "\r\n\x9A"s
            "berlauf in Zeile Keine Zeilennummer in Modul KALMIROX an Adresse 0E5D:0ABC\r\n");
}

TEST(FailureReportTest, KeyPromptIsCodePage437) {
  EXPECT_EQ(report_text::pressAnyKey,
            "Beliebige Taste zum Fortsetzen dr\x81"
            "cken"sv);
}

}  // namespace
}  // namespace kalmirox::run
