// Refreshing the result visualizer and the overview strips.
#include "app/panels/result_visualizer.h"

#include <Scintilla.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "app/gadget_numbers.h"
#include "app/panels/editor_texts.h"
#include "app/panels/regex_state.h"
#include "app/panels/result_list.h"
#include "editor/scintilla_core.h"
#include "editor/scintilla_indicators.h"
#include "editor/scintilla_markup.h"
#include "editor/scintilla_styles.h"
#include "editor/scintilla_text.h"
#include "editor/styles_map.h"
#include "editor/workbench_styles.h"
#include "foundation/callstack.h"
#include "platform/pcre_regex.h"
#include "toolkit/gadget_kinds.h"

namespace {

// What the visualizer's copy was made from, and its own change counter and length right after:
// while all of them still hold, the copy equals the searched text and is not set again. The
// sample editor's change counter then, and whether its bytes were its text (valid UTF-8 without
// a zero byte), tell whether the sample's edits since can be followed in the copy.
struct VisualizerCopy {
    SearchedTextVersion from;
    uint64_t changes = UINT64_MAX;
    int64_t length = -1;
    uint64_t sampleChanges = UINT64_MAX;
    bool samplePlain = false;
};
VisualizerCopy g_copy;

// The group a styling or marking pass takes, by the rule of Scintilla_StyleRegularExpression.
int64_t ChosenGroup(int64_t group, int64_t groups) {
    if (group == -1) return groups > 1 ? 0 : groups;
    if (group < 0 || groups < group) return 0;
    return group;
}

// Group g of the first limit matches (kNone: all) through apply(start, length, n), as byte
// ranges of the list's text, which is the visualizer's text byte for byte: taken from the
// matches the list already holds instead of running the expression over the text again.
template <class Apply>
void ForEachListedGroup(const ResultMatches& matches, int64_t g, int64_t limit, Apply apply) {
    const char* base = matches.Text().data();
    const size_t count = limit == tk::kNone || limit < 0
                             ? matches.size()
                             : std::min(matches.size(), static_cast<size_t>(limit));
    for (size_t n = 0; n < count; ++n) {
        const std::string_view group = matches.Group(n, g);
        if (group.empty()) continue;  // an empty group or one that did not take part marks nothing
        apply(group.data() - base, static_cast<int64_t>(group.size()), n);
    }
}

void StyleFromList(int64_t v, const ResultMatches& matches, int64_t groupId) {
    const int64_t groups = matches.Layout().groupCount;
    // One message or two per match: past the recording channel.
    const ScintillaDirectChannel send(v);
    auto style = [&send](int64_t start, int64_t length, size_t n) {
        const bool alternate = (n & 1) && MatchAltStyle != tk::kNone;
        send(SCI_STARTSTYLING, start, 0xFF);
        send(SCI_SETSTYLING, length, alternate ? MatchAltStyle : MatchStyle);
    };
    ForEachListedGroup(matches, ChosenGroup(groupId >= 0 ? groupId : 0, groups), StyleRegExLimit,
                       style);
    if (groupId >= 0) return;
    // The visualizer has no other indicator, so filling needs no clearing first.
    _ScintillaSendMessage(v, SCI_SETINDICATORCURRENT, GroupIndicator);
    for (int64_t g = 1; g <= groups; ++g) {
        ForEachListedGroup(matches, ChosenGroup(g, groups), IndicateRegExLimit,
                           [&send](int64_t start, int64_t length, size_t) {
                               send(SCI_INDICATORFILLRANGE, start, length);
                           });
    }
}

void StyleByExpression(int64_t v, int64_t groupId) {
    if (groupId >= 0) {
        Scintilla_StyleRegularExpression(v, CompiledRegex, MatchStyle, MatchAltStyle, groupId);
        return;
    }
    Scintilla_StyleRegularExpression(v, CompiledRegex, MatchStyle, MatchAltStyle, 0);
    const int groups = tk::CountRegularExpressionGroups(CompiledRegex);
    for (int g = 1; g <= groups; ++g) {
        Scintilla_IndicateRegularExpression(v, CompiledRegex, GroupIndicator, GroupIndicator, g);
    }
}

// Sets only the stretch of the copy that the sample's edits since the copy changed (a key in a
// sample of many megabytes then costs no new copy of it), when that gives the searched text: the
// copy is as it was made, of the sample's bytes as they were then, the searched text is the
// sample's bytes as they are now (not normalised, whose positions differ), and the stretch fits
// both. False when the whole text must be set instead (also for a stretch of the whole text).
bool FollowSampleEdits(int64_t v, const std::string& searched, const ScintillaChangedStretch& c) {
    const auto size = static_cast<int64_t>(searched.size());
    const int64_t oldEnd = c.end - c.grown;
    if (g_copy.from.normalized || !g_copy.samplePlain || c.since != g_copy.sampleChanges ||
        g_copy.changes != Scintilla_GetChangeCounter(v) ||
        g_copy.length != Scintilla_GetTextLength(v) ||
        !Scintilla_IsPlainText(gadget::SampleEditor) || HeldSampleTextIfCurrent() != &searched ||
        c.start < 0 || oldEnd < c.start || c.end > size || g_copy.length + c.grown != size ||
        (c.start == 0 && oldEnd == g_copy.length && c.end == size)) {
        return false;
    }
    Scintilla_SetReadonly(v, 0);
    Scintilla_ReplacePlainTextRange(v, c.start, oldEnd,
                                    std::string_view(searched).substr(c.start, c.end - c.start));
    Scintilla_SetReadonly(v, 1);
    return Scintilla_GetTextLength(v) == size;
}

// How many bytes from the start (or, backwards, from the end) two texts have in common, up to
// limit: compared in blocks as fast as memcmp goes, then byte by byte.
size_t CommonBytes(std::string_view a, std::string_view b, size_t limit, bool fromEnd) {
    constexpr size_t kBlock = 4096;
    auto at = [fromEnd](std::string_view t, size_t n, size_t length) {
        return t.data() + (fromEnd ? t.size() - n - length : n);
    };
    size_t n = 0;
    while (n + kBlock <= limit && std::memcmp(at(a, n, kBlock), at(b, n, kBlock), kBlock) == 0) {
        n += kBlock;
    }
    while (n < limit && *at(a, n, 1) == *at(b, n, 1)) ++n;
    return n;
}

// In the normalised form the sample's positions are not the copy's: the stretch that differs is
// found by comparing the copy with the searched text from both ends instead, a pass over the text
// but no new copy of it, and taken to whole characters. False when the texts have nothing in
// common at either end (a new text is set whole).
bool FollowByComparison(int64_t v, std::string_view searched) {
    const std::string_view copy(
        reinterpret_cast<const char*>(_ScintillaSendMessage(v, SCI_GETCHARACTERPOINTER)),
        static_cast<size_t>(Scintilla_GetTextLength(v)));
    const size_t limit = std::min(copy.size(), searched.size());
    size_t prefix = CommonBytes(copy, searched, limit, false);
    size_t suffix = CommonBytes(copy, searched, limit - prefix, true);
    auto inCharacter = [](std::string_view t, size_t at) {
        return at < t.size() && (static_cast<uint8_t>(t[at]) & 0xC0) == 0x80;
    };
    while (prefix > 0 && (inCharacter(searched, prefix) || inCharacter(copy, prefix))) --prefix;
    while (suffix > 0 && (inCharacter(searched, searched.size() - suffix) ||
                          inCharacter(copy, copy.size() - suffix))) {
        --suffix;
    }
    if (prefix == 0 && suffix == 0) return false;
    Scintilla_SetReadonly(v, 0);
    Scintilla_ReplacePlainTextRange(v, static_cast<int64_t>(prefix),
                                    static_cast<int64_t>(copy.size() - suffix),
                                    searched.substr(prefix, searched.size() - suffix - prefix));
    Scintilla_SetReadonly(v, 1);
    return Scintilla_GetTextLength(v) == static_cast<int64_t>(searched.size());
}

// The visualizer's text made equal to the searched text: copied only when it is not already (and
// then only the stretch the sample's edits changed where that can be followed), otherwise only
// the old styles and marks go. The first visible line and the horizontal offset stay where the
// user left them unless the new text has no such line.
void ShowSearchedText(int64_t v) {
    const SearchedTextVersion from = SearchedSampleTextVersion();
    const std::string& searched = SearchedSampleText();
    if (g_copy.from != from || g_copy.changes != Scintilla_GetChangeCounter(v) ||
        g_copy.length != Scintilla_GetTextLength(v)) {
        const ScintillaChangedStretch stretch = Scintilla_TakeChangedStretch(gadget::SampleEditor);
        const bool followed = from.normalized && g_copy.from.normalized
                                  ? FollowByComparison(v, searched)
                                  : !from.normalized && FollowSampleEdits(v, searched, stretch);
        if (!followed) {
            const int64_t firstLine = _ScintillaSendMessage(v, SCI_GETFIRSTVISIBLELINE);
            const int64_t xOffset = _ScintillaSendMessage(v, SCI_GETXOFFSET);
            // The sample is user text: a copy that begins with "{{{" is shown as it is, not as
            // markup.
            Scintilla_SetReadonly(v, 0);
            Scintilla_SetPlainText(v, searched);
            Scintilla_SetReadonly(v, 1);
            if (firstLine < _ScintillaSendMessage(v, SCI_GETLINECOUNT)) {
                _ScintillaSendMessage(v, SCI_SETFIRSTVISIBLELINE, firstLine);
                _ScintillaSendMessage(v, SCI_SETXOFFSET, xOffset);
            }
        }
        g_copy = VisualizerCopy{from, Scintilla_GetChangeCounter(v), Scintilla_GetTextLength(v),
                                Scintilla_GetChangeCounter(gadget::SampleEditor),
                                Scintilla_IsPlainText(gadget::SampleEditor)};
        // A new text arrives unstyled and unmarked; a followed one keeps what lies outside the
        // stretch.
        if (!followed) return;
    }
    // Style 0 again where the last refresh styled, not over every byte.
    Scintilla_ClearStyles(v);
    Scintilla_Unfind(v);
}

}  // namespace

void RenderSampleOverviewStrip(const StylesMapInfo* info) {
    tk::SetGadgetState(gadget::SampleStrip,
                       Scintilla_RenderStylesMap(gadget::SampleEditor, 3, 1, info, 0));
}

void RenderOverviewStrips(const StylesMapInfo* info) {
    CallstackScope s("RenderOverviewStrips");
    RenderSampleOverviewStrip(info);
    tk::SetGadgetState(gadget::VisualizerStrip,
                       Scintilla_RenderStylesMap(gadget::ResultVisualizer, 3, 1, info, 0));
}

int RefreshResultVisualizer() {
    CallstackScope s("RefreshResultVisualizer");
    const int64_t v = gadget::ResultVisualizer;
    ShowSearchedText(v);

    if (tk::IsRegularExpression(CompiledRegex) && !RegexEditorText().empty()) {
        const int64_t groupId = tk::GetGadgetState(gadget::GroupId);
        const ResultMatches* listed = CurrentResultListMatches();
        // The list of this refresh already holds every match of the same expression in the same
        // text: styling from it costs no second examination (and no second time budget).
        if (listed && listed->Layout().groupId == groupId) {
            StyleFromList(v, *listed, groupId);
        } else {
            StyleByExpression(v, groupId);
        }
    }

    // The group underline stays out of the strips.
    StylesMapInfo info;
    info.entries.push_back(StylesMapEntry{GroupIndicator, 1, 0, 1, 0});
    RenderOverviewStrips(&info);
    return 0;
}
