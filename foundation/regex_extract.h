// Running a compiled expression (a number of the toolkit's regular expressions) over a text:
// every match with every group into a result list, one group of every match into a string list,
// the first match only, and the replacement in which "$1" to "$10" stand for the groups of each
// match. All of them hold RegexMutex while they iterate. They give every match, PCRE's own: no
// time budget ends them, unless the caller runs them in a tk::RegexBudgetScope (the workbench's
// edit passes do); only PCRE's own limits end a try at one position (and once one did, the later
// hopeless tries end at the matcher's step bound), with a warning in the log.
#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pcre_regex.h"

struct RegExMatch {
    std::string text;
    // Index 0: 1-based character position in the subject; index g: 1-based position counted
    // from the match's first character. Both before any trimming of the text.
    int64_t position = 0;
    int64_t length = 0;  // in characters
};

struct RegExResult {
    std::vector<std::string> groups;  // 0: the whole match, g: group g
    std::vector<RegExMatch> matches;  // the same order
};

// Held from the start of an examination to the last match read, by everything that iterates
// the matches of a compiled expression.
extern std::recursive_mutex RegexMutex;

// Calls visit with the matcher on each match in turn (never when regex is no expression), for
// a caller that takes the groups it needs straight from the text; returns the match count. With
// stopError given it receives the PCRE error that made the matches incomplete, 0 when they are
// all there.
int64_t ForEachRegularExpressionMatch(int regex, std::string_view text,
                                      const std::function<void(const tk::RegexMatcher&)>& visit,
                                      int* stopError = nullptr);
// The number of matches (0 when regex is no expression), as ForEachRegularExpressionMatch
// counts them, without reading any group; stopError as there.
int64_t CountRegularExpressionMatches(int regex, std::string_view text, int* stopError = nullptr);
// Clears results and fills it with one element per match; returns the element count (0 when
// regex is no expression).
int64_t ExtractRegularExpression2RegExResultList(int regex, std::string_view text,
                                                 std::vector<RegExResult>& results, bool trim,
                                                 bool trimAll);
// Clears results and fills it with the chosen group's text of every match: group -1 is the only
// group of a one-group expression, else the whole match; 0 and numbers above the group count are
// the whole match; other negative numbers give empty texts.
int64_t ExtractRegularExpression2List(int regex, std::string_view text,
                                      std::vector<std::string>& results, int group, bool trim,
                                      bool trimAll);
// The chosen group's text of the first match (blanks trimmed at both ends with trim); the empty
// text when regex is no expression or nothing matches.
std::string ExtractRegularExpression1(int regex, std::string_view text, int group, bool trim);
// Every match replaced by the replacement, in which "$1" to "$10" stand for that match's groups
// (a number above the group count for the whole match), trimmed of LF, CR, blanks and TABs at
// both ends. "\$" and every other "$" with digits ("$0", "$11", "$01") stay as written. The text
// comes back unchanged when regex is no expression or nothing matches. With matches given it
// receives how many were replaced; stopError as for ForEachRegularExpressionMatch (with an error
// the text is replaced only in part).
std::string ReplaceRegularExpressionEnhanced(int regex, std::string_view text,
                                             std::string_view replacement,
                                             int64_t* matches = nullptr, int* stopError = nullptr);

// The trim rule: trim removes blanks at both ends; trimAll also LF, CR and TAB.
std::string_view TrimMatchText(std::string_view text, bool trim, bool trimAll);
// Sends the warning of a match iteration that ended early to the system log (the extractions do
// this on their first call; start-up may do it sooner for every other user of the matcher).
void RouteRegexWarningsToLog();
