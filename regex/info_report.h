// The information panel's report worked out without a display: the lines that creating,
// matching, counting groups and extracting give for a compiled expression and the sample text,
// and the notice of a count that PCRE ended early. Reading the gadgets, compiling the
// expression and showing the report are left to the panel (app/panels/regex_check.h).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// What one examination of the sample found: the matches and, when PCRE ended the examination
// early or had to pass over start positions (a limit, the time budget), its error. With an
// error the count is a lower bound.
struct SampleMatchCount {
    int64_t matches = 0;
    int stopError = 0;
    bool Complete() const { return stopError == 0; }
    bool operator==(const SampleMatchCount&) const = default;
};

// Of two counts of the same examination of the same text, the one that says more: a complete
// count, else the larger lower bound.
SampleMatchCount MoreCompleteCount(const SampleMatchCount& a, const SampleMatchCount& b);

// Every match of the expression (a number of platform/pcre_regex.h) in the sample, counted.
SampleMatchCount CountSampleMatches(int regex, std::string_view sample);

// The report of an expression that compiled, with groups capture groups, whose examination of
// the sample gave count: four lines, the last without a line end. A count that is a lower bound
// shows as "12+", and "NO?" stands for a match that was not found but may exist.
std::string CompiledExpressionReport(int64_t groups, const SampleMatchCount& count);
// The two lines of an expression that did not compile, with PCRE's error text.
std::string FailedExpressionReport(std::string_view error);
// The report for an expression as CreateRegularExpression left it (0 when it failed, the error
// text then says why) and the sample text; count, when given, receives what the examination
// found.
std::string InformationReport(int regex, std::string_view compileError, std::string_view sample,
                              SampleMatchCount* count = nullptr);

// What the status bar adds to "State: OK" when the count is a lower bound, e.g. "Matching
// stopped after 12 matches: match limit"; empty for a complete count.
std::string MatchingStoppedNotice(const SampleMatchCount& count);
