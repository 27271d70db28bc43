// Extraction of matches into result lists and the replacement with group references.
#include "foundation/regex_extract.h"

#include <gtest/gtest.h>
#include <pcre.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "platform/pcre_regex.h"
#include "tests/support/logger_stub.h"

namespace {

// Compiles for the length of a test.
struct Compiled {
    // The number that tk::CreateRegularExpression returns is kept as the handle, and zero marks a
    // pattern that did not compile. EXPECT_NE only records the failure and prints the compiler's
    // message, so the test still runs with a zero handle.
    explicit Compiled(const std::string& pattern) : number(tk::CreateRegularExpression(pattern)) {
        EXPECT_NE(number, 0) << tk::RegularExpressionError();
    }
    // Frees the handle when the test's scope ends, so each test releases the expression it
    // compiled.
    ~Compiled() { tk::FreeRegularExpression(number); }
    // The implicit conversion lets a Compiled be passed directly wherever the extraction functions
    // take the int handle.
    operator int() const { return number; }
    int number;
};

// One replacement case: the name becomes the test's name through the lambda at instantiation, and
// result is the exact text expected.
struct ReplaceCase {
    const char* name;
    std::string pattern, replacement, text, result;
};

class EnhancedReplacement : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(EnhancedReplacement, FillsEachMatchFromItsOwnGroups) {
    const ReplaceCase& c = GetParam();
    Compiled regex(c.pattern);
    EXPECT_EQ(ReplaceRegularExpressionEnhanced(regex, c.text, c.replacement), c.result);
}

// Traced cases: "(\\d+)" over "a1b22" matches "1", then "22", so "[$1]" gives "a[1]b[22]". The
// pattern "x" has no group 2, so "$2" takes the whole match "x". In "GroupNotTakingPart", the
// group that did not take part adds nothing. "x*" matches empty before "a", before the three-byte
// euro sign and at the end, giving "-a-€-".
INSTANTIATE_TEST_SUITE_P(
    Cases, EnhancedReplacement,
    ::testing::Values(
        ReplaceCase{"Digits", "(\\d+)", "[$1]", "a1b22", "a[1]b[22]"},
        ReplaceCase{"SwappedGroups", "(\\w)(\\w)", "$2$1", "ab cd", "ba dc"},
        ReplaceCase{"EscapedDollarAsWritten", "(\\w+)", "\\$1", "x", "\\$1"},
        ReplaceCase{"NoReferencesIsPlain", "b+", "<$>", "abbcb", "a<$>c<$>"},
        ReplaceCase{"MissingGroupTakesWholeMatch", "x", "[$2]", "axb", "a[x]b"},
        ReplaceCase{"GroupTextTrimmed", "(\\s*\\w+\\s*)", "<$1>", " a ", "<a>"},
        ReplaceCase{"NoMatchWithReferences", "(z)", "[$1]", "abc", "abc"},
        ReplaceCase{"NoMatchWithoutReferences", "z", "-", "abc", "abc"},
        ReplaceCase{"GroupNotTakingPart", "(a)|(b)", "[$1$2]", "ab", "[a][b]"},
        ReplaceCase{"RepeatedReference", "(\\w)", "$1$1", "ab", "aabb"},
        // a group's text never turns into a reference
        ReplaceCase{"GroupTextLooksLikeAReference", "(\\S+) (\\S+)", "$2|$1", "$2 x\x01$1\x01",
                    "x\x01$1\x01|$2"},
        // "$10" is group 10, not "$1" followed by a zero
        ReplaceCase{"TenthGroupBesideFirst", "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", "$1-$10",
                    "abcdefghij abcdefghij", "a-j a-j"},
        // references the replacement does not support stay as written, without control characters
        ReplaceCase{"UnsupportedReferencesStayLiteral", "(a)", "$0 $11 $007 $01 $", "a",
                    "$0 $11 $007 $01 $"},
        ReplaceCase{"EmptyMatchesStepOverCharacters", "x*", "-", "a\xE2\x82\xAC",
                    "-a-\xE2\x82\xAC-"}),
    [](const auto& info) { return std::string(info.param.name); });

// A freed handle and the handle 0 both leave the text unchanged, with or without group references
// in the replacement.
TEST(EnhancedReplacement, ANumberThatIsNoExpressionLeavesTheTextUnchanged) {
    const int freed = tk::CreateRegularExpression("a");
    tk::FreeRegularExpression(freed);
    EXPECT_EQ(ReplaceRegularExpressionEnhanced(freed, "abc", "[$1]"), "abc");
    EXPECT_EQ(ReplaceRegularExpressionEnhanced(freed, "abc", "x"), "abc");
    EXPECT_EQ(ReplaceRegularExpressionEnhanced(0, "abc", "x"), "abc");
}

// In "(a)|(b)" over "b", only group 2 takes part. Group 1 still gets an entry, with empty text,
// length 0 and the position of its match's start.
TEST(ExtractToResultList, GroupsThatDidNotTakePartAreEmptyAtPositionOne) {
    Compiled regex("(a)|(b)");
    std::vector<RegExResult> results(3);  // cleared first
    ASSERT_EQ(ExtractRegularExpression2RegExResultList(regex, "b", results, false, false), 1);
    const RegExResult& r = results[0];
    ASSERT_EQ(r.groups.size(), 3u);
    ASSERT_EQ(r.matches.size(), 3u);
    EXPECT_EQ(r.groups[1], "");
    EXPECT_EQ(r.matches[1].position, 1);
    EXPECT_EQ(r.matches[1].length, 0);
    EXPECT_EQ(r.groups[2], "b");
    EXPECT_EQ(r.matches[2].text, "b");
    EXPECT_EQ(r.matches[2].position, 1);
    EXPECT_EQ(r.matches[2].length, 1);
}

// Positions count characters from 1: the whole match starts at character 2, after the euro sign,
// while group positions count from the match's start. The three-byte euro sign therefore counts as
// one character. Lengths are taken before trimming, so the whole match keeps length 6 while its
// text is trimmed to "ab".
TEST(ExtractToResultList, PositionsAreCharactersAndTakenBeforeTrimming) {
    Compiled regex("(\\s*ab)(\\s*)");
    std::vector<RegExResult> results;
    const std::string text = "\xE2\x82\xAC  ab \t";
    ASSERT_EQ(ExtractRegularExpression2RegExResultList(regex, text, results, true, true), 1);
    const std::vector<RegExMatch>& m = results[0].matches;
    EXPECT_EQ(results[0].groups[0], "ab");
    EXPECT_EQ(m[0].position, 2);
    EXPECT_EQ(m[0].length, 6);
    EXPECT_EQ(results[0].groups[1], "ab");
    EXPECT_EQ(m[1].position, 1);
    EXPECT_EQ(m[1].length, 4);
    EXPECT_EQ(results[0].groups[2], "");  // a blank and a tab
    EXPECT_EQ(m[2].position, 5);
    EXPECT_EQ(m[2].length, 2);
    // With only the third argument set, just blanks are trimmed, so the tab stays. With both
    // arguments unset, nothing is trimmed.
    ASSERT_EQ(ExtractRegularExpression2RegExResultList(regex, text, results, true, false), 1);
    EXPECT_EQ(results[0].groups[2], "\t");  // blanks only
    ASSERT_EQ(ExtractRegularExpression2RegExResultList(regex, text, results, false, false), 1);
    EXPECT_EQ(results[0].groups[2], " \t");
    // Handle 0 yields no matches and leaves the list empty, even though it held one result before.
    EXPECT_EQ(ExtractRegularExpression2RegExResultList(0, text, results, false, false), 0);
    EXPECT_TRUE(results.empty());
}

// The callback receives the matcher at each match. GroupPosition(0) is a character position
// counted from 1: "2x" starts at character 5 because the euro sign counts once.
TEST(ForEachMatch, VisitsEveryMatchInOrderAndNothingForANumberThatIsNoExpression) {
    Compiled regex("(\\d)(x)?");
    std::vector<std::string> seen;
    EXPECT_EQ(ForEachRegularExpressionMatch(regex,
                                            "a1 \xE2\x82\xAC"
                                            "2x",
                                            [&](const tk::RegexMatcher& m) {
                                                seen.push_back(std::string(m.GroupString(0)) + "@" +
                                                               std::to_string(m.GroupPosition(0)));
                                            }),
              2);
    EXPECT_EQ(seen, (std::vector<std::string>{"1@2", "2x@5"}));
    int visits = 0;
    EXPECT_EQ(ForEachRegularExpressionMatch(0, "a1", [&](const tk::RegexMatcher&) { ++visits; }),
              0);
    EXPECT_EQ(visits, 0);
}

// Counting without the groups finds the matches that the full walk finds, also where the
// groups steer the match (back references, conditions, lookbehind) or matches are empty.
class CountMatches : public ::testing::TestWithParam<const char*> {};

// The full walk reports groups. The second walk asks the matcher for the whole match only, under
// RegexMutex, so GroupCount is 0. Both walks and the count must agree on every match's byte range.
TEST_P(CountMatches, WithoutGroupsFindsTheMatchesOfTheFullWalk) {
    Compiled regex(GetParam());
    const std::string text =
        "aa ab abab \xE2\x82\xAC"
        "12 x=1;y=22 aXa\nbb cc(c) 1a1";
    std::vector<std::pair<int64_t, int64_t>> full, whole;
    const int64_t count =
        ForEachRegularExpressionMatch(regex, text, [&](const tk::RegexMatcher& m) {
            full.emplace_back(m.GroupByteStart(0), m.GroupByteEnd(0));
        });
    {
        std::lock_guard<std::recursive_mutex> lock(RegexMutex);
        tk::RegexMatcher m(regex, text, tk::RegexMatcher::Report::WholeMatch);
        EXPECT_EQ(m.GroupCount(), 0);
        while (m.NextMatch()) whole.emplace_back(m.GroupByteStart(0), m.GroupByteEnd(0));
    }
    EXPECT_GT(count, 0);
    EXPECT_EQ(CountRegularExpressionMatches(regex, text), count);
    EXPECT_EQ(whole, full);
}

// The patterns use back references, a condition, a lookbehind, a branch reset, a named group and
// twelve nested groups. The empty pattern, "(x)?" and "\\b" produce empty matches.
INSTANTIATE_TEST_SUITE_P(Patterns, CountMatches,
                         ::testing::Values("(a)\\1", "(\\w)(\\w)?\\1", "(\\d)(?(1)\\d|x)",
                                           "(?<=(a))b", "(\\w+)=(\\d+)", "", "(x)?", "\\b",
                                           "((((((((((((a))))))))))))", "(?|(a)|(b))\\1",
                                           "(c)\\(\\1\\)", "(?<n>\\d)\\k<n>"));

TEST(CountMatches, NoExpressionCountsNothing) {
    EXPECT_EQ(CountRegularExpressionMatches(0, "abc"), 0);
}

// The group index chosen for the extraction, and the exact list of texts it should give for "ab
// ab".
struct GroupRuleCase {
    std::string pattern;
    int group;
    std::vector<std::string> texts;
};

class ExtractToList : public ::testing::TestWithParam<GroupRuleCase> {};

TEST_P(ExtractToList, AppliesTheGroupRule) {
    const GroupRuleCase& c = GetParam();
    Compiled regex(c.pattern);
    // The list starts with "old", and no expected list contains it, so the extraction replaces the
    // list's contents.
    std::vector<std::string> results{"old"};
    EXPECT_EQ(ExtractRegularExpression2List(regex, "ab ab", results, c.group, false, false),
              static_cast<int64_t>(c.texts.size()));
    EXPECT_EQ(results, c.texts);
}

// Group -1 takes group 1 when the pattern has one, and the whole match otherwise. Group 0 takes
// the whole match. Group 3 is beyond the pattern's two groups, so it also gives the whole match.
// Group -2 gives empty texts.
INSTANTIATE_TEST_SUITE_P(Cases, ExtractToList,
                         ::testing::Values(GroupRuleCase{"(a)(b)", -1, {"ab", "ab"}},
                                           GroupRuleCase{"(a)b", -1, {"a", "a"}},
                                           GroupRuleCase{"ab", -1, {"ab", "ab"}},
                                           GroupRuleCase{"(a)(b)", 0, {"ab", "ab"}},
                                           GroupRuleCase{"(a)(b)", 2, {"b", "b"}},
                                           GroupRuleCase{"(a)(b)", 3, {"ab", "ab"}},
                                           GroupRuleCase{"(a)(b)", -2, {"", ""}}));

// The first match in " ab cd" is " ab ": the optional blanks on both sides are taken. Trimming
// gives "ab", and group 2 did not take part, so it gives "". "   " holds no word character, so
// there is no match and the result is "".
TEST(ExtractFirst, GivesTheChosenGroupOfTheFirstMatchTrimmedOfBlanks) {
    Compiled regex("( ?\\w+ ?)(x)?");
    EXPECT_EQ(ExtractRegularExpression1(regex, " ab cd", 1, true), "ab");
    EXPECT_EQ(ExtractRegularExpression1(regex, " ab cd", 1, false), " ab ");
    EXPECT_EQ(ExtractRegularExpression1(regex, " ab cd", 2, false), "");
    EXPECT_EQ(ExtractRegularExpression1(regex, "   ", 1, false), "");
    EXPECT_EQ(ExtractRegularExpression1(0, "ab", 0, false), "");
}

// The lock is held here while the replacement runs. The call returns without deadlocking because
// RegexMutex is recursive.
TEST(RegexMutex, IsRecursiveSoExtractionsRunWhileTheCallerHoldsIt) {
    Compiled regex("a");
    std::lock_guard<std::recursive_mutex> lock(RegexMutex);
    EXPECT_EQ(ReplaceRegularExpressionEnhanced(regex, "bab", "c"), "bcb");
}

using ExtractionWarning = testsupport::LoggerStubTest;

// "(a+)+b" hits the match limit on the run of forty "a", yet the three "c" around it are still
// found. The pattern has no group 2, so "$2" inserts the whole match "c".
TEST_F(ExtractionWarning, AMatchErrorKeepsTheMatchesFoundAndLogsOneWarning) {
    Compiled regex("(a+)+b|c");
    const std::string text = "c c " + std::string(40, 'a') + " c";
    std::vector<std::string> results;
    // The limit belongs to the start positions in the run of "a": the walk goes on behind it.
    EXPECT_EQ(ExtractRegularExpression2List(regex, text, results, 0, false, false), 3);
    // The replacement says how many it replaced and that the walk passed over positions.
    int64_t replaced = -1;
    int stopError = 0;
    EXPECT_EQ(ReplaceRegularExpressionEnhanced(regex, text, "[$2]", &replaced, &stopError),
              "[c] [c] " + std::string(40, 'a') + " [c]");
    EXPECT_EQ(replaced, 3);
    EXPECT_EQ(stopError, PCRE_ERROR_MATCHLIMIT);
    // A clean run on "c c" resets stopError to 0 and counts 2. It logs nothing, so only the
    // extraction and the first replacement produced warnings.
    ReplaceRegularExpressionEnhanced(regex, "c c", "x", &replaced, &stopError);
    EXPECT_EQ(replaced, 2);
    EXPECT_EQ(stopError, 0);
    const auto calls = LoggerCalls();
    ASSERT_EQ(calls.size(), 2u);  // one per iteration
    // The warning names the number of matches found before the stop, the short reason, and PCRE's
    // error code.
    EXPECT_EQ(calls[0].back(),
              "Warning: Regular expression matching stopped after 3 matches: match limit "
              "reached (-8)");
}

// A clock on which a whole second passes at every reading: any time budget is spent at once.
int64_t g_fastNs = 0;
// Each reading advances the fake clock by a full second in nanoseconds, so the first check already
// exceeds any budget.
int64_t SecondPerReading() { return g_fastNs += 1000000000; }

class SpentBudget : public ::testing::Test {
  protected:
    // The fake clock is installed for every test of the fixture, and TearDown restores the real
    // one by passing nullptr.
    void SetUp() override { tk::testing::SetRegexClock(SecondPerReading); }
    void TearDown() override { tk::testing::SetRegexClock(nullptr); }
};

// The library's callers asked for every match: the time budget of the workbench's edits does not
// cut them short, on a sample searched in one piece or in windows.
TEST_F(SpentBudget, LibraryExtractionsGiveEveryMatch) {
    // For 500 and 50000 matches, every call must return all matches despite the spent budget. For
    // example, the last listed group for 50000 is 49999 % 1000, which is "999".
    Compiled regex("(\\d+)");
    for (int64_t count : {int64_t{500}, int64_t{50000}}) {
        SCOPED_TRACE(std::to_string(count) + " matches");
        std::string text;
        for (int64_t i = 0; i < count; ++i) text += "n " + std::to_string(i % 1000) + "\n";
        std::vector<RegExResult> results;
        EXPECT_EQ(ExtractRegularExpression2RegExResultList(regex, text, results, false, false),
                  count);
        std::vector<std::string> list;
        EXPECT_EQ(ExtractRegularExpression2List(regex, text, list, 1, false, false), count);
        EXPECT_EQ(list.back(), std::to_string((count - 1) % 1000));
        const std::string replaced = ReplaceRegularExpressionEnhanced(regex, text, "<$1>");
        EXPECT_EQ(std::count(replaced.begin(), replaced.end(), '<'), count);
        int stopError = -1;
        // A complete count leaves stopError at 0, overwriting the -1 it started with.
        EXPECT_EQ(CountRegularExpressionMatches(regex, text, &stopError), count);
        EXPECT_EQ(stopError, 0);
    }
}

// The workbench's edit passes run the extractions in a budget of their own, which still ends
// them with the time limit.
TEST_F(SpentBudget, AnEditsBudgetStillEndsTheExtractionsInIt) {
    Compiled regex("\\d+");
    std::string text;
    while (text.size() < (256u << 10)) text += "n 12\n";
    tk::RegexBudget budget;
    const tk::RegexBudgetScope scope(budget);
    int stopError = 0;
    const int64_t found = ForEachRegularExpressionMatch(
        regex, text, [](const tk::RegexMatcher&) {}, &stopError);
    EXPECT_LT(found, static_cast<int64_t>(text.size() / 5));
    // Finding fewer matches than that, with PCRE_ERROR_CALLOUT (the time limit), shows that the
    // budget in scope ended the walk.
    EXPECT_EQ(stopError, PCRE_ERROR_CALLOUT);
}

}  // namespace
