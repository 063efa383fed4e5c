// Failure reports: the message in code page 437, the place with its address, and
// the forms of the other failure kinds.
#include "run/failure_report.h"

#include <gtest/gtest.h>
#include <string>

#include "run/messages.h"
#include "run/run_state.h"

namespace kalmirox::run {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

constexpr StepSite site{0x0210};
const std::string place = " in Zeile Keine Zeilennummer in Modul KALMIROX an Adresse 0E5D:0210";

TEST(FailureReportTest, OrdinaryFailureGivesMessageAndPlaceOnALineOfItsOwn) {
  EXPECT_EQ(failureReport(RunFailure::ordinary(FailureCode::overflow, site)).view(),
            "\r\n\x9A"s
            "berlauf" +
                place + "\r\n");
}

TEST(FailureReportTest, MessagesAreCodePage437) {
  struct Case {
    FailureCode code;
    std::string_view message;
  } cases[] = {
      {FailureCode::illegalFunctionCall, "Unzul\x84ssiger Funktionsaufruf"},
      {FailureCode::subscriptOutOfRange,
       "Index au\xE1"
       "erhalb des Bereichs"},
      {FailureCode::outOfStringSpace, "Platz f\x81r Zeichenkette nicht ausreichend"},
      {FailureCode::fileAlreadyOpen,
       "Datei bereits ge\x94"
       "ffnet"},
      {FailureCode::deviceUnavailable, "Ger\x84t nicht verf\x81gbar"},
      {FailureCode::inputPastEnd, "Eingabe nach Dateiende"},
      {FailureCode::pathFileAccessError, "Pfad-/Datei-Zugriffsfehler"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    EXPECT_EQ(failureMessage(RunFailure::ordinary(c.code, site)), c.message);
  }
}

TEST(FailureReportTest, NumberWithoutMessageReportsTheTextOf255) {
  for (std::uint8_t number : {1, 3, 77, 254}) {
    SCOPED_TRACE(number);
    EXPECT_EQ(failureReport(RunFailure::ordinaryNumber(number, site)).view(),
              "\r\nFehler kann nicht ausgegeben werden" + place + "\r\n");
  }
}

TEST(FailureReportTest, OtherKindsHaveTheirOwnForms) {
  EXPECT_EQ(failureReport(RunFailure::fatal(FatalFailure::stringSpaceCorrupt, site)).view(),
            "\r\nZeichenkettenbereich besch\x84"
            "digt" +
                place + "\r\n");
  EXPECT_EQ(failureReport(RunFailure::startUp(StartUpFailure::dosVersion)).view(),
            "\r\nDOS 2.10 oder h\x94here Version erforderlich\r\n");
  EXPECT_EQ(failureReport(RunFailure::environment(EnvironmentFailure::stackOverflow)).view(),
            "\r\nLaufzeitfehler R6000\r\n- Stapel\x81"
            "berlauf\r\n");
  EXPECT_EQ(failureReport(RunFailure::environment(EnvironmentFailure::unexpectedInterrupt)).view(),
            "\r\nLaufzeitfehler R6015\r\n- Unerwarteter Interrupt\r\n");
}

TEST(FailureReportTest, AddressIsUpperCaseHexInTwoGroupsOfFour) {
  EXPECT_EQ(failureReport(RunFailure::ordinary(FailureCode::overflow, StepSite{0xABC})).view(),
            "\r\n\x9A"s
            "berlauf in Zeile Keine Zeilennummer in Modul KALMIROX an Adresse 0E5D:0ABC\r\n");
}

TEST(FailureReportTest, KeyPromptIsCodePage437) {
  EXPECT_EQ(report_text::pressAnyKey,
            "Beliebige Taste zum Fortsetzen dr\x81"
            "cken"sv);
}

// A failure carries the step that was running when it was raised.
TEST(StepSiteTest, FailureNamesTheStepOfTheLastCheckPoint) {
  RunState state;
  checkBreak(StepSite{0x0042});
  try {
    addInt16(32767, 1);
    FAIL() << "no overflow";
  } catch (const RunFailure& failure) {
    EXPECT_EQ(failure.code(), FailureCode::overflow);
    EXPECT_EQ(failure.site(), StepSite{0x0042});
  }
}

TEST(CheckedArithmeticTest, SixteenAndThirtyTwoBitLimits) {
  RunState state;
  EXPECT_EQ(addInt16(32766, 1), 32767);
  EXPECT_EQ(addInt16(-32767, -1), -32768);
  EXPECT_THROW(addInt16(-32768, -1), RunFailure);
  EXPECT_EQ(addInt32(2147483646, 1), 2147483647);
  EXPECT_THROW(addInt32(2147483647, 1), RunFailure);
  EXPECT_EQ(toInt16(-32768), -32768);
  EXPECT_THROW(toInt16(32768), RunFailure);
  EXPECT_THROW(toInt16(-32769), RunFailure);
}

}  // namespace
}  // namespace kalmirox::run
