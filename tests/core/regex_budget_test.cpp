// The time budget of an examination, on a clock the tests drive: however long a single try of
// the pattern would run, in windows of any size or in one piece, the clock is read while it runs,
// and the examination ends on the time limit once its budget is spent. A hopeless try ends on
// PCRE's own match limit, and once one did, the later ones of the walk end after a few
// milliseconds of work, so the lines after them are reached.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pcre_regex.h"

namespace {

// A clock that moves on by one millisecond at every reading: time passes with the work done,
// the same on every machine.
constexpr int64_t kStepNs = 1000000;
int64_t g_nowNs = 0;
int64_t SteppingClock() { return g_nowNs += kStepNs; }

void Quiet(const std::string&) {}

struct SlowTry {
    const char* name;
    std::string pattern;
    std::string subject;
    std::vector<int> windowSizes;  // 0: the search in one piece (or the default windows)
};

void PrintTo(const SlowTry& c, std::ostream* os) { *os << c.name; }

std::string CsvLine(size_t size) {
    std::string line;
    for (int field = 0; line.size() < size; ++field) line += "field" + std::to_string(field) + ",";
    line.resize(size);
    return line;
}

std::string Repeated(const std::string& piece, size_t size) {
    std::string text;
    while (text.size() < size) text += piece;
    return text;
}

// An input of the windows' fuzz target: the pattern holds invalid UTF-8 (each bad byte matches
// as U+FFFD), the subject is the piece after the pattern repeated past 2,600 bytes.
const char kFuzzPattern[] =
    "\x78\x3b\x2a\x7c\x5c\xa8\xca\xff\x5c\x58\x2b\x5c\x58\x2b\xff\x5c\x48\x2b\x02";
const char kFuzzPiece[] =
    "\x28\x29\x63\x7c\x61\x28\x00\x00\x6c\x00\x00\x00\x6c\x6c\x6c\x6c\x6c\x6c\x6c\x6c\x6c\x6c"
    "\x6c\x3a\x6c\x6c\x6c\x6c\x6c\x6c\x94\x93\xff\xff\xff\xff\xff\xfe\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x78\x3b\x2a\x7c\x5c\xa8\xca\xff\x5c\x58\x2b\x5c\x58\x00"
    "\x97";

class SlowTries : public ::testing::TestWithParam<SlowTry> {
  protected:
    void SetUp() override {
        tk::SetRegexWarningHandler(Quiet);
        tk::testing::SetRegexClock(SteppingClock);
    }
    void TearDown() override {
        tk::testing::SetRegexClock(nullptr);
        tk::testing::SetRegexWindowBytes(0);
        tk::SetRegexWarningHandler(nullptr);
    }
};

TEST_P(SlowTries, EndOnTheTimeLimit) {
    const SlowTry& c = GetParam();
    const int regex = tk::CreateRegularExpression(c.pattern);
    ASSERT_NE(regex, 0) << tk::RegularExpressionError();
    for (int windowBytes : c.windowSizes) {
        SCOPED_TRACE("windows of " + std::to_string(windowBytes) + " bytes");
        tk::testing::SetRegexWindowBytes(windowBytes);
        g_nowNs = 0;
        tk::RegexMatcher matcher(regex, c.subject);
        EXPECT_FALSE(matcher.NextMatch());
        EXPECT_EQ(matcher.Error(), PCRE_ERROR_CALLOUT);
    }
    tk::FreeRegularExpression(regex);
}

// A clock on which each reading stands for the work PCRE does between two readings of a try in
// the watched form: 256 steps at 10 ns (the cost of a step on a current machine).
constexpr int64_t kWorkPerReadingNs = 256 * 10;
int64_t WorkClock() { return g_nowNs += kWorkPerReadingNs; }

struct HopelessLines {
    const char* name;
    std::string pattern;
    unsigned options;
    std::string subject;  // hopeless lines first, then what must still be found
    std::vector<std::string> found;
};

void PrintTo(const HopelessLines& c, std::ostream* os) { *os << c.name; }

class HopelessTries : public ::testing::TestWithParam<HopelessLines> {
  protected:
    void SetUp() override {
        tk::SetRegexWarningHandler(Quiet);
        tk::testing::SetRegexClock(WorkClock);
        g_nowNs = 0;
    }
    void TearDown() override {
        tk::testing::SetRegexClock(nullptr);
        tk::testing::SetRegexTimeBudget(-1);
        tk::SetRegexWarningHandler(nullptr);
    }
};

// One edit examines its sample several times within one budget (the check, the count, the list):
// within a tenth of the budget the hopeless lines are passed over, the first try ended by PCRE's
// own match limit and the later ones by their step bound, and the lines after them are found.
TEST_P(HopelessTries, EndOnTheMatchLimitAndTheLaterLinesAreFound) {
    const HopelessLines& c = GetParam();
    tk::testing::SetRegexTimeBudget(tk::kRegexTimeBudgetMs / 10);
    const int regex = tk::CreateRegularExpression(c.pattern, c.options);
    ASSERT_NE(regex, 0) << tk::RegularExpressionError();
    tk::RegexMatcher matcher(regex, c.subject);
    std::vector<std::string> found;
    while (matcher.NextMatch()) found.emplace_back(matcher.MatchString());
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(matcher.Error(), PCRE_ERROR_MATCHLIMIT);
    tk::FreeRegularExpression(regex);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HopelessTries,
    ::testing::Values(HopelessLines{"NestedPlusBeforeShortLines",
                                    "(a+)+$",
                                    tk::RegexMultiLine,
                                    std::string(3000, 'a') + "!\nxx aaa\nlast line aaaa",
                                    {"aaa", "aaaa"}},
                      HopelessLines{"NestedPlusOnManyLines",
                                    "(a+)+b",
                                    0,
                                    Repeated(std::string(28, 'a') + "\n", 20 * 29) + "ab",
                                    {"ab"}},
                      HopelessLines{"NestedPlusAfterALongLine",
                                    "(a+)+b|R#",
                                    0,
                                    std::string(2000, 'a') + "\nRRRRR#",
                                    {"R#"}}),
    [](const ::testing::TestParamInfo<HopelessLines>& info) { return info.param.name; });

// The step bound grows with the stretch of the subject a try has read: a long match that makes
// its way along the subject, a few steps a character, is no hopeless try.
class LongTries : public ::testing::Test {
  protected:
    void SetUp() override { tk::testing::SetRegexClock(WorkClock); }
    void TearDown() override { tk::testing::SetRegexClock(nullptr); }
};

TEST_F(LongTries, ThatMakeTheirWayAlongTheSubjectMatch) {
    const struct {
        const char* pattern;
        std::string subject;
    } cases[] = {
        {"<t>(?:.|\\n)*?</t>", "<t>" + Repeated("one line\n", 100000) + "</t>"},
        {"(?:alpha|beta|gamma|[a-z]+|, )+;", Repeated("word, ", 100000) + ";"},
    };
    for (const auto& c : cases) {
        g_nowNs = 0;
        const int regex = tk::CreateRegularExpression(c.pattern);
        ASSERT_NE(regex, 0) << tk::RegularExpressionError();
        tk::RegexMatcher matcher(regex, c.subject);
        ASSERT_TRUE(matcher.NextMatch()) << c.pattern;
        EXPECT_EQ(matcher.MatchLength(), static_cast<int64_t>(c.subject.size())) << c.pattern;
        EXPECT_EQ(matcher.Error(), 0) << c.pattern;
        tk::FreeRegularExpression(regex);
    }
}

// Every reading of the stepping clock stands for the work done since the one before, in PCRE or
// in the walk between PCRE's calls (moving on after a limit, a watched try's set-up, the next
// window). All of it is spent from the budget: an examination that runs out of it ends once its
// budget has passed on the clock, and two stages of one edit once the edit's budget has, however
// many tries the walk makes. (A few readings are the clock's own: the first one, the one that
// sees the budget passed, the one after the search.)
class WalkTime : public ::testing::Test {
  protected:
    void SetUp() override {
        tk::SetRegexWarningHandler(Quiet);
        tk::testing::SetRegexClock(SteppingClock);
        tk::testing::SetRegexTimeBudget(kBudgetMs);
    }
    void TearDown() override {
        tk::testing::SetRegexClock(nullptr);
        tk::testing::SetRegexTimeBudget(-1);
        tk::SetRegexWarningHandler(nullptr);
    }
    static constexpr int64_t kBudgetMs = 100;
    static constexpr int64_t kClockReadingsMs = 3 * kStepNs / 1000000;
};

TEST_F(WalkTime, IsSpentFromTheBudget) {
    // Many short tries, each one more than the small match limit allows: the walk calls PCRE
    // twice at every start position.
    const struct {
        const char* pattern;
        std::string subject;
    } cases[] = {
        {"(\\w+)*(\\w+)*(\\w+)*[!#]", Repeated("request served client ", 8000)},
        {"(\\w+)*(\\w+)*(\\w+)*[!#]", Repeated("request served client ", 80000)},  // windows
        {"(a+)+b", Repeated(std::string(12, 'a') + "\n", 8000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " over " + std::to_string(c.subject.size()) +
                     " bytes");
        const int regex = tk::CreateRegularExpression(c.pattern);
        ASSERT_NE(regex, 0) << tk::RegularExpressionError();
        g_nowNs = 0;
        {
            tk::RegexMatcher alone(regex, c.subject);
            EXPECT_FALSE(alone.NextMatch());
            EXPECT_EQ(alone.Error(), PCRE_ERROR_CALLOUT);
        }
        EXPECT_LE(g_nowNs, (kBudgetMs + kClockReadingsMs) * 1000000);

        // The check's share, then the refresh with the rest.
        tk::RegexBudget edit;
        const tk::RegexBudgetScope scope(edit);
        edit.ShareLeft(45);
        g_nowNs = 0;
        for (int stage = 0; stage < 2; ++stage) {
            tk::RegexMatcher matcher(regex, c.subject);
            EXPECT_FALSE(matcher.NextMatch());
            EXPECT_EQ(matcher.Error(), PCRE_ERROR_CALLOUT);
            edit.ShareLeft(100);
        }
        EXPECT_LE(g_nowNs, (kBudgetMs + 2 * kClockReadingsMs) * 1000000);
        tk::FreeRegularExpression(regex);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SlowTries,
    ::testing::Values(
        // Each try from a start position runs for seconds below PCRE's match limit.
        SlowTry{
            "RepeatsOverALineOfTwoThousandCharacters", ".+.+R\\H+#", std::string(2000, 'R'), {0}},
        SlowTry{"RepeatsOverACsvLine", ".+.+,\\S+;", CsvLine(2500), {0}},
        // PCRE's own count never reaches its limit in these tries (PCRE alone finds the later line
        // after seconds): the budget ends the walk before the later line, not a limit.
        SlowTry{"RepeatsOverALongLineBeforeALaterLine",
                ".+.+R\\H+#",
                std::string(2000, 'R') + " \nRRRRR#",
                {0}},
        SlowTry{
            "RepeatsOverACsvLineBeforeALaterLine", ".+.+,\\S+;", CsvLine(2500) + "\na,b,c;", {0}},
        SlowTry{"RepeatsOverLinesOfALargeSample",
                ".+.+R\\H+#",
                Repeated(std::string(2000, 'R') + "\n", 100 * 1024),
                {0}},
        SlowTry{"GraphemesAndInvalidUtf8InSmallWindows",
                kFuzzPattern,
                Repeated(std::string(kFuzzPiece, sizeof kFuzzPiece - 1), 2600),
                {0, 1, 2, 7, 20, 64, 200}}),
    [](const ::testing::TestParamInfo<SlowTry>& info) { return info.param.name; });

// A walk that the time budget ended goes on from where it stopped when given more budget (the
// refresh of an edit goes on with the check's walk): together the two stages yield every match
// once, in order, as one walk with time enough does.
TEST_F(WalkTime, GoesOnWhereTheBudgetEndedIt) {
    const int regex = tk::CreateRegularExpression("x|(a+)+b", tk::RegexMultiLine);
    ASSERT_NE(regex, 0);
    std::string subject;
    for (int i = 0; i < 40; ++i) subject += "x\n" + std::string(12, 'a') + "c\n";
    std::vector<int64_t> whole;
    {
        const tk::RegexUntimedScope untimed;
        tk::RegexMatcher matcher(regex, subject);
        while (matcher.NextMatch()) whole.push_back(matcher.GroupByteStart(0));
        EXPECT_EQ(matcher.Error(), 0);
    }
    ASSERT_EQ(whole.size(), 40u);

    tk::RegexBudget edit;
    const tk::RegexBudgetScope scope(edit);
    edit.ShareLeft(10);
    g_nowNs = 0;
    tk::RegexMatcher matcher(regex, subject);
    std::vector<int64_t> found;
    while (matcher.NextMatch()) found.push_back(matcher.GroupByteStart(0));
    EXPECT_EQ(matcher.Error(), PCRE_ERROR_CALLOUT);
    const size_t first = found.size();
    EXPECT_LT(first, whole.size());
    EXPECT_FALSE(tk::RegexMatcher(regex, subject).GoOn());  // nothing ended it yet

    edit.Restart();
    int stages = 1;
    while (matcher.GoOn()) {
        ++stages;
        while (matcher.NextMatch()) found.push_back(matcher.GroupByteStart(0));
        edit.Restart();
    }
    EXPECT_GT(stages, 1);
    EXPECT_EQ(found, whole);
    EXPECT_EQ(matcher.Error(), 0);
    EXPECT_FALSE(matcher.GoOn());
    tk::FreeRegularExpression(regex);
}

}  // namespace
