// The fixed addresses of the listing's steps. Every step that can fail has its own
// offset; a failure report names the step that was running. The values are part of
// the tool's output: never change or reuse one, give a new step a new value.
#pragma once

#include "failure/failure.h"

namespace kalmirox::listing::step {

using failure::StepSite;

// Obtaining the name, opening the files, testing the header.
inline constexpr StepSite takeCommandTail{0x0010};
inline constexpr StepSite writePrompt{0x001C};
inline constexpr StepSite readTypedName{0x0028};
inline constexpr StepSite testEmptyName{0x0034};
inline constexpr StepSite makeTableFileName{0x0040};
inline constexpr StepSite openTableFile{0x0050};
inline constexpr StepSite readHeader{0x005E};
inline constexpr StepSite testVersion{0x006A};
inline constexpr StepSite makeMemoFileName{0x0078};
inline constexpr StepSite openMemoFile{0x0086};
inline constexpr StepSite reportNotDbase{0x0094};
inline constexpr StepSite takeDate{0x00A2};
inline constexpr StepSite countFields{0x00B0};
inline constexpr StepSite createFieldTable{0x00BC};
inline constexpr StepSite closeFiles{0x00D8};

// The structure report.
inline constexpr StepSite writeTitle{0x0120};
inline constexpr StepSite writeRecordCountLine{0x0138};
inline constexpr StepSite writeDateLine{0x0150};
inline constexpr StepSite writeHeading{0x0168};
inline constexpr StepSite nextFieldLine{0x0174};
inline constexpr StepSite readDescriptor{0x0180};
inline constexpr StepSite testTypeByte{0x0190};
inline constexpr StepSite writeFieldLine{0x01A4};

// The record listing.
inline constexpr StepSite setFirstRecordPosition{0x0200};
inline constexpr StepSite takeRecordCount{0x0210};
inline constexpr StepSite nextRecord{0x021C};
inline constexpr StepSite makeRecordText{0x0228};
inline constexpr StepSite readRecord{0x0236};
inline constexpr StepSite startFields{0x0242};
inline constexpr StepSite testDeleted{0x024E};
inline constexpr StepSite cutFieldText{0x025A};
inline constexpr StepSite printField{0x0266};
inline constexpr StepSite advanceFieldPosition{0x0272};

// Printing one field value.
inline constexpr StepSite printDate{0x0300};
inline constexpr StepSite printCharacter{0x030C};
inline constexpr StepSite readNumericValue{0x0318};
inline constexpr StepSite readDecimalCount{0x0326};
inline constexpr StepSite printNumeric{0x0334};
inline constexpr StepSite printLogical{0x0340};
inline constexpr StepSite printMemo{0x034C};

// The memo text.
inline constexpr StepSite readBlockNumber{0x0400};
inline constexpr StepSite testBlockNumber{0x040E};
inline constexpr StepSite readFirstBlock{0x041A};
inline constexpr StepSite findFirstEndMark{0x0428};
inline constexpr StepSite writeOneBlockMemo{0x0434};
inline constexpr StepSite startGathering{0x0442};
inline constexpr StepSite nextBlockNumber{0x044E};
inline constexpr StepSite readNextBlock{0x045A};
inline constexpr StepSite findNextEndMark{0x0466};
inline constexpr StepSite appendLastBlock{0x0472};
inline constexpr StepSite appendBlock{0x047E};
inline constexpr StepSite testMemoLimit{0x048A};
inline constexpr StepSite writeGatheredMemo{0x0496};

}  // namespace kalmirox::listing::step
