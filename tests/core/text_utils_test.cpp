// Hexified texts (the session files' encoding), pattern translation, prefix test and the
// escaping of control characters.
#include "foundation/text_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "foundation/memory.h"
#include "platform/text_formats.h"
#include "platform/unicode.h"

namespace {

struct HexCase {
    std::string text;
    bool utf16;
    std::string hex;
};

class HexifyStringTable : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexifyStringTable, EncodesExactlyAndDecodesBack) {
    const HexCase& c = GetParam();
    EXPECT_EQ(HexifyString(c.text, c.utf16), c.hex);
    EXPECT_EQ(UnHexifyString(c.hex), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HexifyStringTable,
    ::testing::Values(HexCase{"abc", true, "0000610062006300"}, HexCase{"", true, "0000"},
                      HexCase{"a\n=\xE2\x82\xAC", true, "000061000A003D00AC20"},
                      // outside the Basic Multilingual Plane: the surrogate pair U+D83D U+DE00
                      HexCase{"\xF0\x9F\x98\x80", true, "00003DD800DE"},
                      HexCase{"abc", false, "616263"}, HexCase{"", false, ""},
                      HexCase{"\xC3\xA9", false, "E9"}));

// The UTF-16 form as the encoder through a UTF-16 copy of the text made it: the digits of every
// unit's low byte, then its high byte.
std::string HexifiedThroughUtf16Copy(std::string_view text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out = "0000";
    for (char16_t u : utf::ToUtf16(text)) {
        for (unsigned byte : {u & 0xFFu, unsigned(u) >> 8}) {
            out += kDigits[byte >> 4];
            out += kDigits[byte & 0x0F];
        }
    }
    return out;
}

// Texts of every kind of character, and bytes that are not valid UTF-8 (each becomes U+FFFD as
// the UTF-16 copy made it): a continuation byte alone, sequences cut short by the end or by the
// next character, an overlong form, an encoded surrogate, a code point beyond U+10FFFF.
const std::string kEncodedTexts[] = {
    "",
    "plain ASCII, = and ; and 0123456789",
    "line one\r\nline two\r\n\r\n",
    "\t\x01\x7F",
    "caf\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD\xEF\xBF\xBF",
    "\xF0\x9F\x98\x80 astral \xF4\x8F\xBF\xBF\xF0\x90\x80\x80",
    "a\x80"
    "b\xBF\xC3",
    "\xE2\x82z\xF0\x9F\x98",
    "\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80\xF5\xFF\xFE",
    std::string("zero\0byte", 9),
};

TEST(HexifyString, Utf16FormIsTheEncodingThroughAUtf16Copy) {
    for (const std::string& text : kEncodedTexts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(HexifyString(text, true), HexifiedThroughUtf16Copy(text));
    }
}

// A long text is encoded in pieces; wherever the cut falls, the pieces give the digits of the
// whole.
TEST(HexifyString, PiecesCutAnywhereGiveTheDigitsOfTheWhole) {
    std::string text;
    for (const std::string& t : kEncodedTexts) text += t;
    // Continuation bytes in a row, longer than any sequence.
    text += "\x80\x80\x80\x80\x80\xE2\x82\xAC";
    const std::string whole = HexifiedThroughUtf16Copy(text);
    for (size_t most = 1; most <= text.size() + 1; ++most) {
        std::string pieces(tk::kHexifiedUtf16Prefix);
        for (std::string_view rest = text; !rest.empty();) {
            const size_t n = tk::Utf8PieceLength(rest, most);
            ASSERT_GT(n, 0u);
            ASSERT_LE(n, std::max<size_t>(most, 4));
            tk::AppendUtf16LittleEndianHex(pieces, rest.substr(0, n));
            rest.remove_prefix(n);
        }
        ASSERT_EQ(pieces, whole) << "pieces of at most " << most << " bytes";
    }
}

TEST(HexifyString, EightBitFormPadsLeftOutCharactersAtTheEnd) {
    EXPECT_EQ(HexifyString("a\xE2\x82\xAC"
                           "b",
                           false),
              "616200");
}

struct DecodeCase {
    const char* name;
    std::string hex;
    std::string text;
};

class UnHexifyStringTable : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(UnHexifyStringTable, Decodes) { EXPECT_EQ(UnHexifyString(GetParam().hex), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(
    Cases, UnHexifyStringTable,
    ::testing::Values(
        // eleven digits after the prefix: five bytes and an odd digit; two characters remain
        DecodeCase{"OddDigitAndOddByteDropped", "000061006200630", "ab"},
        DecodeCase{"ShortRestAfterPrefix", "00006", ""},
        DecodeCase{"ZeroUnitEndsTheText", "00006100000062000", "a"},
        DecodeCase{"EightBitZeroPairEndsTheText", "616200636465", "ab"},
        DecodeCase{"SingleDigit", "6", ""}, DecodeCase{"EightBitOddDigitIgnored", "61626", "ab"},
        // every code from "A" on counts from 55: "6a" is 6*16+42
        DecodeCase{"LowerCaseDigitsGiveOtherCharacters", "6a", "\xC2\x8A"},
        DecodeCase{"EightBitHighBytesAreLatin1", "E9", "\xC3\xA9"},
        // an unpaired surrogate becomes U+FFFD instead of invalid UTF-8
        DecodeCase{"LoneHighSurrogate", "00003DD84100",
                   "\xEF\xBF\xBD"
                   "A"},
        DecodeCase{"LoneLowSurrogate", "000000DE", "\xEF\xBF\xBD"},
        DecodeCase{"SwappedPair", "000000DE3DD8", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        DecodeCase{"HighSurrogateLast", "00003DD8", "\xEF\xBF\xBD"},
        // a digit outside ASCII is one character of the text, so one digit: "\xC3\xA9" and "1"
        // make the byte 0x21 (0xE9 counts from 55, truncated), "00" the byte above it
        DecodeCase{"DigitOutsideAsciiIsOneDigit",
                   "0000\xC3\xA9"
                   "100",
                   "!"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HexifyData, CoversTheGivenLengthOrTheWholeBlock) {
    MemoryBlock block(AllocateMemoryWithCheck(3));
    std::memcpy(block.get(), "\x01\xAB\xFF", 3);
    EXPECT_EQ(HexifyData(block.get(), 0), "");
    EXPECT_EQ(HexifyData(block.get(), 2), "01AB");
    EXPECT_EQ(HexifyData(block.get(), -1), "01ABFF");
    EXPECT_EQ(HexifyData(nullptr, 5), "");
}

TEST(UnHexifyData, DecodesWholePairsIntoABlockOfTheirCount) {
    EXPECT_EQ(UnHexifyData("A"), nullptr);
    MemoryBlock block(UnHexifyData("01ABf"));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(MemorySize(block.get()), 2);
    EXPECT_EQ(std::string(static_cast<char*>(block.get()), 2), "\x01\xAB");
}

struct TranslateCase {
    std::string value, source, target;
    bool runs;
    std::string result;
};

class TranslateStringTable : public ::testing::TestWithParam<TranslateCase> {};

TEST_P(TranslateStringTable, Rewrites) {
    const TranslateCase& c = GetParam();
    EXPECT_EQ(TranslateString(c.value, c.source, c.target, c.runs), c.result);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TranslateStringTable,
    ::testing::Values(TranslateCase{"$0080ff", "$BBGGRR", "#RRGGBB", true, "#ff8000"},
                      TranslateCase{"#bgr#0000ff", "#bgr#BBGGRR", "#RRGGBB", true, "#ff0000"},
                      // a short value repeats over the run; past its end the run stays
                      TranslateCase{"$12345", "$BBGGRR", "#RRGGBB", true, "#553412"},
                      TranslateCase{"$1234", "$BBGGRR", "#RRGGBB", true, "#RR3412"},
                      TranslateCase{"$123456", "$BBGGRR", "#RR GG", true, "#56 34"},
                      // without runs every letter takes the first place of its letter
                      TranslateCase{"xyz", "abc", "cab", false, "zxy"},
                      TranslateCase{"xy", "abc", "cab", false, "cxy"}));

TEST(StartsWith, ComparesTheLeadingCharacters) {
    EXPECT_TRUE(StartsWith("abc", ""));
    EXPECT_TRUE(StartsWith("abc", "ab"));
    EXPECT_FALSE(StartsWith("abc", "Ab"));
    EXPECT_FALSE(StartsWith("ab", "abc"));
}

TEST(ControlChars, EscapeAndUnescape) {
    EXPECT_EQ(EscapeControlChars("\r\n"), "{CR}{LF}");
    EXPECT_EQ(UnescapeControlChars("{CR}{LF}"), "\r\n");
    EXPECT_EQ(EscapeControlChars("a\tb\nc"), "a{TAB}b{LF}c");
    // braces are not escaped, so a written token does not survive the round trip
    EXPECT_EQ(UnescapeControlChars(EscapeControlChars("{TAB}")), "\t");
}

TEST(ShortenedForDisplay, KeepsWholeCharactersUpToTheCountThenAnEllipsis) {
    const std::string ellipsis = "\xE2\x80\xA6";
    const std::string euros = "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC";  // three characters
    struct Case {
        std::string text;
        size_t most;
        std::string shown;
    };
    const Case cases[] = {
        {"", 3, ""},
        {"abc", 3, "abc"},
        {"abcd", 3, "abc" + ellipsis},
        {euros, 3, euros},  // nine bytes, three characters: whole
        {euros + "x", 2, euros.substr(0, 6) + ellipsis},
        {std::string(3'000'000, 'a'), 2000, std::string(2000, 'a') + ellipsis},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf::ShortenedForDisplay(c.text, c.most), c.shown) << c.text.substr(0, 20);
    }
}

}  // namespace
