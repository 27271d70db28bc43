// The information panel's report without a display: the four lines of an expression over a
// sample, the two of a failed compile, the lower bound of a count that PCRE ended early, and the
// notice the status bar shows for it.
#include "regex/info_report.h"

#include <gtest/gtest.h>
#include <pcre.h>

#include <string>

#include "platform/pcre_regex.h"

namespace {

// One row of the parameterised report test: a pattern and its compile options, the sample text it
// is run over, and the exact report expected. The report's lines are tab-aligned and joined by
// newlines, with no newline after the last line.
struct ReportCase {
    const char* pattern;
    unsigned options;
    std::string sample;
    const char* report;
};

// The reports are those of examinations that the time budget does not end: the clock stands
// still.
int64_t StandingClock() { return 0; }

class InformationReportTest : public ::testing::TestWithParam<ReportCase> {
  protected:
    // Install the standing clock before each case so that no examination runs out of time.
    // TearDown clears it so that later tests get the normal clock again.
    void SetUp() override { tk::testing::SetRegexClock(StandingClock); }
    void TearDown() override { tk::testing::SetRegexClock(nullptr); }
};

TEST_P(InformationReportTest, FourLinesForACompiledExpressionTwoForAFailedOne) {
    const ReportCase& c = GetParam();
    // A handle of 0 means the compile failed. The report then takes the error text read on the
    // next line instead of match counts.
    const int regex = tk::CreateRegularExpression(c.pattern, c.options);
    const std::string error = tk::RegularExpressionError();
    EXPECT_EQ(InformationReport(regex, error, c.sample), c.report);
    // Only a successful compile gives a handle to free. The failing "a(" case leaves 0 here.
    if (regex != 0) tk::FreeRegularExpression(regex);
}

// The empty pattern over "abc" is counted at positions 0 to 3, which gives 4. Over the empty
// sample it is counted once, at the end. In the limit case, "xx aaa" and "last line aaaa" each end
// in a run of a's, which gives the 2 shown before the "+".
INSTANTIATE_TEST_SUITE_P(
    Cases, InformationReportTest,
    ::testing::Values(
        ReportCase{"(a)(b)", 0, "ab ab",
                   "CreateRegularExpression:\t\tOK\nMatchRegularExpression:\t\tYES\n"
                   "CountRegularExpressionGroups:\t2\nExtractRegularExpression:\t2"},
        ReportCase{"z+", 0, "ab ab",
                   "CreateRegularExpression:\t\tOK\nMatchRegularExpression:\t\tNO\n"
                   "CountRegularExpressionGroups:\t0\nExtractRegularExpression:\t0"},
        // The empty expression matches at every position, the end included.
        ReportCase{"", 0, "abc",
                   "CreateRegularExpression:\t\tOK\nMatchRegularExpression:\t\tYES\n"
                   "CountRegularExpressionGroups:\t0\nExtractRegularExpression:\t4"},
        ReportCase{"", 0, "",
                   "CreateRegularExpression:\t\tOK\nMatchRegularExpression:\t\tYES\n"
                   "CountRegularExpressionGroups:\t0\nExtractRegularExpression:\t1"},
        ReportCase{"A", tk::RegexNoCase, "a",
                   "CreateRegularExpression:\t\tOK\nMatchRegularExpression:\t\tYES\n"
                   "CountRegularExpressionGroups:\t0\nExtractRegularExpression:\t1"},
        // The limit stops the first line's start positions; the later lines still count, and
        // the count is a lower bound.
        ReportCase{"(a+)+$", tk::RegexMultiLine,
                   std::string(3000, 'a') + "!\nxx aaa\nlast line aaaa",
                   "CreateRegularExpression:\t\tOK\nMatchRegularExpression:\t\tYES\n"
                   "CountRegularExpressionGroups:\t1\nExtractRegularExpression:\t2+"},
        ReportCase{"a(", 0, "a",
                   "CreateRegularExpression:\t\tERROR\nRegularExpressionError:\t\tmissing )"}));

// The second field of a SampleMatchCount is 0 for a complete count and a PCRE error code when
// matching stopped early. Found matches still give YES. Zero matches with an early stop give
// "NO?", because a match may lie past the stop.
TEST(CompiledExpressionReport, ACountThatIsALowerBoundSaysSo) {
    struct Case {
        SampleMatchCount count;
        const char* matchLine;
        const char* extractLine;
    };
    const Case cases[] = {
        {{0, 0}, "MatchRegularExpression:\t\tNO\n", "ExtractRegularExpression:\t0"},
        {{12, 0}, "MatchRegularExpression:\t\tYES\n", "ExtractRegularExpression:\t12"},
        {{12, PCRE_ERROR_MATCHLIMIT},
         "MatchRegularExpression:\t\tYES\n",
         "ExtractRegularExpression:\t12+"},
        {{0, PCRE_ERROR_CALLOUT},
         "MatchRegularExpression:\t\tNO?\n",
         "ExtractRegularExpression:\t0+"},
    };
    for (const Case& c : cases) {
        const std::string report = CompiledExpressionReport(3, c.count);
        EXPECT_EQ(report, std::string("CreateRegularExpression:\t\tOK\n") + c.matchLine +
                              "CountRegularExpressionGroups:\t3\n" + c.extractLine);
    }
}

TEST(MatchingStoppedNotice, NamesTheCountAndTheLimit) {
    // A complete count gives an empty notice. The callout code is reported as the time limit, and
    // the match-limit code as the match limit.
    EXPECT_EQ(MatchingStoppedNotice({12, 0}), "");
    EXPECT_EQ(MatchingStoppedNotice({12, PCRE_ERROR_MATCHLIMIT}),
              "Matching stopped after 12 matches: match limit");
    EXPECT_EQ(MatchingStoppedNotice({0, PCRE_ERROR_CALLOUT}),
              "Matching stopped after 0 matches: time limit");
}

// A complete count wins in either argument order. Between two lower bounds, the larger count wins.
// In the tie of 4 against 4, the expected result keeps the match-limit code, which is the first
// argument's.
TEST(MoreCompleteCount, TakesTheCompleteCountElseTheLargerLowerBound) {
    struct Case {
        SampleMatchCount a, b, more;
    };
    const SampleMatchCount complete{3, 0};
    const Case cases[] = {
        {complete, {5, PCRE_ERROR_CALLOUT}, complete},
        {{5, PCRE_ERROR_CALLOUT}, complete, complete},
        {{12, PCRE_ERROR_CALLOUT}, {0, PCRE_ERROR_CALLOUT}, {12, PCRE_ERROR_CALLOUT}},
        {{0, PCRE_ERROR_CALLOUT}, {12, PCRE_ERROR_MATCHLIMIT}, {12, PCRE_ERROR_MATCHLIMIT}},
        {{4, PCRE_ERROR_MATCHLIMIT}, {4, PCRE_ERROR_CALLOUT}, {4, PCRE_ERROR_MATCHLIMIT}},
    };
    for (const Case& c : cases) EXPECT_EQ(MoreCompleteCount(c.a, c.b), c.more);
}

// This test installs no standing clock, so it runs with whatever clock is set by default.
TEST(CountSampleMatches, TellsWhetherTheCountIsComplete) {
    const int regex = tk::CreateRegularExpression("(a+)+$");
    // Without the multi-line option, $ matches only at the end of the sample. So only the final
    // run "aa" matches, once.
    EXPECT_EQ(CountSampleMatches(regex, "aa aa"), (SampleMatchCount{1, 0}));
    // The nested quantifiers retry every split of the 40 a's before the "b" fails them. PCRE's
    // match limit ends the count at 0, before any match is found.
    EXPECT_EQ(CountSampleMatches(regex, std::string(40, 'a') + "b"),
              (SampleMatchCount{0, PCRE_ERROR_MATCHLIMIT}));
    tk::FreeRegularExpression(regex);
}

}  // namespace
