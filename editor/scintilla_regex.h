// The match walk the editor wrapper styles, marks and finds with, over the toolkit's compiled
// expressions (their numbers).
#pragma once
#include <cstdint>
#include <functional>

// Calls apply(start, length, value) for the chosen group of each match of the editor's text, up
// to limit matches (kNone: all), holding RegexMutex throughout. The group -1 means the only group
// of a one-group expression and otherwise the whole match; a group the expression does not have
// means the whole match. value is the style or indicator: altValue for the 2nd, 4th ... match
// unless it is kNone. A number that is no expression applies nothing.
void ScintillaForEachMatchRange(int64_t gadget, int regex, int64_t group, int64_t limit,
                                int64_t value, int64_t altValue,
                                const std::function<void(int64_t, int64_t, int64_t)>& apply);

// A range of the editor's text in characters.
struct ScintillaCharRange {
    int64_t start = -1;  // -1: none
    int64_t length = 0;
};
// The first range of the chosen group, by the rule of ScintillaForEachMatchRange, that starts at
// the 0-based character position `from` or later; the walk stops there. start -1 when there is
// none.
ScintillaCharRange ScintillaFirstMatchRangeFrom(int64_t gadget, int regex, int64_t group,
                                                int64_t from);
