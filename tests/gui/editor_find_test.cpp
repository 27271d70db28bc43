// Find with marking: plain finds with case ignored and regex finds with the group rule of the
// marking, their marks (the hit alone with the current indicator, every occurrence with the
// other), the caret at the hit's end, and finds that fail.
#include <gtest/gtest.h>

#include "editor/scintilla_find.h"
#include "editor/scintilla_indicators.h"
#include "editor/scintilla_markup.h"
#include "platform/pcre_regex.h"
#include "tests/gui/editor_test_fixture.h"

namespace {

constexpr int64_t kCurrent = 0;
constexpr int64_t kAll = 1;

class FindTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        e_ = MakeEditor(101);
        Scintilla_CreateIndicatorStyle(e_, INDIC_PLAIN, 0x0000FF, 255, 255);
        Scintilla_CreateIndicatorStyle(e_, INDIC_BOX, 0x00FF00, 255, 255);
    }
    void TearDown() override {
        if (regex_) tk::FreeRegularExpression(regex_);
        EditorTest::TearDown();
    }
    int Regex(const std::string& pattern) {
        if (regex_) tk::FreeRegularExpression(regex_);
        regex_ = tk::CreateRegularExpression(pattern, 0);
        return regex_;
    }
    // One letter per byte: '.' unmarked, 'c' the current indicator alone, 'a' the all-occurrence
    // indicator alone, 'b' both.
    std::string Marks() {
        std::string marks;
        for (int64_t i = 0, n = Send(e_, SCI_GETLENGTH); i < n; ++i) {
            const bool current = Send(e_, SCI_INDICATORVALUEAT, kCurrent, i) != 0;
            const bool all = Send(e_, SCI_INDICATORVALUEAT, kAll, i) != 0;
            marks += current && all ? 'b' : current ? 'c' : all ? 'a' : '.';
        }
        return marks;
    }
    int64_t e_ = 0;
    int regex_ = 0;
};

struct PlainCase {
    const char* text;
    const char* search;
    int64_t start;
    int64_t expected;
    const char* marks;
};

TEST_F(FindTest, PlainFindsIgnoreCaseAndMarkTheHitApartFromTheOtherOccurrences) {
    const PlainCase cases[] = {
        {"abcb", "b", 0, 1, ".c.a"},
        {"abcb", "b", 1, 1, ".c.a"},
        {"abcb", "b", 2, 3, ".a.c"},
        // No hit from 4 on; the occurrences before are still marked.
        {"abcb", "b", 4, -1, ".a.a"},
        {"xab", "AB", 0, 1, ".cc"},
        // Three overlapping occurrences; the hit carries the current indicator alone.
        {"aaaa", "aa", 0, 0, "ccaa"},
        {"abc", "z", 0, -1, "..."},
        // The empty text finds nothing and marks nothing.
        {"abc", "", 0, -1, "..."},
        // U+0130 lower-cases to two characters; positions must not move.
        {"\xC4\xB0x", "x", 0, 1, "..c"},
        {"\xC4\xB0x", "\xC4\xB0", 0, 0, "cc."},
        // The Kelvin sign folds to "k"; the hit covers its three bytes.
        {"a\xE2\x84\xAA", "K", 0, 1, ".ccc"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\x89", 1, 2, "aa.cc"},
        // A byte that is no character counts as one (U+FFFD), as the editor's text gives it.
        {"\xFF"
         "ab\xFF"
         "b",
         "B", 0, 2, "..c.a"},
        {"\xFF"
         "ab\xFF"
         "b",
         "b", 3, 4, "..a.c"},
    };
    for (const PlainCase& c : cases) {
        Scintilla_SetPlainText(e_, c.text);
        EXPECT_EQ(Scintilla_FindString(e_, c.search, c.start, kCurrent, kAll), c.expected)
            << c.text << " / " << c.search << " from " << c.start;
        EXPECT_EQ(Marks(), c.marks) << c.text << " / " << c.search << " from " << c.start;
        EXPECT_EQ(ScintillaExclusiveIndicators, 1);
    }
}

struct RegexCase {
    const char* pattern;
    int64_t group;
    const char* text;
    int64_t start;
    int64_t expected;
    const char* marks;
};

TEST_F(FindTest, RegexFindsTakeTheGroupAsTheMarkingDoes) {
    const RegexCase cases[] = {
        {R"((\d)x)", 1, "1x2x", 1, 2, "a.c."},
        {R"((\d)x)", 0, "1x2x", 1, 2, "aacc"},
        // A group that did not take part is neither marked nor found.
        {"(a)|b", 1, "b a", 0, 2, "..c"},
        // A group the expression lacks means the whole match.
        {"b", 3, "abcb", 2, 3, ".a.c"},
        // -1: the only group of a one-group expression.
        {"a(b)", -1, "abab", 2, 3, ".a.c"},
        {"x", 0, "\xC4\xB0x", 0, 1, "..c"},
        {"z", 0, "abc", 0, -1, "..."},
    };
    for (const RegexCase& c : cases) {
        Scintilla_SetPlainText(e_, c.text);
        EXPECT_EQ(
            Scintilla_FindRegularExpression(e_, Regex(c.pattern), c.start, kCurrent, kAll, c.group),
            c.expected)
            << c.pattern << " in " << c.text;
        EXPECT_EQ(Marks(), c.marks) << c.pattern << " in " << c.text;
    }
}

TEST_F(FindTest, HitPutsTheCaretAtItsEndAndAFailedFindClearsTheMarksAndKeepsTheCaret) {
    Scintilla_SetPlainText(e_, "one\ntwo\nthree two");
    EXPECT_EQ(Scintilla_FindString(e_, "TWO", 5, kCurrent, kAll), 14);
    EXPECT_EQ(Send(e_, SCI_GETCURRENTPOS), 17);
    EXPECT_NE(Marks().find('c'), std::string::npos);

    EXPECT_EQ(Scintilla_FindString(e_, "four", 0, kCurrent, kAll), -1);
    EXPECT_EQ(Marks(), std::string(17, '.'));
    EXPECT_EQ(Send(e_, SCI_GETCURRENTPOS), 17);

    Scintilla_FindString(e_, "one", 0, kCurrent, kAll);
    EXPECT_EQ(Scintilla_FindRegularExpression(e_, Regex("f+"), 0, kCurrent, kAll, 0), -1);
    EXPECT_EQ(Marks(), std::string(17, '.'));
    EXPECT_EQ(Send(e_, SCI_GETCURRENTPOS), 3);
}

// Finding the next occurrence again and again, and after the text changed under the same search.
TEST_F(FindTest, FindNextFollowsTheOccurrencesAndAChangedText) {
    Scintilla_SetPlainText(e_, "abcb");
    EXPECT_EQ(Scintilla_FindString(e_, "b", 0, kCurrent, kAll), 1);
    EXPECT_EQ(Scintilla_FindString(e_, "b", 2, kCurrent, kAll), 3);
    EXPECT_EQ(Marks(), ".a.c");
    EXPECT_EQ(Scintilla_FindString(e_, "b", 4, kCurrent, kAll), -1);
    EXPECT_EQ(Marks(), ".a.a");
    ScintillaSendText(e_, SCI_INSERTTEXT, 0, "B");
    EXPECT_EQ(Scintilla_FindString(e_, "b", 0, kCurrent, kAll), 0);
    EXPECT_EQ(Marks(), "c.a.a");
    Send(e_, SCI_DELETERANGE, 0, 3);
    EXPECT_EQ(Scintilla_FindString(e_, "b", 0, kCurrent, kAll), 1);
    EXPECT_EQ(Marks(), ".c");
    EXPECT_EQ(Scintilla_FindString(e_, "c", 0, kCurrent, tk::kNone), 0);
    EXPECT_EQ(Marks(), "c.");
}

TEST_F(FindTest, WithoutIndicatorsNothingIsMarkedButTheCaretMoves) {
    Scintilla_SetPlainText(e_, "abcb");
    EXPECT_EQ(Scintilla_FindString(e_, "c", 0, tk::kNone, tk::kNone), 2);
    EXPECT_EQ(Marks(), "....");
    EXPECT_EQ(Send(e_, SCI_GETCURRENTPOS), 3);
}

TEST_F(FindTest, IndicateStringMarksOverlappingOccurrences) {
    Scintilla_SetPlainText(e_, "aAaxa");
    Scintilla_IndicateString(e_, "aa", kAll);
    EXPECT_EQ(Marks(), "aaa..");
    Scintilla_Unfind(e_);
    Scintilla_IndicateString(e_, "", kAll);
    EXPECT_EQ(Marks(), ".....");
}

}  // namespace
