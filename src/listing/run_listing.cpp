// The program flow: from the name of a table to the open files, the tested header
// and the field table; then the structure report and the records.
#include "listing/run_listing.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "failure/failure.h"
#include "files/files.h"
#include "listing/listing.h"
#include "listing/names.h"
#include "listing/steps.h"

namespace kalmirox::listing {

using console::writeItem;
using failure::checkBreak;
using text::TextValue;

namespace {
constexpr std::string_view namePrompt = "Please enter the name of a database file  ";
constexpr std::string_view notDbaseMessage = "This is not a dBASE III file";
}  // namespace

void runListing(std::string_view commandLine) {
  TableListing listing(true);
  listing.run(commandLine);
}

void runReferenceListing(std::string_view commandLine) {
  TableListing listing(false);
  listing.run(commandLine);
}

void TableListing::run(std::string_view commandLine) {
  if (!obtainName(commandLine)) return;
  const bool listable = openAndTest();
  // The files are open, or none will be: standard output, pointed away from any of
  // them it named, takes the bytes held back for it.
  console::releaseHeldOutput();
  if (!listable) return;
  prepareFields();
  printStructureReport(tableFileName_, header_.recordCount, lastUpdate_, fields_);
  records_.listRecords(header_, fields_);
  noteMissingRecords();
  checkBreak(step::closeFiles);
  files::closeAllFiles();
}

bool TableListing::obtainName(std::string_view commandLine) {
  checkBreak(step::takeCommandTail);
  text::assignText(name_, commandTail(commandLine));
  if (!name_.empty()) return true;
  checkBreak(step::writePrompt);
  writeItem(namePrompt, false);
  checkBreak(step::readTypedName);
  console::readLine("", name_);
  checkBreak(step::testEmptyName);
  return !name_.empty();
}

bool TableListing::openAndTest() {
  checkBreak(step::makeTableFileName);
  text::assignText(tableFileName_, tableFileName(name_));
  checkBreak(step::openTableFile);
  files::openFile(tableFileName_, files::tableFileNumber);
  checkBreak(step::readHeader);
  HeaderBytes headerBytes{};
  files::readSequential(files::tableFileNumber, headerBytes);
  header_ = decodeTableHeader(headerBytes);

  checkBreak(step::testVersion);
  TextValue version = text::textFromMemory(std::span(headerBytes).first(1));
  if (text::textEquals(version, text::oneByteText(versionWithMemo))) {
    checkBreak(step::makeMemoFileName);
    text::assignText(memoFileName_, memoFileName(tableFileName_));
    checkBreak(step::openMemoFile);
    files::openFile(memoFileName_, files::memoFileNumber);
  } else if (!text::textEquals(version, text::oneByteText(versionPlain))) {
    checkBreak(step::reportNotDbase);
    writeItem(notDbaseMessage, true);
    failure::noteNotListed();
    return false;
  }
  return true;
}

void TableListing::prepareFields() {
  checkBreak(step::takeDate);
  lastUpdate_ = {header_.year, header_.month, header_.day};
  checkBreak(step::countFields);
  const std::int16_t fieldCount = fieldCountFor(header_.headerLength);
  checkBreak(step::createFieldTable);
  fields_.create(fieldCount);
}

// The records a table file lacks listed as records of NUL bytes: the run says so
// and did not list what it was asked for. Only a regular file has a size to tell
// by; a table whose records have no bytes lacks none.
void TableListing::noteMissingRecords() {
  const std::int32_t counted = header_.recordCount;
  const std::int16_t length = header_.recordLength;
  const files::OpenedFile table = files::openedFile(files::tableFileNumber);
  if (counted < 1 || length < 1 || !table.size) return;
  const std::int64_t recordBytes = *table.size - header_.headerLength;
  const std::int64_t whole = std::clamp<std::int64_t>(recordBytes / length, 0, counted);
  if (whole == counted) return;
  std::string note(table.hostPath);
  note += ": the file ends after " + std::to_string(whole) + " of the " + std::to_string(counted) +
          " records its header counts";
  failure::noteForStandardError(note);
  failure::noteNotListed();
}

}  // namespace kalmirox::listing
