// Reading editor texts and converting character positions to byte positions through the
// position cache: multi-byte characters, the table's growth, the 50 ms rule and replaced texts.
#include <gtest/gtest.h>

#include "editor/scintilla_markup.h"
#include "editor/scintilla_text.h"
#include "tests/gui/editor_test_fixture.h"

namespace {

// The conversion rule written out as a scan over the document.
int64_t LinearBytePosition(const std::string& doc, int64_t charPos) {
    // Steps by lead-byte length until the document ends, then maps the rest one byte per position.
    // For "aé" (3 bytes, 2 characters), position 4 gives 3 + (4 - 2) = 5.
    int64_t chars = 0, i = 0;
    while (i < static_cast<int64_t>(doc.size()) && chars < charPos) {
        i += GetUtf8CharacterLength(static_cast<uint8_t>(doc[i]));
        ++chars;
    }
    return i + (charPos - chars);
}

// Characters of 1, 2, 3, 4 and 1 bytes start at bytes 0, 1, 3, 6 and 10, and the text ends at byte
// 11.
const std::string kMixed =
    "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"
    "b";  // a é € 😀 b

}  // namespace

TEST_F(EditorTest, MixedWidthCharactersConvertToTheirBytePositions) {
    int64_t e = MakeEditor(101);
    Scintilla_SetPlainText(e, kMixed);
    std::vector<int64_t> bytes;
    for (int64_t pos = 0; pos <= 5; ++pos) {
        bytes.push_back(Scintilla_ConvertBytePos2CharacterBytePos(e, pos));
    }
    EXPECT_EQ(bytes, (std::vector<int64_t>{0, 1, 3, 6, 10, 11}));
    // One entry per multi-byte character, the first two fields being its character and byte
    // position: é is 1 at 1, € 2 at 3, the emoji 3 at 6.
    EXPECT_EQ(scintilla_testing::TextCacheEntries(),
              (std::vector<ScintillaTextCacheEntry>{{1, 1, 1}, {2, 3, 2}, {3, 6, 3}}));
    // A negative position comes back unchanged. Position 7 is two past the five characters, so it
    // gives 11 + 2 = 13.
    EXPECT_EQ(Scintilla_ConvertBytePos2CharacterBytePos(e, -3), -3);
    EXPECT_EQ(Scintilla_ConvertBytePos2CharacterBytePos(e, 7), 13);  // past the end
}

TEST_F(EditorTest, AsciiTextConvertsEveryPositionToItself) {
    int64_t e = MakeEditor(101);
    Scintilla_SetPlainText(e, "plain ascii");
    for (int64_t pos : {0, 5, 11})
        EXPECT_EQ(Scintilla_ConvertBytePos2CharacterBytePos(e, pos), pos);
    // Pure ASCII adds no entry to the table.
    EXPECT_EQ(scintilla_testing::TextCache().count, 0);
}

TEST_F(EditorTest, TableGrowsPastTenThousandEntriesAndStaysExact) {
    int64_t e = MakeEditor(101);
    std::string doc;
    // Every third step adds x€ (2 characters, 4 bytes) and the others add é (1 character, 2
    // bytes). That gives 8334 + 16666 = 25000 multi-byte characters among 33334 characters.
    for (int i = 0; i < 25000; ++i) doc += (i % 3 == 0) ? "x\xE2\x82\xAC" : "\xC3\xA9";
    Scintilla_SetPlainText(e, doc);
    Scintilla_ConvertBytePos2CharacterBytePos(e, 0);
    EXPECT_EQ(scintilla_testing::TextCache().count, 25000);
    EXPECT_EQ(scintilla_testing::TextCache().highestIndex, 30000);
    // Positions around 10000, the last character (33333) and the end (33334) are compared with the
    // linear scan.
    for (int64_t pos : {0, 1, 9999, 10000, 10001, 14000, 20000, 33333, 33334}) {
        EXPECT_EQ(Scintilla_ConvertBytePos2CharacterBytePos(e, pos), LinearBytePosition(doc, pos))
            << pos;
    }
}

TEST_F(EditorTest, TableIsReadAgainAfterFiftyMillisecondsOrALengthChange) {
    int64_t e = MakeEditor(101);
    Scintilla_SetPlainText(e, kMixed);
    tk::testing::SetElapsedMillisecondsOverride(1000);
    Scintilla_ConvertBytePos2CharacterBytePos(e, 1);
    uint64_t reads = scintilla_testing::TextCache().rebuilds;
    // 49 ms after the read, the table is used as it is.
    tk::testing::SetElapsedMillisecondsOverride(1049);
    Scintilla_ConvertBytePos2CharacterBytePos(e, 2);
    EXPECT_EQ(scintilla_testing::TextCache().rebuilds, reads);
    // The window runs from the latest conversion, not from the read.
    tk::testing::SetElapsedMillisecondsOverride(1098);
    Scintilla_ConvertBytePos2CharacterBytePos(e, 2);
    EXPECT_EQ(scintilla_testing::TextCache().rebuilds, reads);
    // 1148 is 50 ms after the conversion at 1098, so the table is read again.
    tk::testing::SetElapsedMillisecondsOverride(1148);
    Scintilla_ConvertBytePos2CharacterBytePos(e, 2);
    EXPECT_EQ(scintilla_testing::TextCache().rebuilds, reads + 1);
    // Appending é gives 6 characters in 13 bytes, so position 6 is the end at 13. The length
    // change alone forces a read at the same time.
    ScintillaSendText(e, SCI_APPENDTEXT, 2, "\xC3\xA9");
    EXPECT_EQ(Scintilla_ConvertBytePos2CharacterBytePos(e, 6), 13);
    EXPECT_EQ(scintilla_testing::TextCache().rebuilds, reads + 2);
}

TEST_F(EditorTest, ASameLengthReplacementIsNeverMeasuredAgainstTheOldText) {
    int64_t e = MakeEditor(101);
    tk::testing::SetElapsedMillisecondsOverride(5000);  // the clock stands still
    Scintilla_SetPlainText(e,
                           "\xC3\xA9"
                           "a");  // éa
    // é takes two bytes, so character 1 is byte 2. After the swap to "aé" it is byte 1, although
    // the length and the frozen clock are unchanged.
    ASSERT_EQ(Scintilla_ConvertBytePos2CharacterBytePos(e, 1), 2);
    Scintilla_SetPlainText(e, "a\xC3\xA9");  // aé: same byte length
    EXPECT_EQ(Scintilla_ConvertBytePos2CharacterBytePos(e, 1), 1);
    // Also when the text changes by other means than the setters.
    ScintillaSendText(e, SCI_SETTEXT, 0,
                      "\xC3\xA9"
                      "a");
    EXPECT_EQ(Scintilla_ConvertBytePos2CharacterBytePos(e, 1), 2);
}

TEST_F(EditorTest, ConversionsAlternatingBetweenEditorsReadTheTableEachTime) {
    int64_t a = MakeEditor(101), b = MakeEditor(102);
    Scintilla_SetPlainText(a, kMixed);
    Scintilla_SetPlainText(b, "b\xC3\xA9");
    tk::testing::SetElapsedMillisecondsOverride(7000);
    Scintilla_ConvertBytePos2CharacterBytePos(a, 2);
    uint64_t reads = scintilla_testing::TextCache().rebuilds;
    // In both texts character 2 is byte 3. Each switch to the other editor reads the table again,
    // so two conversions cost two reads.
    EXPECT_EQ(Scintilla_ConvertBytePos2CharacterBytePos(b, 2), 3);
    EXPECT_EQ(Scintilla_ConvertBytePos2CharacterBytePos(a, 2), 3);
    EXPECT_EQ(scintilla_testing::TextCache().rebuilds, reads + 2);
}

TEST_F(EditorTest, GetTextDecodesTheDocument) {
    int64_t e = MakeEditor(101);
    EXPECT_EQ(Scintilla_GetText(e, 0), "");
    ScintillaSendText(e, SCI_APPENDTEXT, 5, std::string("ab\0cd", 5));
    EXPECT_EQ(Scintilla_GetTextLength(e), 5);
    // Reading stops at the embedded NUL although the length counts all 5 bytes.
    EXPECT_EQ(Scintilla_GetText(e, 0), "ab");
    Scintilla_SetPlainText(e, "\xC3\xA9");
    // With 1 each byte becomes one character; with 0 the bytes are decoded as UTF-8.
    EXPECT_EQ(Scintilla_GetText(e, 1), "\xC3\x83\xC2\xA9");  // one character per byte
    Scintilla_SetPlainText(e, "x\xFFy");
    EXPECT_EQ(Scintilla_GetText(e, 0), "x\xEF\xBF\xBDy");  // U+FFFD for the invalid byte
}

TEST(Utf8CharacterLength, FollowsTheLeadByte) {
    // 0xC3 leads two bytes, 0xE2 three and 0xF0 four. ASCII, the continuation bytes 0x80 and 0xBF,
    // and 0xF8 each count as one.
    const std::pair<uint8_t, int64_t> cases[] = {{0x41, 1}, {0x80, 1}, {0xBF, 1}, {0xF8, 1},
                                                 {0xC3, 2}, {0xE2, 3}, {0xF0, 4}};
    for (auto [byte, length] : cases) EXPECT_EQ(GetUtf8CharacterLength(byte), length) << +byte;
}
