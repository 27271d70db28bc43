// The information panel's report and the notice of an incomplete count.
#include "regex/info_report.h"

#include "platform/pcre_regex.h"

// Counts every whole match in the sample with one matcher. If the matcher stops on an error, the
// matches found so far are kept together with that error, so the count becomes a lower bound.
SampleMatchCount CountSampleMatches(int regex, std::string_view sample) {
    // One examination answers both lines: the expression matches exactly when it has a match.
    tk::RegexMatcher matcher(regex, sample, tk::RegexMatcher::Report::WholeMatch);
    SampleMatchCount count;
    while (matcher.NextMatch()) ++count.matches;
    // Read once the loop has ended. Zero leaves the count complete, as Complete() tests; anything
    // else marks it as a lower bound.
    count.stopError = matcher.Error();
    return count;
}

SampleMatchCount MoreCompleteCount(const SampleMatchCount& a, const SampleMatchCount& b) {
    if (a.Complete()) return a;
    if (b.Complete()) return b;
    // Neither count is complete, so the larger lower bound wins. On a tie a is returned: 5 against
    // 5 gives a, with a's error.
    return b.matches > a.matches ? b : a;
}

std::string CompiledExpressionReport(int64_t groups, const SampleMatchCount& count) {
    std::string report = "CreateRegularExpression:\t\tOK\n";
    report += "MatchRegularExpression:\t\t";
    // Any match at all gives YES, even from an incomplete count. With no match, only a complete
    // count may say NO; an incomplete one says NO?.
    report += count.matches > 0 ? "YES\n" : count.Complete() ? "NO\n" : "NO?\n";
    report += "CountRegularExpressionGroups:\t";
    report += std::to_string(groups) + "\n";
    report += "ExtractRegularExpression:\t";
    report += std::to_string(count.matches);
    if (!count.Complete()) report += "+";
    return report;
}

std::string FailedExpressionReport(std::string_view error) {
    std::string report = "CreateRegularExpression:\t\tERROR\n";
    report += "RegularExpressionError:\t\t";
    report += error;
    return report;
}

std::string InformationReport(int regex, std::string_view compileError, std::string_view sample,
                              SampleMatchCount* count) {
    // A number that names no expression means the compile failed. The count is reset to zero
    // matches with no error, so it reads as complete.
    if (!tk::IsRegularExpression(regex)) {
        if (count) *count = {};
        return FailedExpressionReport(compileError);
    }
    const SampleMatchCount found = CountSampleMatches(regex, sample);
    if (count) *count = found;
    return CompiledExpressionReport(tk::CountRegularExpressionGroups(regex), found);
}

std::string MatchingStoppedNotice(const SampleMatchCount& count) {
    if (count.Complete()) return {};
    return "Matching stopped after " + std::to_string(count.matches) +
           " matches: " + tk::RegexStopReason(count.stopError);
}
