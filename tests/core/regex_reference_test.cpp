// The answers are PCRE's own: heavy but legitimate expressions, which PCRE answers without an
// error, give exactly the matches that a program of its own gets from libpcre with its defaults
// (the plain pattern studied for the JIT, an 8 MB JIT stack, the default match and recursion
// limits, the interpreter after a JIT stack overflow, one character on after an empty match),
// through the matcher, the library's extractions, the replacement and the panel's count.
#include <gtest/gtest.h>
#include <pcre.h>

#include <string>
#include <vector>

#include "foundation/regex_extract.h"
#include "platform/pcre_regex.h"
#include "regex/info_report.h"

namespace {

// Byte offsets of groups 0 to n of every match, in order (-1 for a group that did not take part).
using Offsets = std::vector<std::vector<int>>;

struct Walk {
    Offsets matches;
    int end = 0;  // the result that ended the walk: PCRE_ERROR_NOMATCH when PCRE gave no error
};

pcre_jit_stack* g_referenceStack = nullptr;
pcre_jit_stack* ReferenceStack(void*) { return g_referenceStack; }

// PCRE as a program would run it over the subject, match after match.
Walk PcreWalk(const std::string& pattern, unsigned options, const std::string& subject) {
    const char* error = nullptr;
    int offset = 0;
    pcre* code = pcre_compile(pattern.c_str(), static_cast<int>(options) | PCRE_UTF8, &error,
                              &offset, nullptr);
    EXPECT_NE(code, nullptr) << error;
    if (!code) return {};
    pcre_extra* study = pcre_study(code, PCRE_STUDY_JIT_COMPILE, &error);
    if (!g_referenceStack) g_referenceStack = pcre_jit_stack_alloc(32 * 1024, 8 * 1024 * 1024);
    if (study) pcre_assign_jit_stack(study, ReferenceStack, nullptr);
    int groups = 0;
    pcre_fullinfo(code, study, PCRE_INFO_CAPTURECOUNT, &groups);
    std::vector<int> ovector(static_cast<size_t>(groups + 1) * 3);
    const int size = static_cast<int>(ovector.size());
    const int length = static_cast<int>(subject.size());
    Walk walk;
    int start = 0;
    while (start <= length) {
        int rc = pcre_exec(code, study, subject.data(), length, start, 0, ovector.data(), size);
        if (rc == PCRE_ERROR_JIT_STACKLIMIT && study) {
            pcre_extra interpreter = *study;
            interpreter.flags &= ~static_cast<unsigned long>(PCRE_EXTRA_EXECUTABLE_JIT);
            rc = pcre_exec(code, &interpreter, subject.data(), length, start, 0, ovector.data(),
                           size);
        }
        if (rc < 0) {
            walk.end = rc;
            break;
        }
        std::vector<int> match;
        for (int g = 0; g <= groups; ++g) {
            const bool set = g < rc && ovector[2 * g] >= 0;
            match.push_back(set ? ovector[2 * g] : -1);
            match.push_back(set ? ovector[2 * g + 1] : -1);
        }
        walk.matches.push_back(match);
        start = ovector[1];
        if (ovector[1] == ovector[0]) {
            if (start == length) break;
            ++start;
            while (start < length && (static_cast<unsigned char>(subject[start]) & 0xC0) == 0x80)
                ++start;
        }
    }
    if (walk.end == 0) walk.end = PCRE_ERROR_NOMATCH;
    if (study) pcre_free_study(study);
    pcre_free(code);
    return walk;
}

Walk MatcherWalk(int regex, const std::string& subject) {
    tk::RegexMatcher matcher(regex, subject);
    Walk walk;
    while (matcher.NextMatch()) {
        std::vector<int> match;
        for (int g = 0; g <= matcher.GroupCount(); ++g) {
            match.push_back(static_cast<int>(matcher.GroupByteStart(g)));
            match.push_back(static_cast<int>(matcher.GroupByteEnd(g)));
        }
        walk.matches.push_back(match);
    }
    walk.end = matcher.Error();
    return walk;
}

std::string Repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

struct Heavy {
    const char* name;
    std::string pattern;
    unsigned options;
    std::string subject;
};

void PrintTo(const Heavy& c, std::ostream* os) { *os << c.name; }

// A clock that stands still: the time budget never ends an examination, whatever the machine.
int64_t StandingClock() { return 0; }

class HeavyButLegitimate : public ::testing::TestWithParam<Heavy> {
  protected:
    void SetUp() override { tk::testing::SetRegexClock(StandingClock); }
    void TearDown() override { tk::testing::SetRegexClock(nullptr); }
};

TEST_P(HeavyButLegitimate, GiveExactlyPcresMatches) {
    const Heavy& c = GetParam();
    const Walk pcre = PcreWalk(c.pattern, c.options, c.subject);
    // The case is legitimate: PCRE itself walks the whole subject without an error.
    ASSERT_EQ(pcre.end, PCRE_ERROR_NOMATCH);
    const int regex = tk::CreateRegularExpression(c.pattern, c.options);
    ASSERT_NE(regex, 0) << tk::RegularExpressionError();

    const Walk walk = MatcherWalk(regex, c.subject);
    EXPECT_EQ(walk.matches, pcre.matches);
    EXPECT_EQ(walk.end, 0) << tk::RegexStopReason(walk.end);

    // The library's extraction: every group's text of every match.
    std::vector<RegExResult> results;
    ASSERT_EQ(ExtractRegularExpression2RegExResultList(regex, c.subject, results, false, false),
              static_cast<int64_t>(pcre.matches.size()));
    for (size_t m = 0; m < results.size(); ++m) {
        for (size_t g = 0; g < results[m].groups.size(); ++g) {
            const int start = pcre.matches[m][2 * g], end = pcre.matches[m][2 * g + 1];
            EXPECT_EQ(results[m].groups[g], start < 0 ? "" : c.subject.substr(start, end - start))
                << "match " << m << " group " << g;
        }
    }
    // The replacement replaces every match and says that nothing stopped it.
    int64_t replaced = -1;
    int stopError = -1;
    ReplaceRegularExpressionEnhanced(regex, c.subject, "<$1>", &replaced, &stopError);
    EXPECT_EQ(replaced, static_cast<int64_t>(pcre.matches.size()));
    EXPECT_EQ(stopError, 0);
    // The panel's count is complete.
    EXPECT_EQ(CountSampleMatches(regex, c.subject),
              (SampleMatchCount{static_cast<int64_t>(pcre.matches.size()), 0}));
    tk::FreeRegularExpression(regex);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeavyButLegitimate,
    ::testing::Values(
        Heavy{"CardNumbers", "^(\\w+ ?)*\\d{16}$", tk::RegexMultiLine,
              "card number 4111111111111111\ncard number 4111111111111111\n"
              "card number 4111111111111111"},
        Heavy{"OrderReference", "^([A-Za-z0-9]+ ?)*[A-Z0-9]{16}$", 0,
              "Order reference RJZ8EA8SQN883KQK"},
        Heavy{"AlternativesThatAreTheSame", "^(a|a)*a{18}b", 0, std::string(30, 'a') + "b"},
        Heavy{"NestedPlusBeforeALaterLine", "(a+)+$", tk::RegexMultiLine,
              std::string(20, 'a') + "!\nxx aaa"},
        // Our own: a mail address after a line that backtracks for millions of steps.
        Heavy{"MailAddressAfterAHeavyLine",
              "^([a-zA-Z0-9])(([\\-.]|[_]+)?([a-zA-Z0-9]+))*(@){1}[a-z0-9]+[.]{1}(([a-z]{2,3})|"
              "([a-z]{2,3}[.]{1}[a-z]{2,3}))$",
              tk::RegexMultiLine, std::string(20, 'a') + "!\nname.last@host.com"},
        Heavy{"NestedPlusOfTwoBeforeALaterLine", "(x+x+)+y", 0, std::string(20, 'x') + "z\nxxy"},
        // Repeats of single characters, whose steps PCRE counts differently once callouts sit
        // between the items.
        Heavy{"RepeatsOverALineBeforeALaterLine", ".+.+R\\H+#", 0,
              std::string(120, 'R') + " \nRRRRR#"},
        // The same under a match limit of the pattern's own, which PCRE's count stays below.
        Heavy{"RepeatsUnderTheLimitThePatternSets", "(*LIMIT_MATCH=100000).+.+R\\H+#", 0,
              std::string(200, 'R') + " \nRRRRR#"},
        // Heavy lines in a subject large enough to be searched in windows.
        Heavy{"HeavyLinesInALargeSubject", "(a+)+$", tk::RegexMultiLine,
              Repeated(std::string(17, 'a') + "!\nxx aaa\n" + std::string(2250, 'b') + "\n", 30)},
        // Deep enough that the JIT needs most of PCRE's 8 MB stack for the plain pattern.
        Heavy{"DeepRepeatOfAGroup", "(a|b)*c", 0, std::string(200000, 'a') + "c"}),
    [](const ::testing::TestParamInfo<Heavy>& info) { return info.param.name; });

}  // namespace
