// The CSS-style parser, colour texts and the parsing half of font texts.
#include "editor/text_parsers.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

struct CssCase {
    const char* name;
    std::string text;
    bool removeSpaces;
    Pairs pairs;
};

class CssStyleParserTable : public ::testing::TestWithParam<CssCase> {};

TEST_P(CssStyleParserTable, SplitsIntoLowerCasePairs) {
    const CssCase& c = GetParam();
    // The list starts with a stale entry that no expected result contains, so each call must
    // replace the list's contents rather than append; every case also returns 0.
    std::vector<CssStyleEntry> list{{"stale", "entry"}};
    EXPECT_EQ(CssStyleParser(c.text, list, c.removeSpaces), 0);
    Pairs pairs;
    for (const CssStyleEntry& e : list) pairs.emplace_back(e.key, e.value);
    EXPECT_EQ(pairs, c.pairs);
}

// Keys and values come back lowercase; a colour marked #bgr# or $ has its byte pairs reversed into
// #rrggbb, so 0000FF becomes #ff0000, while #rgb# keeps its order. A second colon drops the rest,
// and a leading semicolon yields no pairs at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, CssStyleParserTable,
    ::testing::Values(
        CssCase{"BracesAndBgrColour",
                "{ Color : Red ; BGC : #bgr#0000FF }",
                true,
                {{"color", "red"}, {"bgc", "#ff0000"}}},
        CssCase{"LineFeedsSeparate", "a:1\n\nb:2", false, {{"a", "1"}, {"b", "2"}}},
        CssCase{"LeadingSemicolonYieldsNothing", ";a:1", false, {}},
        CssCase{"SecondColonDropsTheRest", "href:x:y", false, {{"href", "x"}}},
        CssCase{"KeyWithoutValue", "key", false, {{"key", ""}}},
        CssCase{"SpacesBesideSeparatorsVanish", "a:1   ;  b:2 ;", false, {{"a", "1"}, {"b", "2"}}},
        CssCase{"SpacesInsideValuesStay", "font: Courier New", false, {{"font", " courier new"}}},
        CssCase{"SpacesRemovedEverywhere", "font: Courier New", true, {{"font", "couriernew"}}},
        CssCase{"DollarColour",
                "c:$0000FF\r\nd:#rgb#112233\te",
                false,
                {{"c", "#ff0000"}, {"d", "#112233"}}},
        CssCase{"Empty", "", false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct RgbCase {
    std::string text;
    uint32_t red, green, blue;
};

class RgbFromString : public ::testing::TestWithParam<RgbCase> {};

TEST_P(RgbFromString, GivesRedInTheLowByte) {
    const RgbCase& c = GetParam();
    // Red sits in bits 0 to 7 and blue in bits 16 to 23; unknown names such as grey, a bare # and
    // an empty text all give 0.
    EXPECT_EQ(GetRgbFromString(c.text), c.red | c.green << 8 | c.blue << 16);
}

// Hex digits are taken two at a time and a pair stops at a non-hex character: #abc gives ab = 171
// and c = 12 with no blue, and #1g2345 gives 1, 0x23 = 35 and 0x45 = 69.
INSTANTIATE_TEST_SUITE_P(Cases, RgbFromString,
                         ::testing::Values(RgbCase{"Navy", 0, 0, 128},
                                           RgbCase{"LightGray", 211, 211, 211},
                                           RgbCase{"#FF8000", 255, 128, 0},
                                           RgbCase{"#abc", 171, 12, 0},
                                           RgbCase{"#1g2345", 1, 35, 69}, RgbCase{"#", 0, 0, 0},
                                           RgbCase{"grey", 0, 0, 0}, RgbCase{"", 0, 0, 0}));

struct FontCase {
    std::string text;
    FontRequest request;
};

class FontString : public ::testing::TestWithParam<FontCase> {};

TEST_P(FontString, NamesSizeAndAttributes) {
    EXPECT_EQ(ParseFontString(GetParam().text), GetParam().request);
}

// Size 10 and no attributes unless given, matching what the parser yields for a text without them.
FontRequest Font(std::string name, int size, bool bold = false, bool italic = false,
                 bool underline = false, bool strikeOut = false) {
    return FontRequest{std::move(name), size, bold, italic, underline, strikeOut};
}

// The last number is the size and is left out of the name (10 mono 12 gives mono at 12); attribute
// words match in any letter case, StrikeThrough sets strikeOut, a repeated bold is harmless, and
// digits inside a word such as Font2 stay in the name.
INSTANTIATE_TEST_SUITE_P(
    Cases, FontString,
    ::testing::Values(FontCase{"Arial Bold 12", Font("arial", 12, true)},
                      FontCase{"DejaVu Sans 9 italic", Font("dejavu sans", 9, false, true)},
                      FontCase{"10 mono 12", Font("mono", 12)},
                      FontCase{"Font2", Font("font2", 10)},
                      FontCase{"  Courier New  underline StrikeThrough  8 ",
                               Font("courier new", 8, false, false, true, true)},
                      FontCase{"bold bold x", Font("x", 10, true)}));

}  // namespace
