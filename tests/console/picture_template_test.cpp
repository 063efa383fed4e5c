// Picture templates: text fields cut or padded, digit fields right-aligned or
// shown whole behind "%", literals written as the scan reaches them.
#include "console/picture_template.h"

#include <gtest/gtest.h>
#include <string>

#include "run/run_state.h"
#include "support/run_failure.h"

namespace kalmirox::console {
namespace {

using namespace std::string_view_literals;

// One item of a templated statement: a text or an integer.
struct Item {
  // Decides which of the other two members counts; textItem and numberItem leave the unused one
  // empty or 0.
  bool isText;
  std::string_view text;
  std::int32_t number;
};
Item textItem(std::string_view t) { return {true, t, 0}; }
Item numberItem(std::int32_t n) { return {false, {}, n}; }

class PictureTemplateTest : public ::testing::Test {
 protected:
  // One template serves all the items, so the place the scan has reached carries over from one
  // item to the next. begin() runs once, before the first item, and literals reach the sink as
  // part of the fill calls.
  std::string fill(std::string_view templateText, std::initializer_list<Item> items) {
    PictureTemplate picture;
    picture.begin(templateText);
    StringSink out;
    for (const Item& item : items) {
      if (item.isText) {
        picture.fillText(item.text, out);
      } else {
        // The number arrives as its decimal characters, so a minus sign takes a column of the
        // field like a digit.
        picture.fillNumber(text::decimalDigits(item.number), out);
      }
    }
    return out.bytes();
  }
  // Each test gets a fresh run. The last test counts the room used in the text store and expects
  // only its own template there.
  run::RunState state;
};

// A text field includes both backslashes: 11 blanks between them make 13 columns. With 2 literal
// blanks and 10 digit columns the template has 25 bytes.
constexpr std::string_view countLine = "\\           \\  ##########";
constexpr std::string_view dateLine = "\\           \\    ##/##/##";
// The fields are 5, 7, 9, 3 and 3 wide with 12 literal blanks between them, 39 bytes in all.
constexpr std::string_view fieldLine = "#####  \\     \\   \\       \\     ###  ###";

TEST_F(PictureTemplateTest, TheStructureReportLines) {
  struct Case {
    const char* name;
    std::string_view templateText;
    std::initializer_list<Item> items;
    // Widths decide the results: -999999999 has 10 characters and just fits, -1000000000 has 11
    // and is shown whole behind "%". A zero byte in a name is an ordinary character, so NAME with
    // seven of them is cut to 7 bytes and keeps three; the sv suffix keeps them in the literals.
    std::string_view expected;
  } cases[] = {
      {"record count 3",
       countLine,
       {textItem("Number of data records  :"), numberItem(3)},
       "Number of dat"
       "  "
       "         3"},
      {"record count fills the field",
       countLine,
       {textItem("x"), numberItem(2147483647)},
       "x            "
       "  "
       "2147483647"},
      {"minus sign fills the field",
       countLine,
       {textItem("x"), numberItem(-999999999)},
       "x            "
       "  "
       "-999999999"},
      {"too wide: % and the whole number",
       countLine,
       {textItem("x"), numberItem(-1000000000)},
       "x            "
       "  "
       "%-1000000000"},
      {"date 3/15/94",
       dateLine,
       {textItem("Date of last update     :"), numberItem(3), numberItem(15), numberItem(94)},
       "Date of last "
       "    "
       " 3/15/94"},
      {"date 12/1/5",
       dateLine,
       {textItem("D"), numberItem(12), numberItem(1), numberItem(5)},
       "D            "
       "    "
       "12/ 1/ 5"},
      {"year 104",
       dateLine,
       {textItem("Date of last update     :"), numberItem(1), numberItem(31), numberItem(104)},
       "Date of last "
       "    "
       " 1/31/%104"},
      {"field line with NUL bytes in the name",
       fieldLine,
       {numberItem(1), textItem("NAME\0\0\0\0\0\0\0"sv), textItem("Character"), numberItem(10),
        numberItem(0)},
       "    1"
       "  "
       "NAME\0\0\0"
       "   "
       "Character"
       "     "
       " 10"
       "  "
       "  0"sv},
      {"short type name and the widest numbers",
       fieldLine,
       {numberItem(32767), textItem("ABCDEFGHIJK"), textItem("Date"), numberItem(255),
        numberItem(255)},
       "32767"
       "  "
       "ABCDEFG"
       "   "
       "Date     "
       "     "
       "255"
       "  "
       "255"},
      {"empty type name is blanks",
       fieldLine,
       {numberItem(2), textItem(""), textItem(""), numberItem(0), numberItem(0)},
       "    2"
       "  "
       "       "
       "   "
       "         "
       "     "
       "  0"
       "  "
       "  0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fill(c.templateText, c.items), c.expected);
  }
}

TEST_F(PictureTemplateTest, LiteralsAfterTheLastFieldAreWrittenRightAfterTheLastItem) {
  // Two adjacent backslashes are a field of 2, so "abc" is cut to "ab". The ">" comes with the
  // last item, without a further call.
  EXPECT_EQ(fill("<\\\\>", {textItem("abc")}), "<ab>");
  // More items than fields: the next item starts again at the first byte.
  EXPECT_EQ(fill("[##]", {numberItem(1), numberItem(2)}), "[ 1][ 2]");
}

TEST_F(PictureTemplateTest, ABackslashWithoutItsPartnerIsALiteral) {
  // The template is the five bytes a\b##. The b right after the backslash means no field opens
  // there, so the scan writes it as a literal and goes on to the digit field.
  EXPECT_EQ(fill("a\\b##", {numberItem(7)}), "a\\b 7");
}

TEST_F(PictureTemplateTest, RefusedItemsAndTemplates) {
  struct Case {
    const char* name;
    std::string_view templateText;
    Item item;
    failure::FailureCode code;
    // Literals in front of the refused field are already in the sink when the failure comes, and
    // they stay. Without any field the whole template is written first, because only its end shows
    // that none follows.
    std::string_view writtenBefore;
  } cases[] = {
      {"text into a digit field", "##", textItem("a"), failure::FailureCode::typeMismatch, ""},
      {"number into a text field", "\\ \\", numberItem(1), failure::FailureCode::typeMismatch, ""},
      {"empty template", "", numberItem(1), failure::FailureCode::illegalFunctionCall, ""},
      {"no field at all", "ab/", numberItem(1), failure::FailureCode::illegalFunctionCall, "ab/"},
      {"digit field of 25", "x#########################", numberItem(1),
       failure::FailureCode::illegalFunctionCall, "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new template for each case, so no scan position is left over from the failure before.
    PictureTemplate picture;
    picture.begin(c.templateText);
    // Lives outside the lambda so that what was written before the failure can still be compared.
    StringSink out;
    EXPECT_EQ(support::failureOf([&] {
                if (c.item.isText) {
                  picture.fillText(c.item.text, out);
                } else {
                  picture.fillNumber(text::decimalDigits(c.item.number), out);
                }
              }),
              c.code);
    EXPECT_EQ(out.bytes(), c.writtenBefore);
  }
}

TEST_F(PictureTemplateTest, TheTemplateCopyTakesRoomUntilTheNextTemplate) {
  PictureTemplate picture;
  picture.begin(fieldLine);
  EXPECT_EQ(text::theStore().used(), text::roomFor(39));
  picture.end();
  // end() closes the statement but keeps the copy, so the room in use is unchanged.
  EXPECT_EQ(text::theStore().used(), text::roomFor(39));
  picture.begin(countLine);
  // The room is that of 25 bytes alone, not of 39 and 25 together: begin() gives up the old copy
  // when it takes the new one.
  EXPECT_EQ(text::theStore().used(), text::roomFor(25));
}

}  // namespace
}  // namespace kalmirox::console
