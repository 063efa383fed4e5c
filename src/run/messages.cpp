/*
 * Holds the German message texts and finds the one that belongs to a failure. cp437 converts each
 * spelling while compiling, so a run does no conversion and takes no storage for a message.
 * failureMessage picks the table by the failure's kind: ordinary failures are searched for by
 * code, the other kinds use their number as an index. What callers get are views into these
 * constant tables, which stay valid for the whole run.
 */
#include "run/messages.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace kalmirox::run {
namespace {

// A message as code page 437 bytes, made at compile time from its UTF-8 spelling,
// so that the table reads as German and stores what the reports write.
struct Cp437Text {
  // Room for one converted text, with no terminating zero counted: size alone says where it ends.
  // The view points into this object, so it must not outlive it.
  std::array<char, 48> bytes{};
  std::size_t size = 0;
  constexpr std::string_view view() const { return {bytes.data(), size}; }
};

// Being consteval, it runs only in the compiler, where reaching a throw is a compile error: a
// letter without a code or a text over 48 bytes stops the build instead of failing in a run.
consteval Cp437Text cp437(std::string_view utf8) {
  // The only letters above 127 that the messages use.
  constexpr struct {
    char32_t letter;
    unsigned char code;
  } letters[] = {{U'Ä', 0x8E}, {U'Ö', 0x99}, {U'Ü', 0x9A}, {U'ä', 0x84},
                 {U'ö', 0x94}, {U'ü', 0x81}, {U'ß', 0xE1}};
  Cp437Text text;
  for (std::size_t i = 0; i < utf8.size();) {
    // Plain char may be signed, which would make bytes from 0x80 up negative and the comparison
    // below fail; hence the unsigned copy.
    auto lead = static_cast<unsigned char>(utf8[i]);
    char out = utf8[i];
    if (lead >= 0x80) {
      // Two-byte UTF-8 sequences cover every letter in the table.
      if ((lead & 0xE0) != 0xC0 || i + 1 >= utf8.size()) throw "not a two-byte UTF-8 letter";
      // Joins the low five bits of the lead byte and the low six of the next: Ä is C3 84, giving 3
      // << 6 | 4 = 0xC4, which the table turns into 0x8E.
      char32_t letter =
          (char32_t{lead} & 0x1F) << 6 | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F);
      auto found = std::find_if(std::begin(letters), std::end(letters),
                                [&](const auto& entry) { return entry.letter == letter; });
      if (found == std::end(letters)) throw "letter missing from the code page table";
      out = static_cast<char>(found->code);
      // Two bytes read, one written: Überlauf takes 9 bytes in UTF-8 and has size 8 here.
      i += 2;
    } else {
      i += 1;
    }
    // Checked before the write, so a text of exactly 48 bytes still fits.
    if (text.size == text.bytes.size()) throw "message too long";
    text.bytes[text.size++] = out;
  }
  return text;
}

struct OrdinaryEntry {
  failure::FailureCode code;
  Cp437Text text;
};

// Searched by code, so the order of the entries is free. The cannotReport entry must stay, as
// ordinaryMessage falls back on it.
constexpr OrdinaryEntry ordinaryMessages[] = {
    {failure::FailureCode::syntaxError, cp437("Syntaxfehler")},
    {failure::FailureCode::illegalFunctionCall, cp437("Unzulässiger Funktionsaufruf")},
    {failure::FailureCode::overflow, cp437("Überlauf")},
    {failure::FailureCode::outOfMemory, cp437("Speicherkapazität reicht nicht aus")},
    {failure::FailureCode::subscriptOutOfRange, cp437("Index außerhalb des Bereichs")},
    {failure::FailureCode::duplicateDefinition, cp437("Doppelte Definition")},
    {failure::FailureCode::divisionByZero, cp437("Division durch Null")},
    {failure::FailureCode::typeMismatch, cp437("Unverträgliche Datentypen")},
    {failure::FailureCode::outOfStringSpace, cp437("Platz für Zeichenkette nicht ausreichend")},
    {failure::FailureCode::stringFormulaTooComplex, cp437("Zeichenkettenformel zu umfangreich")},
    {failure::FailureCode::deviceTimeout, cp437("Laufzeitfehler am Gerät")},
    {failure::FailureCode::deviceFault, cp437("Gerätefehler")},
    {failure::FailureCode::outOfPaper, cp437("Papier zu Ende")},
    {failure::FailureCode::variableRequired, cp437("Variable erforderlich")},
    {failure::FailureCode::internalError, cp437("Interner Fehler")},
    {failure::FailureCode::badFileNameOrNumber, cp437("Falscher Dateiname oder Dateinummer")},
    {failure::FailureCode::fileNotFound, cp437("Datei nicht gefunden")},
    {failure::FailureCode::badFileMode, cp437("Falscher Dateimodus")},
    {failure::FailureCode::fileAlreadyOpen, cp437("Datei bereits geöffnet")},
    {failure::FailureCode::deviceIoError, cp437("Geräte-E/A-Fehler")},
    {failure::FailureCode::fileAlreadyExists, cp437("Datei existiert bereits")},
    {failure::FailureCode::badRecordLength, cp437("Falsche Satzlänge")},
    {failure::FailureCode::diskFull, cp437("Diskette/Festplatte voll")},
    {failure::FailureCode::inputPastEnd, cp437("Eingabe nach Dateiende")},
    {failure::FailureCode::badRecordNumber, cp437("Falsche Datensatznummer")},
    {failure::FailureCode::badFileName, cp437("Unzulässiger Dateiname")},
    {failure::FailureCode::tooManyFiles, cp437("Zu viele Dateien")},
    {failure::FailureCode::deviceUnavailable, cp437("Gerät nicht verfügbar")},
    {failure::FailureCode::communicationBufferOverflow,
     cp437("Überlauf des Kommunikationspuffers")},
    {failure::FailureCode::permissionDenied, cp437("Zugriff nicht gestattet")},
    {failure::FailureCode::diskNotReady, cp437("Diskette nicht bereit")},
    {failure::FailureCode::diskMediaError, cp437("Datenträgerfehler")},
    {failure::FailureCode::advancedFeatureUnavailable,
     cp437("Erweiterte Eigenschaft nicht verfügbar")},
    {failure::FailureCode::renameAcrossDisks, cp437("Umbenennen zwischen Disketten/Festplatte")},
    {failure::FailureCode::pathFileAccessError, cp437("Pfad-/Datei-Zugriffsfehler")},
    {failure::FailureCode::pathNotFound, cp437("Pfad nicht gefunden")},
    {failure::FailureCode::cannotReport, cp437("Fehler kann nicht ausgegeben werden")},
};

// Indexed by the enumerators of FatalFailure, StartUpFailure and EnvironmentFailure.
constexpr Cp437Text fatalMessages[] = {
    cp437("Zeichenkettenbereich beschädigt"),
    cp437("Fehler in EXE-Datei"),
    cp437("Außerhalb des Stapelbereichs"),
};
// The position is the failure's number here: inserting or moving an entry without its enumerator
// gives failures the wrong text.
constexpr Cp437Text startUpMessages[] = {
    cp437("DOS 2.10 oder höhere Version erforderlich"),
    cp437("Fehler während der Laufzeitinitialisierung"),
    cp437("Speicherkapazität reicht nicht aus"),
    cp437("DOS-Speicherbereich Fehler"),
    cp437("Far Heap beschädigt"),
};
// Also found by position. The code is kept apart from the text because the report puts it on a
// line of its own, before the message; being plain ASCII, it needs no conversion.
constexpr struct {
  std::string_view code;
  Cp437Text text;
} environmentMessages[] = {
    {"R6000", cp437("- Stapelüberlauf")},
    {"R6002", cp437("- Gleitkomma nicht geladen")},
    {"R6003", cp437("- Ganzzahl dividiert durch 0")},
    {"R6008", cp437("- Nicht genügend Speicher für Argumente")},
    {"R6009", cp437("- Nicht genügend Speicher für Umgebung")},
    {"R6012", cp437("- Unzulässige Verwendung des Near Pointers")},
    {"R6013", cp437("- Unzulässige Verwendung des Far Pointers")},
    {"R6014", cp437("- STRG-UNTBR eingetreten")},
    {"R6015", cp437("- Unerwarteter Interrupt")},
};

constexpr Cp437Text pressAnyKeyText = cp437("Beliebige Taste zum Fortsetzen drücken");

// The message of an ordinary failure's number; a number without an entry has the
// message of FailureCode::cannotReport.
std::string_view ordinaryMessage(std::uint8_t number) {
  // Bound by reference on purpose: the view returned points into the table's entry, and a copy
  // would be gone after the return.
  for (const OrdinaryEntry& entry : ordinaryMessages) {
    if (static_cast<std::uint8_t>(entry.code) == number) return entry.text.view();
  }
  // Calls itself once at most, since the table has an entry for cannotReport; without that entry
  // the recursion would have no end.
  return ordinaryMessage(static_cast<std::uint8_t>(failure::FailureCode::cannotReport));
}

}  // namespace

namespace report_text {
const std::string_view pressAnyKey = pressAnyKeyText.view();
}

// Except for ordinary failures, the number indexes its table unchecked, so it must be an
// enumerator's value of the matching kind.
std::string_view failureMessage(const failure::RunFailure& failure) {
  switch (failure.kind()) {
    case failure::FailureKind::ordinary:
      return ordinaryMessage(failure.number());
    case failure::FailureKind::fatal:
      return fatalMessages[failure.number()].view();
    case failure::FailureKind::startUp:
      return startUpMessages[failure.number()].view();
    case failure::FailureKind::environment:
      return environmentMessages[failure.number()].text.view();
  }
  // Reached only by a kind outside the four cases, as each of them returns.
  return ordinaryMessage(static_cast<std::uint8_t>(failure::FailureCode::cannotReport));
}

std::string_view environmentCode(failure::EnvironmentFailure failure) {
  // Reads the same entry that failureMessage uses for this number, so code and text in a report
  // belong together.
  return environmentMessages[static_cast<std::size_t>(failure)].code;
}

}  // namespace kalmirox::run
