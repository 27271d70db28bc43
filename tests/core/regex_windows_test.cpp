// Large subjects are searched in windows with the callout-free pattern. Small windows, forced
// through the testing seam, must give exactly what one pcre_exec loop over the whole subject
// gives: every match and group at the same byte offsets, empty matches and matches at the very
// end included, and the same errors and warning where a limit ends a try.
#include <gtest/gtest.h>
#include <pcre.h>

#include <random>
#include <string>
#include <vector>

#include "foundation/regex_extract.h"
#include "platform/pcre_regex.h"
#include "platform/unicode.h"

namespace {

// Byte offsets of every group (0 = the whole match) of one match; -1 for a group that did not
// take part.
using Hit = std::vector<int64_t>;

struct Walk {
    std::vector<Hit> hits;
    int error = 0;
    std::vector<std::string> warnings;
    bool operator==(const Walk&) const = default;
};

void PrintTo(const Walk& w, std::ostream* os) {
    *os << w.hits.size() << " matches, error " << w.error << ":";
    for (size_t i = 0; i < w.hits.size() && i < 40; ++i) {
        *os << " [";
        for (int64_t offset : w.hits[i]) *os << offset << ' ';
        *os << "]";
    }
}

std::vector<std::string> g_warnings;
void CollectWarning(const std::string& text) { g_warnings.push_back(text); }

// The reference: the pattern as written, without the callout, in one pcre_exec loop over the
// whole subject, each search beginning where the last match ended (one character further after
// an empty match). It runs in PCRE's interpreter: the JIT code of a pattern without the callout
// differs from it (and from the guarded search) in one corner (see CrLfAfterAFastScan).
Walk WholeSubjectLoop(const std::string& pattern, unsigned options, const std::string& subject) {
    Walk walk;
    const char* error = nullptr;
    int offset = 0;
    pcre* code = pcre_compile(pattern.c_str(), static_cast<int>(options) | PCRE_UTF8, &error,
                              &offset, nullptr);
    if (!code) {
        ADD_FAILURE() << pattern << ": " << error;
        return walk;
    }
    pcre_extra* extra = pcre_study(code, 0, &error);
    int groups = 0;
    pcre_fullinfo(code, nullptr, PCRE_INFO_CAPTURECOUNT, &groups);
    std::vector<int> ovector(static_cast<size_t>(groups + 1) * 3);
    const int length = static_cast<int>(subject.size());
    int start = 0;
    while (start <= length) {
        const int rc = pcre_exec(code, extra, subject.data(), length, start, PCRE_NO_UTF8_CHECK,
                                 ovector.data(), static_cast<int>(ovector.size()));
        if (rc < 0) {
            if (rc != PCRE_ERROR_NOMATCH) walk.error = rc;
            break;
        }
        Hit hit;
        for (int g = 0; g <= groups; ++g) {
            const bool set = g < (rc == 0 ? groups + 1 : rc) && ovector[2 * g] >= 0;
            hit.push_back(set ? ovector[2 * g] : -1);
            hit.push_back(set ? ovector[2 * g + 1] : -1);
        }
        if (hit[1] < hit[0]) hit[1] = hit[0];
        walk.hits.push_back(hit);
        const int end = static_cast<int>(hit[1]);
        int next = end;
        if (end == hit[0]) {
            next = end < length ? end + static_cast<int>(utf::SequenceLength(
                                            static_cast<unsigned char>(subject[end])))
                                : length + 1;
        }
        if (next <= start) next = start + 1;
        while (next < length && (static_cast<unsigned char>(subject[next]) & 0xC0) == 0x80) ++next;
        start = next;
    }
    if (extra) pcre_free_study(extra);
    pcre_free(code);
    return walk;
}

// The matcher's walk; windowBytes 0: the guarded search of the whole subject (these subjects
// are too small for windows of their own accord).
Walk MatcherWalk(int regex, const std::string& subject, int windowBytes) {
    Walk walk;
    tk::testing::SetRegexWindowBytes(windowBytes);
    g_warnings.clear();
    {
        tk::RegexMatcher m(regex, subject);
        while (m.NextMatch()) {
            Hit hit;
            for (int g = 0; g <= m.GroupCount(); ++g) {
                hit.push_back(m.GroupByteStart(g));
                hit.push_back(m.GroupByteEnd(g));
            }
            walk.hits.push_back(hit);
        }
        walk.error = m.Error();
    }
    walk.warnings = g_warnings;
    tk::testing::SetRegexWindowBytes(0);
    return walk;
}

class RegexWindows : public ::testing::Test {
  protected:
    // A walk that the time budget ends finds what the machine's speed allows: the budget is made
    // too large to end any of these.
    void SetUp() override {
        tk::SetRegexWarningHandler(CollectWarning);
        tk::testing::SetRegexTimeBudget(10 * 60 * 1000);
    }
    // The warnings go back to the log, where the program (and the tests that read the log
    // after these) expect them.
    void TearDown() override {
        tk::testing::SetRegexWindowBytes(0);
        tk::testing::SetRegexTimeBudget(-1);
        RouteRegexWarningsToLog();
    }

    // Every window size checks against the guarded whole search, which (without an error)
    // checks against the reference loop.
    void ExpectSame(const std::string& pattern, unsigned options, const std::string& subject,
                    const std::vector<int>& windowSizes) {
        const int regex = tk::CreateRegularExpression(pattern, options);
        ASSERT_NE(regex, 0) << pattern << ": " << tk::RegularExpressionError();
        const Walk whole = MatcherWalk(regex, subject, 0);
        if (whole.error == 0) {
            EXPECT_EQ(whole, WholeSubjectLoop(pattern, options, subject)) << pattern;
        }
        for (int bytes : windowSizes) {
            EXPECT_EQ(MatcherWalk(regex, subject, bytes), whole)
                << pattern << " in windows of " << bytes << " bytes";
        }
        tk::FreeRegularExpression(regex);
    }
};

// The piece repeated past the part that is searched in one piece at the end of every subject.
std::string Repeated(const std::string& piece, size_t size = 3000) {
    std::string text;
    while (text.size() < size) text += piece;
    return text;
}

std::vector<int> AllSmallWindows() {
    std::vector<int> sizes;
    for (int bytes = 1; bytes <= 24; ++bytes) sizes.push_back(bytes);
    for (int bytes : {31, 64, 200}) sizes.push_back(bytes);
    return sizes;
}

struct Case {
    const char* name;
    const char* pattern;
    unsigned options;
    std::string subject;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class RegexWindowCases : public RegexWindows, public ::testing::WithParamInterface<Case> {};

TEST_P(RegexWindowCases, GiveTheMatchesOfTheWholeSubject) {
    const Case& c = GetParam();
    ExpectSame(c.pattern, c.options, c.subject, AllSmallWindows());
}

const std::string kMulti = "a\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80";  // a, é, 日, 😀

INSTANTIATE_TEST_SUITE_P(
    Patterns, RegexWindowCases,
    ::testing::Values(
        Case{"EmptyMatchesEverywhere", "x*", 0, Repeated("ab x xx\n")},
        Case{"EmptyPattern", "", 0, Repeated(kMulti + "\r\n")},
        Case{"LookaheadOnly", "(?=a)", 0, Repeated("aab")},
        Case{"EndOfSubject", "\\z", 0, Repeated("abc\n")},
        Case{"EndOrFinalNewline", "\\Z", 0, Repeated("abc\n")},
        Case{"DollarWithoutMultiLine", "c$", 0, Repeated("abc\n")},
        Case{"MatchAtTheVeryEnd", "\\w+$", 0, Repeated("ab cd ") + "ef"},
        Case{"DollarMultiLine", "\\w+$", tk::RegexMultiLine, Repeated("ab cd\nef\r\n")},
        Case{"Lookbehind", "(?<=ab)c", 0, Repeated("abcxabc c")},
        Case{"Lookahead", "a(?=bc)", 0, Repeated("abcab ab\nabc")},
        Case{"NegativeLookahead", "a(?!b)", 0, Repeated("abaab a")},
        Case{"NegativeLookbehind", "(?<!a)b", 0, Repeated("abbxb")},
        Case{"WordBoundaries", "\\bcat\\b", 0, Repeated("cat concat cats cat\n")},
        Case{"NotWordBoundary", "\\B\\w", 0, Repeated("ab c de")},
        Case{"WordBoundaryAlone", "\\b", 0, Repeated("ab cd " + kMulti + " ")},
        Case{"UnicodeWords", "(*UCP)\\b\\w+", 0,
             Repeated("\xC3\xA9t\xC3\xA9 na\xC3\xAFve \xE6\x97\xA5\xE6\x9C\xAC ")},
        Case{"MultiByteCharacters", "\xC3\xA9+|\xE6\x97\xA5\xE6\x9C\xAC", 0,
             Repeated("a\xC3\xA9\xC3\xA9\xE6\x97\xA5\xE6\x9C\xAC\xE6\x97\xA5x\xF0\x9F\x98\x80")},
        Case{"AnyCharacter", ".", 0, Repeated(kMulti + "\n")},
        Case{"ExtendedGraphemes", "\\X", 0, Repeated("e\xCC\x81" + kMulti)},
        Case{"CrLfDollar", "(*CRLF)$", tk::RegexMultiLine, Repeated("a\r\nb\rc\n")},
        Case{"CrLfLineStart", "(*CRLF)^", tk::RegexMultiLine, Repeated("a\r\n\r\nb\n")},
        Case{"CrLfDot", "(*CRLF).", 0, Repeated("a\r\nb\r")},
        Case{"CrLfSkipsBetweenCrAndLf", "(*CRLF)\\s(?=b)", 0, Repeated("a\r\nb \r\nb")},
        Case{"CrLfClass", "(*CRLF)[^a]", 0, Repeated("a\r\na")},
        Case{"AnyCrLfLineEnd", "(*ANYCRLF).$", tk::RegexMultiLine, Repeated("ab\r\ncd\re\n")},
        Case{"CrNewline", "(*CR)x$", tk::RegexMultiLine, Repeated("ax\rbx\r\nx\n")},
        Case{"AnyNewlineOption", "\\w$", tk::RegexMultiLine | tk::RegexAnyNewLine,
             Repeated("a\r\nb\rc\xC2\x85"
                      "d\n")},
        Case{"LineBreaks", "(*ANY)\\R", 0, Repeated("a\r\nb\rc\n\x0b")},
        // PCRE's JIT code for this pattern without the callout tries the LF of a CRLF after its
        // scan for a first character; the guarded search (and the interpreter) never do.
        Case{"CrLfAfterAFastScan", "(*CRLF)\\s(b@?)", 0,
             Repeated(std::string("a\r\n(?=b)\0a\r\nb \r\nb \r\nb", 21))},
        Case{"NothingButLineBreaks", "\\w$|\\s", tk::RegexMultiLine, Repeated("\n\r\x0b")},
        Case{"GreedyOptionalGroup", "dog(sbody)?", 0, Repeated("dogsbody dog dogs ")},
        Case{"Addresses", "(\\w+)@(\\w+)\\.(\\w+)", 0,
             Repeated("mail ann@host.org, x@y.z and a@b. ")},
        Case{"Digits", "\\d+", 0, Repeated("a1 22 333 4444x")},
        Case{"UnsetGroups", "(a)|b", 0, Repeated("ab ba")},
        Case{"BranchReset", "(?|(a)|(b))c", 0, Repeated("acbcab")},
        Case{"ResetMatchStart", "a\\Kb", 0, Repeated("ab aab")},
        Case{"ResetInLookahead", "(?=ab\\K)", 0, Repeated("abab x")},
        Case{"BackReference", "(\\w)\\1", 0, Repeated("aab bb cdd")},
        Case{"Conditional", "(?(?=a)ab|c)", 0, Repeated("abcac")},
        Case{"Recursion", "(a(?1)?b)", 0, Repeated("aabb ab aaabbb ")},
        Case{"Lazy", "\\w+?", 0, Repeated("ab c")},
        Case{"NoCase", "(?i)warn", 0, Repeated("warn Warn wArN wa")},
        Case{"LongMatchesGrowTheWindow", "[^x]+", 0, Repeated(std::string(500, 'a') + "x")},
        Case{"WholeSubjectMatch", "(?s).+", 0, Repeated("ab\ncd")},
        Case{"MinimumLength", "b{1500}", 0, "a" + std::string(1600, 'b') + Repeated("ab")},
        Case{"DotStarAtLineStarts", ".*error.*", 0, Repeated("an error\nfine\n")},
        // Tries that need more than the windows' small match limit and less than the real one.
        Case{"HeavyTries", "(?:a|b)*c", 0, Repeated(Repeated("ab", 1600) + "c ", 5000)}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// A try that reaches the real match limit: the windowed walk stops there, steps on and warns
// like the whole search.
TEST_F(RegexWindows, LimitsEndTheSameTriesAndGiveTheSameWarning) {
    std::string lines = std::string(28, 'a') + "!\n";
    while (lines.size() < 3000) lines += "xx aaa\n";
    const struct {
        const char* pattern;
        unsigned options;
        std::string subject;
    } cases[] = {
        {"(a+)+$", tk::RegexMultiLine, lines},
        {"(a+)+b|x", tk::RegexMultiLine, lines},
    };
    for (const auto& c : cases) {
        const int regex = tk::CreateRegularExpression(c.pattern, c.options);
        ASSERT_NE(regex, 0);
        const Walk whole = MatcherWalk(regex, c.subject, 0);
        EXPECT_EQ(whole.error, PCRE_ERROR_MATCHLIMIT) << c.pattern;
        EXPECT_EQ(whole.warnings.size(), 1u) << c.pattern;
        for (int bytes : {3, 16, 64}) {
            EXPECT_EQ(MatcherWalk(regex, c.subject, bytes), whole) << c.pattern << " " << bytes;
        }
        tk::FreeRegularExpression(regex);
    }
}

// Random patterns from pieces that look at window ends (assertions, anchors, newlines,
// multi-byte characters) on random subjects of the same pieces, each in windows of a random size.
TEST_F(RegexWindows, RandomPatternsGiveTheMatchesOfTheWholeSubject) {
    const std::vector<std::string> atoms = {
        "a",     "b",     "x",      "\\w+",  "\\d",      "[ab]*",    "x?",           "(?<=a)",
        "(?=b)", "(?!a)", "(?<!b)", "\\b",   "\\B",      "$",        "\\z",          "\\Z",
        "\\s",   ".",     "\\R",    "(a|b)", "(\\w)\\1", "\xC3\xA9", "\xE6\x97\xA5", "\\S+?",
        "[^b]",  "\\n",   "\\r",    "^",     "(?:ab)+",  "a{2,}",    ".?",           "\\K"};
    const std::vector<std::string> textPieces = {
        "a", "b",  "x",  " ", "\n", "\r\n", "\r", "\xC3\xA9", "\xE6\x97\xA5", "\xF0\x9F\x98\x80",
        "1", "ab", "ba", "aa"};
    const std::vector<std::string> newlines = {"", "(*CRLF)", "(*CR)", "(*ANYCRLF)", "(*ANY)"};
    const unsigned optionBits[] = {0, tk::RegexMultiLine, tk::RegexDotAll, tk::RegexNoCase};
    std::mt19937 random(20261215);
    auto pick = [&random](size_t n) {
        return static_cast<size_t>(std::uniform_int_distribution<size_t>(0, n - 1)(random));
    };
    for (int round = 0; round < 300; ++round) {
        std::string pattern = newlines[pick(newlines.size())];
        const size_t items = 1 + pick(4);
        for (size_t i = 0; i < items; ++i) {
            pattern += atoms[pick(atoms.size())];
            if (pick(4) == 0) pattern += pick(2) ? "|" : "?";
        }
        unsigned options = 0;
        for (unsigned bit : optionBits) options |= pick(3) == 0 ? bit : 0;
        std::string subject;
        const size_t size = 3000 + pick(1000);
        while (subject.size() < size) subject += textPieces[pick(textPieces.size())];
        const int regex = tk::CreateRegularExpression(pattern, options);
        if (regex == 0) continue;  // a combination PCRE refuses
        tk::FreeRegularExpression(regex);
        SCOPED_TRACE("round " + std::to_string(round) + ": " + pattern + " options " +
                     std::to_string(options));
        ExpectSame(pattern, options, subject,
                   {1 + static_cast<int>(pick(8)), 9 + static_cast<int>(pick(40))});
    }
}

}  // namespace
