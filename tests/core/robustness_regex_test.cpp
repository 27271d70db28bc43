// Expressions and sample texts from real use that must not hurt the matcher: catastrophic
// backtracking ends with the matches found so far and one warning in the log; text with invalid
// UTF-8, zero bytes and one line of 10 MB is matched with correct positions.
#include <glib.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "foundation/regex_extract.h"
#include "platform/pcre_regex.h"
#include "tests/support/logger_stub.h"

namespace {

// Valid UTF-8, zero characters allowed (GLib's check refuses them).
bool ValidUtf8(const std::string& text) {
    std::string withoutZeros = text;
    std::erase(withoutZeros, '\0');
    return g_utf8_validate(withoutZeros.data(), static_cast<gssize>(withoutZeros.size()), nullptr);
}

struct Backtracking {
    const char* name;
    const char* pattern;
    unsigned options;
    std::string text;                // repeated up to ...
    size_t size;                     // ... this many bytes (made when the case runs)
    std::vector<std::string> found;  // the matches before matching gave up
    bool inEditBudget = false;       // run in a budget as the workbench's edit passes do
};

void PrintTo(const Backtracking& c, std::ostream* os) { *os << c.name; }

class CatastrophicBacktracking : public testsupport::LoggerStubTest,
                                 public ::testing::WithParamInterface<Backtracking> {};

TEST_P(CatastrophicBacktracking, EndsWithTheMatchesFoundAndOneWarningInTheLog) {
    const Backtracking& c = GetParam();
    std::string text = c.text;
    while (text.size() < c.size) text += c.text;
    const int regex = tk::CreateRegularExpression(c.pattern, c.options);
    ASSERT_NE(regex, 0);
    std::vector<RegExResult> results;
    int64_t count = 0;
    {
        tk::RegexBudget budget;
        std::optional<tk::RegexBudgetScope> scope;
        if (c.inEditBudget) scope.emplace(budget);
        count = ExtractRegularExpression2RegExResultList(regex, text, results, false, false);
    }
    ASSERT_EQ(count, static_cast<int64_t>(c.found.size()));
    for (size_t i = 0; i < c.found.size(); ++i) EXPECT_EQ(results[i].groups[0], c.found[i]);

    const auto calls = LoggerCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].back().rfind("Warning: Regular expression matching stopped after " +
                                        std::to_string(count) + " matches: ",
                                    0),
              0u)
        << calls[0].back();

    // The matcher is fit for the next examination.
    std::vector<RegExResult> again;
    EXPECT_GE(ExtractRegularExpression2RegExResultList(regex, "aa", again, false, false), 1);
    EXPECT_EQ(again[0].groups[0], "aa");
    tk::FreeRegularExpression(regex);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CatastrophicBacktracking,
    ::testing::Values(
        Backtracking{"NestedPlusAtTheEnd", "(a+)+$", 0, std::string(40, 'a') + "b", 0, {}},
        // The limit belongs to the start positions of the second line: the third is still
        // searched.
        Backtracking{"NestedPlusAfterAMatchOnAnEarlierLine",
                     "(a+)+$",
                     tk::RegexMultiLine,
                     "aa\n" + std::string(40, 'a') + "b\naaa",
                     0,
                     {"aa", "aaa"}},
        Backtracking{"AnyCharacterOrLineFeedOverOneMegabyte",
                     "(.|\\n)*",
                     0,
                     "2026-12-14 error at 10.0.0.1 in worker 7\n",
                     1u << 20,
                     {},
                     true},
        // Each run of "a" costs a millisecond or less, but there are half a million of them:
        // only the time budget of the whole examination ends this (the library's callers get
        // every match; the workbench's edits have a budget).
        Backtracking{"NestedPlusOverTenMegabytesOfShortRuns",
                     "(a+)+$",
                     0,
                     std::string(19, 'a') + "b\n",
                     10u << 20,
                     {},
                     true}),
    [](const ::testing::TestParamInfo<Backtracking>& info) { return info.param.name; });

class TimeBudget : public testsupport::LoggerStubTest {
  protected:
    void SetUp() override {
        testsupport::LoggerStubTest::SetUp();
        RouteRegexWarningsToLog();
    }
    void TearDown() override {
        tk::testing::SetRegexTimeBudget(-1);
        testsupport::LoggerStubTest::TearDown();
    }
};

TEST_F(TimeBudget, EndsTheExaminationWithTheMatchesFoundAndSaysWhy) {
    tk::testing::SetRegexTimeBudget(100);
    std::string text = "a\n";
    while (text.size() < (4u << 20)) text += std::string(21, 'b') + "c\n";
    const int regex = tk::CreateRegularExpression("a|(b+)+$");
    ASSERT_NE(regex, 0);
    std::vector<RegExResult> results;
    {
        // As in the workbench's edit passes: the library's callers get every match.
        tk::RegexBudget budget;
        const tk::RegexBudgetScope scope(budget);
        ASSERT_EQ(ExtractRegularExpression2RegExResultList(regex, text, results, false, false), 1);
    }
    EXPECT_EQ(results[0].groups[0], "a");
    const auto calls = LoggerCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].back(),
              "Warning: Regular expression matching stopped after 1 matches: time limit reached "
              "(-9)");

    // The budget belongs to one examination: the next one starts with all of it.
    EXPECT_TRUE(tk::MatchRegularExpression(regex, "bbbbc a"));
    tk::FreeRegularExpression(regex);
}

// The budget needs PCRE to call back at every start position; that must change no match,
// including patterns that begin with settings which only work at the very start.
struct Unchanged {
    const char* pattern;
    const char* text;
    std::vector<std::string> found;
};

void PrintTo(const Unchanged& c, std::ostream* os) { *os << c.pattern; }

class BudgetChangesNoMatch : public ::testing::TestWithParam<Unchanged> {};

TEST_P(BudgetChangesNoMatch, FindsWhatThePatternFinds) {
    const Unchanged& c = GetParam();
    const int regex = tk::CreateRegularExpression(c.pattern);
    ASSERT_NE(regex, 0) << tk::RegularExpressionError();
    std::vector<RegExResult> results;
    ExtractRegularExpression2RegExResultList(regex, c.text, results, false, false);
    std::vector<std::string> found;
    for (const RegExResult& r : results) found.push_back(r.groups[0]);
    EXPECT_EQ(found, c.found);
    tk::FreeRegularExpression(regex);
}

INSTANTIATE_TEST_SUITE_P(Patterns, BudgetChangesNoMatch,
                         ::testing::Values(Unchanged{"(*CRLF)(?m)^b$", "a\r\nb\r\nb\nc", {"b"}},
                                           Unchanged{
                                               "(*UTF8)(*ANYCRLF)(?m)x$", "x\rx\n", {"x", "x"}},
                                           Unchanged{"(*NO_START_OPT)a+", "baab", {"aa"}},
                                           Unchanged{"(*LIMIT_MATCH=1000)\\d", "a1b2", {"1", "2"}},
                                           Unchanged{"(*COMMIT)abc", "xyzabc", {"abc"}},
                                           Unchanged{"(*FAIL)|b", "abc", {"b"}},
                                           Unchanged{"(?C1)a(?C2)b", "abab", {"ab", "ab"}},
                                           Unchanged{"^a|b", "ab\nab", {"a", "b", "b"}}));

TEST(BudgetChangesNoError, ErrorsAndTheirOffsetsAreThoseOfThePatternAsWritten) {
    EXPECT_EQ(tk::CreateRegularExpression("(*CRLF)ab("), 0);
    EXPECT_EQ(tk::RegularExpressionError(), "missing )");
    EXPECT_EQ(tk::RegularExpressionErrorOffset(), 10);
    EXPECT_EQ(tk::CreateRegularExpression("a{2,1}"), 0);
    EXPECT_EQ(tk::RegularExpressionErrorOffset(), 5);
}

class AwkwardSample : public ::testing::Test {
  protected:
    void TearDown() override {
        for (int regex : regexes_) tk::FreeRegularExpression(regex);
    }
    int Compile(const char* pattern, unsigned options = 0) {
        const int regex = tk::CreateRegularExpression(pattern, options);
        EXPECT_NE(regex, 0) << pattern;
        regexes_.push_back(regex);
        return regex;
    }
    std::vector<int> regexes_;
};

TEST_F(AwkwardSample, InvalidUtf8AndZeroBytesCountOneCharacterEachAndComeBackValid) {
    // A lone continuation byte, a byte that never occurs, a lead byte cut short, a zero byte.
    const char raw[] =
        "ab\x80\xFF"
        "cd\xC3"
        "\0"
        "12 \xE2\x82"
        "34";
    const std::string text(raw, sizeof raw - 1);
    std::vector<RegExResult> results;
    ASSERT_EQ(
        ExtractRegularExpression2RegExResultList(Compile("\\d+"), text, results, false, false), 2);
    EXPECT_EQ(results[0].groups[0], "12");
    EXPECT_EQ(results[0].matches[0].position, 9);
    EXPECT_EQ(results[1].groups[0], "34");
    // "\xE2\x82" is one bad sequence or two bad bytes: either way "34" comes after it.
    EXPECT_GE(results[1].matches[0].position, 13);

    ASSERT_EQ(
        ExtractRegularExpression2RegExResultList(Compile("\\x{0}"), text, results, false, false),
        1);
    EXPECT_EQ(results[0].matches[0].position, 8);

    const int64_t all =
        ExtractRegularExpression2RegExResultList(Compile("(?s)."), text, results, false, false);
    EXPECT_GE(all, 13);
    for (const RegExResult& r : results) EXPECT_TRUE(ValidUtf8(r.groups[0]));
    EXPECT_EQ(results[2].groups[0], "\xEF\xBF\xBD");
}

TEST_F(AwkwardSample, ASingleLineOfTenMegabytesIsMatchedWhole) {
    const std::string unit = "words and numbers 12345 ";
    std::string text;
    text.reserve((10u << 20) + unit.size());
    while (text.size() < (10u << 20)) text += unit;
    const int64_t units = static_cast<int64_t>(text.size() / unit.size());

    std::vector<RegExResult> results;
    EXPECT_EQ(ExtractRegularExpression2RegExResultList(Compile("^.*$", tk::RegexMultiLine), text,
                                                       results, false, false),
              1);
    EXPECT_EQ(results[0].matches[0].length, static_cast<int64_t>(text.size()));

    EXPECT_EQ(
        ExtractRegularExpression2RegExResultList(Compile("\\d+"), text, results, false, false),
        units);
    EXPECT_EQ(results.back().matches[0].position,
              static_cast<int64_t>(text.size() - unit.size()) + 19);
}

}  // namespace
