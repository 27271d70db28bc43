// The toolkit's regular expressions: compiling, the match iteration with character positions,
// the steps after empty matches, text that is not valid UTF-8, and errors that end an iteration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pcre_regex.h"

namespace {

class Regex : public ::testing::Test {
  protected:
    void TearDown() override {
        for (int r : made_) tk::FreeRegularExpression(r);
        tk::SetRegexWarningHandler(nullptr);
        tk::testing::SetRegexClock(nullptr);
    }
    int Make(const std::string& pattern, unsigned options = 0) {
        const int r = tk::CreateRegularExpression(pattern, options);
        EXPECT_NE(r, 0) << tk::RegularExpressionError();
        made_.push_back(r);
        return r;
    }
    struct Found {
        int64_t position, length;
        std::string text;
        bool operator==(const Found&) const = default;
    };
    std::vector<Found> All(int regex, const std::string& text) {
        std::vector<Found> found;
        tk::RegexMatcher m(regex, text);
        while (m.NextMatch())
            found.push_back({m.MatchPosition(), m.MatchLength(), std::string(m.MatchString())});
        return found;
    }
    std::vector<int> made_;
};

std::vector<std::string> g_warnings;
void CollectWarning(const std::string& text) { g_warnings.push_back(text); }

// A clock that stands still: the time budget never ends an examination, whatever the machine.
int64_t StandingClock() { return 0; }

TEST_F(Regex, CompileErrorsGivePcreTextAndCharacterOffset) {
    EXPECT_EQ(tk::CreateRegularExpression("\xC3\xA9(a"), 0);
    EXPECT_EQ(tk::RegularExpressionError(), "missing )");
    EXPECT_EQ(tk::RegularExpressionErrorOffset(), 3);
    const int r = Make("(a)(b)?");
    EXPECT_EQ(tk::RegularExpressionError(), "");
    EXPECT_EQ(tk::CountRegularExpressionGroups(r), 2);
    EXPECT_EQ(tk::CountRegularExpressionGroups(12345), -1);
    EXPECT_FALSE(tk::IsRegularExpression(12345));
}

TEST_F(Regex, OptionBitsReachTheCompiler) {
    EXPECT_TRUE(tk::MatchRegularExpression(Make("ABC", tk::RegexNoCase), "xabc"));
    EXPECT_FALSE(tk::MatchRegularExpression(Make("ABC"), "xabc"));
    EXPECT_EQ(All(Make("^b", tk::RegexMultiLine), "a\nb").size(), 1u);
}

TEST_F(Regex, PositionsAndLengthsCountCharacters) {
    // é is two bytes, € three, the emoji four: each counts as one character.
    const std::string text = "h\xC3\xA9 \xE2\x82\xAC\xF0\x9F\x98\x80 w\xC3\xB6rd w";
    EXPECT_EQ(All(Make("w[^ ]*"), text), (std::vector<Found>{{7, 4, "w\xC3\xB6rd"}, {12, 1, "w"}}));
    EXPECT_EQ(All(Make("\\S+"), "\xF0\x9F\x98\x80\xF0\x9F\x98\x80 ab"),
              (std::vector<Found>{{1, 2, "\xF0\x9F\x98\x80\xF0\x9F\x98\x80"}, {4, 2, "ab"}}));
}

TEST_F(Regex, AfterAnEmptyMatchTheSearchMovesOneWholeCharacter) {
    EXPECT_EQ(All(Make("x*"),
                  "a\xE2\x82\xAC"
                  "b"),
              (std::vector<Found>{{1, 0, ""}, {2, 0, ""}, {3, 0, ""}, {4, 0, ""}}));
    EXPECT_EQ(All(Make("a*"), "baa"), (std::vector<Found>{{1, 0, ""}, {2, 2, "aa"}, {4, 0, ""}}));
}

TEST_F(Regex, GroupsArePlacedRelativeToTheirMatch) {
    const int r = Make("(x)?(\xC3\xA9+)(?<=(b\xC3\xA9))?");
    tk::RegexMatcher m(r, "ab\xC3\xA9\xC3\xA9");
    ASSERT_TRUE(m.NextMatch());
    EXPECT_EQ(m.MatchPosition(), 3);
    EXPECT_FALSE(m.GroupMatched(1));
    EXPECT_EQ(m.GroupString(1), "");
    EXPECT_EQ(m.GroupPosition(1), 1);
    EXPECT_EQ(m.GroupLength(1), 0);
    EXPECT_EQ(m.GroupPosition(2), 1);
    EXPECT_EQ(m.GroupLength(2), 2);
    EXPECT_FALSE(m.GroupMatched(3));  // the lookbehind is not at the end
    tk::RegexMatcher before(Make("(?<=(a))b"), "ab");
    ASSERT_TRUE(before.NextMatch());
    EXPECT_EQ(before.GroupPosition(1), 0);  // one character before the match
}

TEST_F(Regex, AnEmptyViewWithoutStorageIsAnEmptySubject) {
    g_warnings.clear();
    tk::SetRegexWarningHandler(CollectWarning);
    tk::RegexMatcher m(Make("x*"), std::string_view());
    ASSERT_TRUE(m.NextMatch());
    EXPECT_EQ(m.MatchLength(), 0);
    EXPECT_FALSE(m.NextMatch());
    EXPECT_EQ(m.Error(), 0);
    EXPECT_TRUE(g_warnings.empty());
}

TEST_F(Regex, TextThatIsNotValidUtf8IsMatchedAsItsValidForm) {
    EXPECT_EQ(All(Make("."), std::string("a\xFF"
                                         "b",
                                         3)),
              (std::vector<Found>{{1, 1, "a"}, {2, 1, "\xEF\xBF\xBD"}, {3, 1, "b"}}));
    EXPECT_EQ(All(Make("\\x{0}"), std::string("a\0b", 3)).size(), 1u);
}

TEST_F(Regex, AMatchErrorEndsTheIterationWithTheMatchesFoundAndOneWarning) {
    g_warnings.clear();
    tk::SetRegexWarningHandler(CollectWarning);
    const int r = Make("(a+)+b|c");
    const std::string text = "c " + std::string(40, 'a');
    tk::RegexMatcher m(r, text);
    EXPECT_TRUE(m.NextMatch());
    EXPECT_FALSE(m.NextMatch());
    EXPECT_FALSE(m.NextMatch());
    EXPECT_EQ(m.Error(), PCRE_ERROR_MATCHLIMIT);
    ASSERT_EQ(g_warnings.size(), 1u);
    EXPECT_NE(g_warnings[0].find("after 1 matches"), std::string::npos);
}

// A limit belongs to one start position: the walk goes on behind it and still finds the matches
// of later lines, and the error says that the matches are a lower bound.
TEST_F(Regex, AfterALimitAtOneStartPositionTheWalkGoesOnToLaterLines) {
    g_warnings.clear();
    tk::SetRegexWarningHandler(CollectWarning);
    tk::testing::SetRegexClock(StandingClock);
    const int r = Make("(a+)+$", tk::RegexMultiLine);
    const std::string text = std::string(3000, 'a') + "!\nxx aaa\nlast line aaaa";
    EXPECT_EQ(All(r, text), (std::vector<Found>{{3006, 3, "aaa"}, {3020, 4, "aaaa"}}));
    tk::RegexMatcher m(r, text);
    while (m.NextMatch()) {
    }
    EXPECT_EQ(m.Error(), PCRE_ERROR_MATCHLIMIT);
    // One warning per examination, with what it found.
    ASSERT_EQ(g_warnings.size(), 2u);
    EXPECT_NE(g_warnings[0].find("after 2 matches: match limit reached"), std::string::npos);
}

// One edit's examinations share one budget: once an examination used it up, the next one in the
// same scope ends at once with the time limit, and an examination outside the scope has all of
// its own budget.
TEST_F(Regex, ExaminationsInOneBudgetScopeShareTheBudget) {
    tk::SetRegexWarningHandler(CollectWarning);
    tk::testing::SetRegexTimeBudget(50);
    tk::RegexBudget budget;
    tk::testing::SetRegexTimeBudget(-1);
    std::string hopeless;
    while (hopeless.size() < (1u << 20)) hopeless += std::string(19, 'a') + "b\n";
    const int slow = Make("(a+)+$");
    const int easy = Make("a");
    {
        tk::RegexBudgetScope scope(budget);
        tk::RegexMatcher first(slow, hopeless);
        EXPECT_FALSE(first.NextMatch());
        EXPECT_EQ(first.Error(), PCRE_ERROR_CALLOUT);
        EXPECT_TRUE(budget.Exhausted());
        tk::RegexMatcher second(easy, "aaa");
        EXPECT_FALSE(second.NextMatch());
        EXPECT_EQ(second.Error(), PCRE_ERROR_CALLOUT);
    }
    EXPECT_EQ(All(easy, "aaa").size(), 3u);
    budget.Restart();
    EXPECT_FALSE(budget.Exhausted());
    tk::RegexBudgetScope scope(budget);
    EXPECT_EQ(All(easy, "aaa").size(), 3u);
}

// A clock that moves on by one millisecond at every reading.
int64_t g_shareNowNs = 0;
int64_t ShareClock() { return g_shareNowNs += 1000000; }

// A stage that may spend only a share of the budget leaves the rest to the next one.
TEST_F(Regex, AShareOfTheBudgetLeavesTheRestToTheNextStage) {
    tk::SetRegexWarningHandler(CollectWarning);
    tk::testing::SetRegexClock(ShareClock);
    tk::testing::SetRegexTimeBudget(100);
    tk::RegexBudget budget;
    tk::testing::SetRegexTimeBudget(-1);
    std::string hopeless;
    while (hopeless.size() < (1u << 16)) hopeless += std::string(19, 'a') + "b\n";
    const int slow = Make("(a+)+$");
    tk::RegexBudgetScope scope(budget);
    budget.ShareLeft(40);
    g_shareNowNs = 0;
    {
        tk::RegexMatcher first(slow, hopeless);
        EXPECT_FALSE(first.NextMatch());
        EXPECT_EQ(first.Error(), PCRE_ERROR_CALLOUT);
    }
    EXPECT_TRUE(budget.Exhausted());
    const int64_t firstMs = g_shareNowNs / 1000000;
    budget.ShareLeft(100);
    EXPECT_FALSE(budget.Exhausted());
    EXPECT_EQ(All(Make("a"), "aaa").size(), 3u);
    g_shareNowNs = 0;
    tk::RegexMatcher second(slow, hopeless);
    EXPECT_FALSE(second.NextMatch());
    EXPECT_EQ(second.Error(), PCRE_ERROR_CALLOUT);
    const int64_t secondMs = g_shareNowNs / 1000000;
    tk::testing::SetRegexClock(nullptr);
    // The first stage spent about 40 ms of the 100, the second about the 60 left.
    EXPECT_GE(firstMs, 40);
    EXPECT_LT(firstMs, 50);
    EXPECT_GE(secondMs, 50);
    EXPECT_LT(secondMs, 70);
}

TEST(RegexStopReason, NamesTheLimitShortly) {
    EXPECT_EQ(tk::RegexStopReason(PCRE_ERROR_MATCHLIMIT), "match limit");
    EXPECT_EQ(tk::RegexStopReason(PCRE_ERROR_RECURSIONLIMIT), "recursion limit");
    EXPECT_EQ(tk::RegexStopReason(PCRE_ERROR_JIT_STACKLIMIT), "JIT stack limit");
    EXPECT_EQ(tk::RegexStopReason(PCRE_ERROR_CALLOUT), "time limit");
    EXPECT_EQ(tk::RegexStopReason(PCRE_ERROR_NOMEMORY), "out of memory");
}

TEST_F(Regex, DeepBacktrackingOverALongTextReturnsInsteadOfOverflowingTheStack) {
    g_warnings.clear();
    tk::SetRegexWarningHandler(CollectWarning);
    const int r = Make("(.|\\n)*");
    // The JIT's own stack holds this one ...
    const std::string text(100000, 'a');
    tk::RegexMatcher m(r, text);
    ASSERT_TRUE(m.NextMatch());
    EXPECT_EQ(m.MatchLength(), 100000);
    // ... this one runs out of it, and the interpreter stops at its recursion limit.
    const std::string longer(1000000, 'a');
    tk::RegexMatcher deep(r, longer);
    EXPECT_FALSE(deep.NextMatch());
    EXPECT_EQ(deep.Error(), PCRE_ERROR_RECURSIONLIMIT);
    EXPECT_EQ(g_warnings.size(), 1u);
}

TEST_F(Regex, PlainReplacementInsertsTheTextAsWritten) {
    const int r = Make("(b)");
    EXPECT_EQ(tk::ReplaceRegularExpression(r, "abcb", "[$1\\$]"), "a[$1\\$]c[$1\\$]");
    EXPECT_EQ(tk::ReplaceRegularExpression(12345, "abc", "x"), "");
}

TEST_F(Regex, AFreedExpressionStaysUsableByAnExaminationUnderWay) {
    const int r = tk::CreateRegularExpression("a");
    tk::RegexMatcher m(r, "aa");
    tk::FreeRegularExpression(r);
    EXPECT_FALSE(tk::IsRegularExpression(r));
    EXPECT_TRUE(m.NextMatch());
    EXPECT_TRUE(m.NextMatch());
    EXPECT_FALSE(m.NextMatch());
}

}  // namespace
