// Styles and indicators of an editor: creation and numbering, ranges in characters clamped to
// the document, and regex styling and marking with alternation, groups and the limit.
#include <gtest/gtest.h>

#include "editor/scintilla_indicators.h"
#include "editor/scintilla_markup.h"
#include "editor/scintilla_styles.h"
#include "editor/scintilla_text.h"
#include "platform/pcre_regex.h"
#include "tests/gui/editor_test_fixture.h"

namespace {

// Gadget 101 is set up with three styles, numbered 0, 1 and 2, that differ only in foreground
// colour. So the first style a test creates gets number 3, and styles 1 and 2 are ready to mark
// matches.
class StyledEditorTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        e_ = MakeEditor(101);
        for (int64_t fore : {0x000000, 0x0000FF, 0x00FF00}) {
            Scintilla_CreateStyle(e_, "Courier New", 8, fore, 0, tk::kNone);
        }
    }
    // Restores the global regex styling limit to 1000 and turns exclusive indicators back on,
    // because tests change both and later tests rely on these values.
    void TearDown() override {
        if (regex_) tk::FreeRegularExpression(regex_);
        Scintilla_StyleRegularExpressionLimit(1000);
        ScintillaExclusiveIndicators = 1;
        EditorTest::TearDown();
    }
    // The previous compiled expression is freed before the next one is compiled, so the fixture
    // holds at most one, and TearDown frees the last.
    int Regex(const std::string& pattern) {
        if (regex_) tk::FreeRegularExpression(regex_);
        regex_ = tk::CreateRegularExpression(pattern, 0);
        return regex_;
    }
    int64_t e_ = 0;
    int regex_ = 0;
};

// Run-length expansion into one entry per byte, the form Styles() returns: {{0, 1}, {1, 4}}
// becomes {0, 1, 1, 1, 1}.
std::vector<int> Repeat(std::initializer_list<std::pair<int, int>> runs) {
    std::vector<int> out;
    for (auto [value, count] : runs) out.insert(out.end(), count, value);
    return out;
}

}  // namespace

TEST_F(StyledEditorTest, CreatedStyleCarriesItsSettings) {
    int64_t s = Scintilla_CreateStyle(e_, "Courier New", 12, 0x123456,
                                      ScintillaStyleBold | ScintillaStyleUnderline, 0xABCDEF);
    // Three styles already exist, so this one is number 3.
    EXPECT_EQ(s, 3);
    EXPECT_EQ(Send(e_, SCI_STYLEGETSIZE, s), 12);
    EXPECT_EQ(Send(e_, SCI_STYLEGETFORE, s), 0x123456);
    EXPECT_EQ(Send(e_, SCI_STYLEGETBACK, s), 0xABCDEF);
    EXPECT_EQ(Send(e_, SCI_STYLEGETBOLD, s), 1);
    EXPECT_EQ(Send(e_, SCI_STYLEGETITALIC, s), 0);
    EXPECT_EQ(Send(e_, SCI_STYLEGETUNDERLINE, s), 1);
    char font[64] = {};
    // The font name is copied into the zeroed buffer passed as lParam.
    Send(e_, SCI_STYLEGETFONT, s, reinterpret_cast<int64_t>(font));
    EXPECT_STREQ(font, "Courier New");
    // Without a back colour the style keeps the editor's default one.
    EXPECT_EQ(Send(e_, SCI_STYLEGETBACK, 1), Send(e_, SCI_STYLEGETBACK, STYLE_DEFAULT));
}

TEST_F(StyledEditorTest, CharacterRangesStyleTheirBytes) {
    Scintilla_SetPlainText(e_, "a\xC3\xA9\xC3\xA9z");  // a é é z
    // The range is a start character and a count: characters 1 and 2 are the two é, bytes 1 to 4,
    // so four bytes take style 1.
    Scintilla_StyleChars(e_, 1, 2, 1);
    EXPECT_EQ(Styles(e_), Repeat({{0, 1}, {1, 4}, {0, 1}}));
    // A negative start or a negative count styles nothing, as the unchanged styles show.
    Scintilla_StyleChars(e_, -1, 2, 2);
    Scintilla_StyleChars(e_, 0, -1, 2);
    EXPECT_EQ(Styles(e_), Repeat({{0, 1}, {1, 4}, {0, 1}}));
    Scintilla_StyleAll(e_, 2);
    EXPECT_EQ(Styles(e_), Repeat({{2, 6}}));
    Scintilla_UnstyleAll(e_);
    EXPECT_EQ(Styles(e_), Repeat({{0, 6}}));
}

TEST_F(StyledEditorTest, RangesReachingPastTheEndStyleAndMarkWhatExists) {
    Scintilla_CreateIndicatorStyle(e_, INDIC_PLAIN, 0, 255, 255);
    Scintilla_SetPlainText(e_, "abc\xC3\xA9");  // a b c é
    // Start 2 with count 10 on a four-character text reaches only characters 2 and 3, bytes 2 to
    // 4.
    Scintilla_StyleChars(e_, 2, 10, 1);
    EXPECT_EQ(Styles(e_), Repeat({{0, 2}, {1, 3}}));
    Scintilla_IndicateChars(e_, 1, 10, 0);
    // The indicator runs from byte 1 to the end at byte 5, including the last byte of é.
    EXPECT_EQ(Send(e_, SCI_INDICATOREND, 0, 1), 5);
    EXPECT_EQ(Send(e_, SCI_INDICATORVALUEAT, 0, 4), 1);
    EXPECT_EQ(Send(e_, SCI_INDICATORVALUEAT, 0, 0), 0);
}

TEST_F(StyledEditorTest, RegexStylingAlternatesUpToTheLimit) {
    std::string text;
    for (int i = 0; i < 1500; ++i) text += "x ";
    Scintilla_SetPlainText(e_, text);
    // The text is "x " repeated, so the matches sit at even bytes; this keeps only their styles.
    auto matchStyles = [&] {
        std::vector<int> styles = Styles(e_), atMatches;
        for (size_t i = 0; i < styles.size(); i += 2) atMatches.push_back(styles[i]);
        return atMatches;
    };
    // With a limit of 0, no match is styled.
    Scintilla_StyleRegularExpressionLimit(0);
    Scintilla_StyleRegularExpression(e_, Regex("x"), 1, 2, 0);
    EXPECT_EQ(matchStyles(), Repeat({{0, 1500}}));
    Scintilla_StyleRegularExpressionLimit(1000);
    Scintilla_StyleRegularExpression(e_, Regex("x"), 1, 2, 0);
    std::vector<int> styles = matchStyles();
    // The first 1000 matches alternate between style 1 at even indices and style 2 at odd ones;
    // the other 500 stay 0.
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(styles[i], i % 2 ? 2 : 1) << i;
    for (int i = 1000; i < 1500; ++i) ASSERT_EQ(styles[i], 0) << i;
    EXPECT_EQ(Styles(e_)[1], 0);  // the blanks between the matches keep their style
    // With no limit and no alternate style, all 1500 matches take style 1.
    Scintilla_StyleRegularExpressionLimit(tk::kNone);
    Scintilla_StyleRegularExpression(e_, Regex("x"), 1, tk::kNone, 0);
    EXPECT_EQ(matchStyles(), Repeat({{1, 1500}}));
}

TEST_F(StyledEditorTest, RegexGroupChoice) {
    struct Case {
        const char* pattern;
        int64_t group;
        std::vector<int> styles;
    };
    // Group -1 picks the regex's only group, else whole matches. In the last case the first match
    // "a" lacks group 2 and stays 0, while the second match "c" has it and takes the alternate
    // style 2.
    const Case cases[] = {
        {"(a)b", -1, {1, 0, 0}},    // the only group
        {"(a)(b)", -1, {1, 1, 0}},  // two groups: whole matches
        {"ab", -1, {1, 1, 0}},      // no group: whole matches
        {"(a)(b)", 3, {1, 1, 0}},   // a group the regex lacks: whole matches
        {"(a)(b)", 2, {0, 1, 0}},
        {"(a)|(c)", 2, {0, 0, 2}},  // not in the 1st match, the 2nd (alternate) has it
    };
    for (const Case& c : cases) {
        Scintilla_SetPlainText(e_, "abc");
        Scintilla_StyleRegularExpression(e_, Regex(c.pattern), 1, 2, c.group);
        EXPECT_EQ(Styles(e_), c.styles) << c.pattern << " group " << c.group;
    }
}

TEST_F(StyledEditorTest, RegexMatchesAreStyledAtTheirBytes) {
    Scintilla_SetPlainText(e_,
                           "a\xC3\xA9\xC3\xA9\xF0\x9F\x98\x80"
                           "b");  // a é é 😀 b
    // One match covers both é, bytes 1 to 4. The emoji's four bytes stay 0. The second call keeps
    // the styles of the first.
    Scintilla_StyleRegularExpression(e_, Regex("\xC3\xA9+"), 1, tk::kNone, 0);
    Scintilla_StyleRegularExpression(e_, Regex("b"), 2, tk::kNone, 0);
    EXPECT_EQ(Styles(e_), Repeat({{0, 1}, {1, 4}, {0, 4}, {2, 1}}));
}

TEST_F(StyledEditorTest, IndicatorsAreCreatedAndFilledExclusivelyByDefault) {
    // Indicator styles are numbered from 0 in creation order.
    EXPECT_EQ(Scintilla_CreateIndicatorStyle(e_, INDIC_PLAIN, 0xFF1900, 220, 128), 0);
    EXPECT_EQ(Scintilla_CreateIndicatorStyle(e_, INDIC_STRAIGHTBOX, 0x00FF00, 50, 60), 1);
    EXPECT_EQ(Scintilla_CountIndicatorStyles(e_), 2);
    EXPECT_EQ(Send(e_, SCI_INDICGETSTYLE, 1), INDIC_STRAIGHTBOX);
    EXPECT_EQ(Send(e_, SCI_INDICGETFORE, 0), 0xFF1900);
    EXPECT_EQ(Send(e_, SCI_INDICGETOUTLINEALPHA, 0), 220);
    EXPECT_EQ(Send(e_, SCI_INDICGETALPHA, 0), 128);
    Scintilla_SetPlainText(e_, "0123456789");
    auto marked = [&](int indicator) {
        std::vector<int> at;
        for (int i = 0; i < 10; ++i) at.push_back(Send(e_, SCI_INDICATORVALUEAT, indicator, i));
        return at;
    };
    // Filling indicator 0 over bytes 2 to 4 clears indicator 1 there, because fills are exclusive.
    Scintilla_IndicateChars(e_, 0, 10, 1);
    Scintilla_IndicateChars(e_, 2, 3, 0);
    EXPECT_EQ(marked(1), Repeat({{1, 2}, {0, 3}, {1, 5}}));
    EXPECT_EQ(marked(0), Repeat({{0, 2}, {1, 3}, {0, 5}}));
    // Three bytes from 3 extend the earlier run of indicator 0 to bytes 2 to 6.
    Scintilla_IndicateChars(e_, 3, 4, 0);  // a second fill with the same indicator
    EXPECT_EQ(marked(0), Repeat({{0, 2}, {1, 5}, {0, 3}}));
    // With exclusivity off, indicator 1 over bytes 0 to 2 leaves indicator 0 at byte 2, so both
    // hold there.
    ScintillaExclusiveIndicators = 0;
    Scintilla_IndicateChars(e_, 0, 3, 1);
    EXPECT_EQ(marked(0)[2], 1);
    EXPECT_EQ(marked(1)[2], 1);
    // Every indicator is cleared over the whole document.
    Scintilla_Unfind(e_);
    EXPECT_EQ(marked(0), Repeat({{0, 10}}));
    EXPECT_EQ(marked(1), Repeat({{0, 10}}));
}

TEST_F(StyledEditorTest, RegexIndicationMarksEveryMatch) {
    Scintilla_CreateIndicatorStyle(e_, INDIC_PLAIN, 0, 255, 255);
    Scintilla_CreateIndicatorStyle(e_, INDIC_BOX, 0, 255, 255);
    std::string text;
    for (int i = 0; i < 1500; ++i) text += "ab";
    Scintilla_SetPlainText(e_, text);
    // Group 1, the "b" at byte 2i+1 of match i, takes indicator 0 on even matches and 1 on odd
    // ones, and the "a" stays unmarked. Matches 1001 and 1499 show that marking is not capped at
    // the fixture's limit of 1000.
    Scintilla_IndicateRegularExpression(e_, Regex("a(b)"), 0, 1, -1);
    for (int i : {0, 1, 1000, 1001, 1499}) {
        int want = i % 2 ? 1 : 0;
        EXPECT_EQ(Send(e_, SCI_INDICATORVALUEAT, want, 2 * i + 1), 1) << i;
        EXPECT_EQ(Send(e_, SCI_INDICATORVALUEAT, 1 - want, 2 * i + 1), 0) << i;
        EXPECT_EQ(Send(e_, SCI_INDICATORVALUEAT, want, 2 * i), 0) << i;
    }
}
