// Extraction of regex matches into result lists and the replacement with group references.
#include "foundation/regex_extract.h"

#include "foundation/callstack.h"
#include "platform/pcre_regex.h"

// Recursive so that a visit callback of ForEachRegularExpressionMatch can run another extraction
// on the same thread by locking again instead of deadlocking.
std::recursive_mutex RegexMutex;

namespace {

// It lies below -1, so it can never be a group number; ChosenText turns it into an empty view
// without asking the matcher.
constexpr int kNoGroup = -2;  // the group rule's "empty text for every match"
constexpr int kHighestReference = 10;

void EnsureWarningsLogged() {
    // A function-local static is initialized once per process, thread-safely, so the handler is
    // installed only on the first extraction.
    static const bool routed = (RouteRegexWarningsToLog(), true);
    (void)routed;
}

// The group rule, applied once the group count is known.
int ChooseGroup(int group, int groupCount) {
    // Examples: group -1 gives 1 with one group and 0 (the whole match) with three; group -5 gives
    // kNoGroup; group 7 with 3 groups gives 0.
    if (group == -1) return groupCount == 1 ? 1 : 0;
    if (group < -1) return kNoGroup;
    if (group > groupCount) return 0;
    return group;
}

std::string_view ChosenText(const tk::RegexMatcher& matcher, int chosen) {
    return chosen == kNoGroup ? std::string_view() : matcher.GroupString(chosen);
}

// One piece of a parsed replacement: literal text, or a reference to a group.
struct Piece {
    std::string_view literal;
    // References run from 1 to 10, which leaves 0 free to mark a literal piece.
    int group = 0;  // 0: literal
};

// Parsed once, so the match loop only appends pieces. For "a$1b$12$05\$3" this gives the literal
// "a", then group 1, then "b$12$05\$3" as one literal: 12 is above the limit, a leading zero
// leaves the value 0, and "\$" is skipped whole.
std::vector<Piece> ParseReplacement(std::string_view replacement) {
    std::vector<Piece> pieces;
    size_t literalStart = 0;
    // Adds the literal text pending since literalStart, if there is any; the views point into
    // replacement, which must outlive the pieces.
    const auto flush = [&](size_t end) {
        if (end > literalStart)
            pieces.push_back({replacement.substr(literalStart, end - literalStart), 0});
    };
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    size_t i = 0;
    while (i < replacement.size()) {
        if (replacement[i] == '\\' && i + 1 < replacement.size() && replacement[i + 1] == '$') {
            i += 2;  // an escaped dollar sign stays as written, backslash included
            continue;
        }
        if (replacement[i] != '$' || i + 1 >= replacement.size() || !isDigit(replacement[i + 1])) {
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < replacement.size() && isDigit(replacement[end])) ++end;
        const std::string_view digits = replacement.substr(i + 1, end - i - 1);
        int value = 0;
        // Three or more digits, or a leading zero, leave value at 0, so "$100" and "$01" fail the
        // range test below.
        if (digits[0] != '0' && digits.size() <= 2) {
            for (char c : digits) value = value * 10 + (c - '0');
        }
        if (value >= 1 && value <= kHighestReference) {
            flush(i);
            pieces.push_back({{}, value});
            literalStart = end;
        }
        i = end;  // any other reference stays literal text
    }
    flush(replacement.size());
    return pieces;
}

}  // namespace

void RouteRegexWarningsToLog() {
    tk::SetRegexWarningHandler([](const std::string& text) { LogWarning(text); });
}

// "  ab \n" with trim alone gives "ab \n", because the set holds only the blank; with trimAll it
// gives "ab". A text made only of set characters gives the empty view.
std::string_view TrimMatchText(std::string_view text, bool trim, bool trimAll) {
    if (!trim) return text;
    const char* set = trimAll ? " \t\r\n" : " ";
    const size_t first = text.find_first_not_of(set);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(set) - first + 1);
}

int64_t ForEachRegularExpressionMatch(int regex, std::string_view text,
                                      const std::function<void(const tk::RegexMatcher&)>& visit,
                                      int* stopError) {
    CallstackScope s("ForEachRegularExpressionMatch");
    EnsureWarningsLogged();
    std::lock_guard<std::recursive_mutex> lock(RegexMutex);
    const tk::RegexUntimedScope everyMatch;
    tk::RegexMatcher matcher(regex, text);
    int64_t count = 0;
    while (matcher.NextMatch()) {
        visit(matcher);
        ++count;
    }
    // Read after the loop, once NextMatch has said whether it ran out of matches or stopped on an
    // error.
    if (stopError) *stopError = matcher.Error();
    return count;
}

int64_t CountRegularExpressionMatches(int regex, std::string_view text, int* stopError) {
    CallstackScope s("CountRegularExpressionMatches");
    EnsureWarningsLogged();
    std::lock_guard<std::recursive_mutex> lock(RegexMutex);
    const tk::RegexUntimedScope everyMatch;
    tk::RegexMatcher matcher(regex, text, tk::RegexMatcher::Report::WholeMatch);
    int64_t count = 0;
    while (matcher.NextMatch()) ++count;
    if (stopError) *stopError = matcher.Error();
    return count;
}

int64_t ExtractRegularExpression2RegExResultList(int regex, std::string_view text,
                                                 std::vector<RegExResult>& results, bool trim,
                                                 bool trimAll) {
    CallstackScope s("ExtractRegularExpression2RegExResultList");
    EnsureWarningsLogged();
    std::lock_guard<std::recursive_mutex> lock(RegexMutex);
    const tk::RegexUntimedScope everyMatch;
    tk::RegexMatcher matcher(regex, text);
    // The group count is fixed for the expression, so each result gets n + 1 slots: index 0 for
    // the whole match and 1 to n for the groups.
    const int n = matcher.GroupCount();
    // The elements already in the list are overwritten rather than released and made again:
    // a list refreshed with the matches of a long text then costs no allocation per match.
    size_t count = 0;
    while (matcher.NextMatch()) {
        // The list grows only when the matches outnumber its elements; otherwise an element from
        // an earlier call is reused and its strings are assigned in place.
        if (count == results.size()) results.emplace_back();
        RegExResult& result = results[count++];
        result.groups.resize(n + 1);
        result.matches.resize(n + 1);
        for (int g = 0; g <= n; ++g) {
            const std::string_view groupText = TrimMatchText(matcher.GroupString(g), trim, trimAll);
            result.groups[g].assign(groupText);
            RegExMatch& match = result.matches[g];
            match.text.assign(groupText);
            match.position = matcher.GroupPosition(g);
            match.length = matcher.GroupLength(g);
        }
    }
    // Drops the elements left over from an earlier, longer result; with no match the list ends up
    // empty.
    results.resize(count);
    return static_cast<int64_t>(count);
}

int64_t ExtractRegularExpression2List(int regex, std::string_view text,
                                      std::vector<std::string>& results, int group, bool trim,
                                      bool trimAll) {
    CallstackScope s("ExtractRegularExpression2List");
    EnsureWarningsLogged();
    // Cleared before the validity test, so an invalid expression also leaves the list empty.
    results.clear();
    std::lock_guard<std::recursive_mutex> lock(RegexMutex);
    const tk::RegexUntimedScope everyMatch;
    tk::RegexMatcher matcher(regex, text);
    if (!matcher.Valid()) return 0;
    // Chosen once, because the group count does not change between matches.
    const int chosen = ChooseGroup(group, matcher.GroupCount());
    while (matcher.NextMatch()) {
        results.emplace_back(TrimMatchText(ChosenText(matcher, chosen), trim, trimAll));
    }
    return static_cast<int64_t>(results.size());
}

std::string ExtractRegularExpression1(int regex, std::string_view text, int group, bool trim) {
    CallstackScope s("ExtractRegularExpression1");
    EnsureWarningsLogged();
    std::lock_guard<std::recursive_mutex> lock(RegexMutex);
    const tk::RegexUntimedScope everyMatch;
    tk::RegexMatcher matcher(regex, text);
    if (!matcher.NextMatch()) return {};
    const int chosen = ChooseGroup(group, matcher.GroupCount());
    // trimAll is false, so only blanks are trimmed, never LF, CR or TAB.
    return std::string(TrimMatchText(ChosenText(matcher, chosen), trim, false));
}

std::string ReplaceRegularExpressionEnhanced(int regex, std::string_view text,
                                             std::string_view replacement, int64_t* matches,
                                             int* stopError) {
    CallstackScope s("ReplaceRegularExpressionEnhanced");
    EnsureWarningsLogged();
    // Parsing needs no matcher, so it runs before the lock is taken.
    const std::vector<Piece> pieces = ParseReplacement(replacement);
    std::lock_guard<std::recursive_mutex> lock(RegexMutex);
    const tk::RegexUntimedScope everyMatch;
    tk::RegexMatcher matcher(regex, text);
    if (matches) *matches = 0;
    if (stopError) *stopError = 0;
    if (!matcher.Valid()) return std::string(text);
    const std::string_view subject = matcher.Subject();
    const int groupCount = matcher.GroupCount();
    std::string out;
    out.reserve(subject.size());
    // copied is the byte offset just past the last match written. For subject "xaby" with a match
    // "ab" at bytes 1 to 3, the loop appends "x" and the replacement and sets copied to 3; "y" is
    // added after the loop.
    int64_t copied = 0;
    int64_t count = 0;
    while (matcher.NextMatch()) {
        ++count;
        out.append(subject.substr(copied, matcher.GroupByteStart(0) - copied));
        for (const Piece& piece : pieces) {
            if (piece.group == 0) {
                out.append(piece.literal);
            } else {
                // piece.group is 1 to 10, so ChooseGroup gives that group, or 0 (the whole match)
                // when it is above the group count.
                out.append(TrimMatchText(matcher.GroupString(ChooseGroup(piece.group, groupCount)),
                                         true, true));
            }
        }
        copied = matcher.GroupByteEnd(0);
    }
    if (matches) *matches = count;
    if (stopError) *stopError = matcher.Error();
    // An error that stops matching before any match also returns the input unchanged, with
    // stopError set.
    if (count == 0) return std::string(text);
    out.append(subject.substr(copied));
    return out;
}
