// Match walks of the editor wrapper over the toolkit's compiled expressions: the ranges of a
// chosen group, in code-point positions, that styling and marking passes apply.
#include "editor/scintilla_regex.h"

#include "editor/scintilla_text.h"
#include "foundation/regex_extract.h"
#include "platform/pcre_regex.h"
#include "toolkit/toolkit.h"

void ScintillaForEachMatchRange(int64_t gadget, int regex, int64_t group, int64_t limit,
                                int64_t value, int64_t altValue,
                                const std::function<void(int64_t, int64_t, int64_t)>& apply) {
    if (!tk::IsRegularExpression(regex)) return;
    // Styling and marking change no text, so the document can be examined where it lies.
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
        if (limit != tk::kNone && n >= limit) break;
        // A group that did not take part marks nothing.
        if (!matcher.GroupMatched(g)) continue;
        int64_t start = matcher.MatchPosition() - 1;
        if (g > 0) start += matcher.GroupPosition(g) - 1;
        bool alternate = (n & 1) && altValue != tk::kNone;
        apply(start, matcher.GroupLength(g), alternate ? altValue : value);
    }
}
