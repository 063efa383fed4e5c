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
  std::array<char, 48> bytes{};
  std::size_t size = 0;
  constexpr std::string_view view() const { return {bytes.data(), size}; }
};

consteval Cp437Text cp437(std::string_view utf8) {
  // The only letters above 127 that the messages use.
  constexpr struct {
    char32_t letter;
    unsigned char code;
  } letters[] = {{U'Ä', 0x8E}, {U'Ö', 0x99}, {U'Ü', 0x9A}, {U'ä', 0x84},
                 {U'ö', 0x94}, {U'ü', 0x81}, {U'ß', 0xE1}};
  Cp437Text text;
  for (std::size_t i = 0; i < utf8.size();) {
    auto lead = static_cast<unsigned char>(utf8[i]);
    char out = utf8[i];
    if (lead >= 0x80) {
      // Two-byte UTF-8 sequences cover every letter in the table.
      if ((lead & 0xE0) != 0xC0 || i + 1 >= utf8.size()) throw "not a two-byte UTF-8 letter";
      char32_t letter =
          (char32_t{lead} & 0x1F) << 6 | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F);
      auto found = std::find_if(std::begin(letters), std::end(letters),
                                [&](const auto& entry) { return entry.letter == letter; });
      if (found == std::end(letters)) throw "letter missing from the code page table";
      out = static_cast<char>(found->code);
      i += 2;
    } else {
      i += 1;
    }
    if (text.size == text.bytes.size()) throw "message too long";
    text.bytes[text.size++] = out;
  }
  return text;
}

struct OrdinaryEntry {
  std::uint8_t number;
  Cp437Text text;
};

constexpr OrdinaryEntry ordinaryMessages[] = {
    {2, cp437("Syntaxfehler")},
    {5, cp437("Unzulässiger Funktionsaufruf")},
    {6, cp437("Überlauf")},
    {7, cp437("Speicherkapazität reicht nicht aus")},
    {9, cp437("Index außerhalb des Bereichs")},
    {10, cp437("Doppelte Definition")},
    {11, cp437("Division durch Null")},
    {13, cp437("Unverträgliche Datentypen")},
    {14, cp437("Platz für Zeichenkette nicht ausreichend")},
    {16, cp437("Zeichenkettenformel zu umfangreich")},
    {24, cp437("Laufzeitfehler am Gerät")},
    {25, cp437("Gerätefehler")},
    {27, cp437("Papier zu Ende")},
    {40, cp437("Variable erforderlich")},
    {51, cp437("Interner Fehler")},
    {52, cp437("Falscher Dateiname oder Dateinummer")},
    {53, cp437("Datei nicht gefunden")},
    {54, cp437("Falscher Dateimodus")},
    {55, cp437("Datei bereits geöffnet")},
    {57, cp437("Geräte-E/A-Fehler")},
    {58, cp437("Datei existiert bereits")},
    {59, cp437("Falsche Satzlänge")},
    {61, cp437("Diskette/Festplatte voll")},
    {62, cp437("Eingabe nach Dateiende")},
    {63, cp437("Falsche Datensatznummer")},
    {64, cp437("Unzulässiger Dateiname")},
    {67, cp437("Zu viele Dateien")},
    {68, cp437("Gerät nicht verfügbar")},
    {69, cp437("Überlauf des Kommunikationspuffers")},
    {70, cp437("Zugriff nicht gestattet")},
    {71, cp437("Diskette nicht bereit")},
    {72, cp437("Datenträgerfehler")},
    {73, cp437("Erweiterte Eigenschaft nicht verfügbar")},
    {74, cp437("Umbenennen zwischen Disketten/Festplatte")},
    {75, cp437("Pfad-/Datei-Zugriffsfehler")},
    {76, cp437("Pfad nicht gefunden")},
    {255, cp437("Fehler kann nicht ausgegeben werden")},
};

// Indexed by the enumerators of FatalFailure, StartUpFailure and EnvironmentFailure.
constexpr Cp437Text fatalMessages[] = {
    cp437("Zeichenkettenbereich beschädigt"),
    cp437("Fehler in EXE-Datei"),
    cp437("Außerhalb des Stapelbereichs"),
};
constexpr Cp437Text startUpMessages[] = {
    cp437("DOS 2.10 oder höhere Version erforderlich"),
    cp437("Fehler während der Laufzeitinitialisierung"),
    cp437("Speicherkapazität reicht nicht aus"),
    cp437("DOS-Speicherbereich Fehler"),
    cp437("Far Heap beschädigt"),
};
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

// The number whose message stands in for a number without one.
constexpr auto cannotReportNumber = static_cast<std::uint8_t>(FailureCode::cannotReport);

std::string_view ordinaryMessage(std::uint8_t number) {
  for (const OrdinaryEntry& entry : ordinaryMessages) {
    if (entry.number == number) return entry.text.view();
  }
  return ordinaryMessage(cannotReportNumber);
}

}  // namespace

namespace report_text {
const std::string_view pressAnyKey = pressAnyKeyText.view();
}

std::string_view failureMessage(const RunFailure& failure) {
  switch (failure.kind()) {
    case FailureKind::ordinary:
      return ordinaryMessage(failure.number());
    case FailureKind::fatal:
      return fatalMessages[failure.number()].view();
    case FailureKind::startUp:
      return startUpMessages[failure.number()].view();
    case FailureKind::environment:
      return environmentMessages[failure.number()].text.view();
  }
  return ordinaryMessage(cannotReportNumber);
}

std::string_view environmentCode(EnvironmentFailure failure) {
  return environmentMessages[static_cast<std::size_t>(failure)].code;
}

}  // namespace kalmirox::run
