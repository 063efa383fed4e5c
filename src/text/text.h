// Text and numbers: the byte strings that all logic works on, the one store that
// holds them, the text operations, and the numbers read from texts and written as
// texts. This is the folder's interface; each part has its own header:
//   text_store.h       the store and its accounting invariant
//   text_value.h       TextValue and the operand TextArg
//   text_operations.h  the text operations
//   numbers.h          reading numbers from texts, writing numbers as texts
//   cp437.h            code page 437 and this host's UTF-8: glyphs, keys, names
// (byte_scan.h, the sixteen-at-a-time byte search, is the console's and the
// listing's tool for long texts.)
#pragma once

#include "text/cp437.h"
#include "text/numbers.h"
#include "text/text_operations.h"
#include "text/text_store.h"
#include "text/text_value.h"
