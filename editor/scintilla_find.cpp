// Find with marking over the indicators and the regex match walk of the editor wrapper.
#include "editor/scintilla_find.h"

#include <string_view>

#include "Scintilla.h"
#include "editor/scintilla_core.h"
#include "editor/scintilla_indicators.h"
#include "editor/scintilla_regex.h"
#include "editor/scintilla_text.h"
#include "foundation/callstack.h"
#include "platform/unicode.h"
#include "toolkit/toolkit.h"

namespace {

// The text as lower-case code points: one per character (the lower-casing maps each character
// to one), so that an index is a character position.
std::u32string LowerCodePoints(std::string_view text) {
    return utf::ToCodePoints(utf::ToLower(text));
}

// Marks every occurrence of needle in haystack, overlapping ones included.
void IndicateOccurrences(int64_t gadget, const std::u32string& haystack,
                         const std::u32string& needle, int64_t indicator) {
    if (needle.empty()) return;
    const int64_t length = static_cast<int64_t>(needle.size());
    for (size_t at = haystack.find(needle); at != std::u32string::npos;
         at = haystack.find(needle, at + 1)) {
        Scintilla_IndicateChars(gadget, static_cast<int64_t>(at), length, indicator);
    }
}

// Marks every occurrence with allIndicator without clearing the other indicators there.
template <class Mark>
void MarkAll(int64_t allIndicator, Mark mark) {
    if (allIndicator == tk::kNone) return;
    ScintillaExclusiveIndicators = 0;
    mark();
    ScintillaExclusiveIndicators = 1;
}

// Marks the hit alone with indicator, then scrolls so that the hit shows with up to 20 lines
// below it and puts the caret at its end.
void ShowHit(int64_t gadget, int64_t hit, int64_t length, int64_t indicator) {
    if (indicator != tk::kNone) Scintilla_IndicateChars(gadget, hit, length, indicator);
    const int64_t end = Scintilla_ConvertBytePos2CharacterBytePos(gadget, hit + length);
    _ScintillaSendMessage(gadget, SCI_GOTOLINE,
                          _ScintillaSendMessage(gadget, SCI_LINEFROMPOSITION, end) + 20);
    _ScintillaSendMessage(gadget, SCI_GOTOPOS, end);
}

}  // namespace

int64_t Scintilla_FindString(int64_t gadget, const std::string& text, int64_t start,
                             int64_t indicator, int64_t allIndicator) {
    CallstackScope s("Scintilla_FindString");
    Scintilla_Unfind(gadget);
    if (text.empty()) return -1;
    const std::u32string haystack = LowerCodePoints(ScintillaTextRef(gadget).View());
    const std::u32string needle = LowerCodePoints(text);
    MarkAll(allIndicator, [&] { IndicateOccurrences(gadget, haystack, needle, allIndicator); });
    const size_t at = haystack.find(needle, static_cast<size_t>(start > 0 ? start : 0));
    if (at == std::u32string::npos) return -1;
    const int64_t hit = static_cast<int64_t>(at);
    ShowHit(gadget, hit, static_cast<int64_t>(needle.size()), indicator);
    return hit;
}

int64_t Scintilla_IndicateString(int64_t gadget, const std::string& text, int64_t indicator) {
    CallstackScope s("Scintilla_IndicateString");
    if (text.empty()) return 0;
    IndicateOccurrences(gadget, LowerCodePoints(ScintillaTextRef(gadget).View()),
                        LowerCodePoints(text), indicator);
    return 0;
}

int64_t Scintilla_FindRegularExpression(int64_t gadget, int regex, int64_t start, int64_t indicator,
                                        int64_t allIndicator, int64_t group) {
    CallstackScope s("Scintilla_FindRegularExpression");
    Scintilla_Unfind(gadget);
    MarkAll(allIndicator, [&] {
        Scintilla_IndicateRegularExpression(gadget, regex, allIndicator, tk::kNone, group);
    });
    const ScintillaCharRange hit = ScintillaFirstMatchRangeFrom(gadget, regex, group, start);
    if (hit.start < 0) return -1;
    ShowHit(gadget, hit.start, hit.length, indicator);
    return hit.start;
}
