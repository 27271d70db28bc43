// Match walks of the editor wrapper over the toolkit's compiled expressions: the ranges of a
// chosen group, in code-point positions, that styling, marking and finding passes apply.
#include "editor/scintilla_regex.h"

#include "editor/scintilla_text.h"
#include "foundation/regex_extract.h"
#include "platform/pcre_regex.h"
#include "toolkit/toolkit.h"

namespace {

// Walks the chosen group's ranges until visit returns false. The group rule lives here alone,
// so that styling, marking and finding agree on it.
void WalkMatchRanges(int64_t gadget, int regex, int64_t group,
                     const std::function<bool(int64_t, int64_t, int64_t)>& visit) {
    if (!tk::IsRegularExpression(regex)) return;
    // Styling, marking and finding change no text, so the document can be examined where it
    // lies.
    const ScintillaTextRef text(gadget);
    std::lock_guard<std::recursive_mutex> lock(RegexMutex);
    tk::RegexMatcher matcher(regex, text.View());
    const int64_t groups = matcher.GroupCount();
    int64_t chosen = group;
    if (group == -1)
        chosen = groups > 1 ? 0 : groups;
    else if (group < 0 || groups < group)
        chosen = 0;
    const int g = static_cast<int>(chosen);
    for (int64_t n = 0; matcher.NextMatch(); ++n) {
        // A group that did not take part has no range.
        if (!matcher.GroupMatched(g)) continue;
        int64_t start = matcher.MatchPosition() - 1;
        if (g > 0) start += matcher.GroupPosition(g) - 1;
        if (!visit(n, start, matcher.GroupLength(g))) return;
    }
}

}  // namespace

void ScintillaForEachMatchRange(int64_t gadget, int regex, int64_t group, int64_t limit,
                                int64_t value, int64_t altValue,
                                const std::function<void(int64_t, int64_t, int64_t)>& apply) {
    WalkMatchRanges(gadget, regex, group, [&](int64_t n, int64_t start, int64_t length) {
        if (limit != tk::kNone && n >= limit) return false;
        bool alternate = (n & 1) && altValue != tk::kNone;
        apply(start, length, alternate ? altValue : value);
        return true;
    });
}

ScintillaCharRange ScintillaFirstMatchRangeFrom(int64_t gadget, int regex, int64_t group,
                                                int64_t from) {
    ScintillaCharRange found;
    WalkMatchRanges(gadget, regex, group, [&](int64_t, int64_t start, int64_t length) {
        if (start < from) return true;
        found = {start, length};
        return false;
    });
    return found;
}
