// The small PCRE layer the editor wrapper styles, marks and rewrites with: compiled patterns,
// the lock that guards match iteration, and match iteration in code-point positions. It is the
// one place to change when the toolkit's own regular-expression layer takes over.
#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct ScintillaRegex;

// Compiles with the caller's PCRE option bits plus UTF-8 mode; nullptr when it fails.
ScintillaRegex* ScintillaCreateRegex(const std::string& pattern, int options);
void ScintillaFreeRegex(ScintillaRegex* regex);
int64_t ScintillaRegexGroupCount(const ScintillaRegex& regex);

// Held from the start of an examination to its last match.
std::recursive_mutex& ScintillaRegexMutex();

// One match in 0-based code-point positions; groups[0] is the whole match, a group that did not
// take part has start -1 and length 0.
struct ScintillaRegexMatch {
    struct Span {
        int64_t start = -1;
        int64_t length = 0;
        int64_t byteStart = -1;
        int64_t byteLength = 0;
    };
    std::vector<Span> groups;
};

// Calls visit for each match of the text in order until it returns false. The text must be
// valid UTF-8. Returns false when the examination could not start (no regex).
bool ScintillaForEachMatch(const ScintillaRegex* regex, const std::string& text,
                           const std::function<bool(const ScintillaRegexMatch&)>& visit);

// The group a styling or marking pass uses: -1 means the only group of a one-group regex and
// otherwise the whole match; a group the regex does not have means the whole match.
int64_t ScintillaResolveGroup(const ScintillaRegex& regex, int64_t group);

// Calls apply(start, length, value) for the chosen group of each match of the editor's text, up
// to limit matches (kNone: all), holding the regex lock throughout. value is the style or
// indicator: altValue for the 2nd, 4th ... match unless it is kNone.
void ScintillaForEachMatchRange(int64_t gadget, const ScintillaRegex* regex, int64_t group,
                                int64_t limit, int64_t value, int64_t altValue,
                                const std::function<void(int64_t, int64_t, int64_t)>& apply);
// The same for a compiled expression of the toolkit's regular expressions (its number), holding
// RegexMutex throughout. A number that is no expression applies nothing.
void ScintillaForEachMatchRange(int64_t gadget, int regex, int64_t group, int64_t limit,
                                int64_t value, int64_t altValue,
                                const std::function<void(int64_t, int64_t, int64_t)>& apply);
