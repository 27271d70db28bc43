// Per-editor indicator numbering, range fills and clears, and regex marking.
#include "editor/scintilla_indicators.h"

#include <algorithm>
#include <vector>

#include "Scintilla.h"
#include "editor/scintilla_core.h"
#include "editor/scintilla_regex.h"
#include "editor/scintilla_text.h"
#include "foundation/callstack.h"
#include "toolkit/toolkit.h"

// While nonzero, IndicateBytes clears every indicator of a range before filling it. MarkAll in the
// find file sets it to 0 while marking all occurrences, so those marks can sit beside others.
uint8_t ScintillaExclusiveIndicators = 1;
// Passed as the limit to ScintillaForEachMatchRange on each regex marking.
int64_t IndicateRegExLimit = tk::kNone;

namespace {

// One element per created indicator: the editor it belongs to.
std::vector<int64_t> g_indicatorList;

// Clears indicators 0 to count-1, which are exactly the numbers this editor was given, over the
// byte range.
void ClearAllIndicators(int64_t gadget, int64_t byteStart, int64_t byteLength) {
    int64_t count = Scintilla_CountIndicatorStyles(gadget);
    for (int64_t k = 0; k < count; ++k) {
        _ScintillaSendMessage(gadget, SCI_SETINDICATORCURRENT, k);
        _ScintillaSendMessage(gadget, SCI_INDICATORCLEARRANGE, byteStart, byteLength);
    }
}

}  // namespace

int64_t Scintilla_CreateIndicatorStyle(int64_t gadget, int64_t style, int64_t colour,
                                       int64_t outlineAlpha, int64_t alpha) {
    CallstackScope s("Scintilla_CreateIndicatorStyle");
    // The new number is the editor's count before the push. An editor's first indicator is 0 and
    // its third is 2, whatever other editors hold.
    int64_t n = Scintilla_CountIndicatorStyles(gadget);
    g_indicatorList.push_back(gadget);
    _ScintillaSendMessage(gadget, SCI_INDICSETSTYLE, n, style);
    _ScintillaSendMessage(gadget, SCI_INDICSETFORE, n, colour);
    _ScintillaSendMessage(gadget, SCI_INDICSETOUTLINEALPHA, n, outlineAlpha);
    _ScintillaSendMessage(gadget, SCI_INDICSETALPHA, n, alpha);
    return n;
}

int64_t Scintilla_CountIndicatorStyles(int64_t gadget) {
    CallstackScope s("Scintilla_CountIndicatorStyles");
    // Counts this gadget's entries in the list shared by all editors, so the cost grows with every
    // editor's indicators.
    return std::count(g_indicatorList.begin(), g_indicatorList.end(), gadget);
}

int64_t Scintilla_Unfind(int64_t gadget) {
    CallstackScope s("Scintilla_Unfind");
    // With no indicators there is nothing to clear, so the text length is not read.
    if (Scintilla_CountIndicatorStyles(gadget) == 0) return 0;
    ClearAllIndicators(gadget, 0, Scintilla_GetTextLength(gadget));
    return 0;
}

int64_t Scintilla_IndicateChars(int64_t gadget, int64_t start, int64_t length, int64_t indicator) {
    CallstackScope s("Scintilla_IndicateChars");
    if (start < 0 || length < 0) return 0;
    // Character positions become byte positions here; a negative start or length marks nothing.
    ScintillaByteRange range = Scintilla_ConvertCharacterRange(gadget, start, length);
    scintilla_internal::IndicateBytes(gadget, range.start, range.length, indicator);
    return 0;
}

namespace {
void IndicateMatches(int64_t gadget, int regex, int64_t indicator, int64_t altIndicator,
                     int64_t group) {
    // The callback receives whichever of indicator and altIndicator ScintillaForEachMatchRange
    // chose for that match.
    ScintillaForEachMatchRange(gadget, regex, group, IndicateRegExLimit, indicator, altIndicator,
                               [&](int64_t start, int64_t length, int64_t chosen) {
                                   Scintilla_IndicateChars(gadget, start, length, chosen);
                               });
}
}  // namespace

int64_t Scintilla_IndicateRegularExpression(int64_t gadget, int regex, int64_t indicator,
                                            int64_t altIndicator, int64_t group) {
    CallstackScope s("Scintilla_IndicateRegularExpression");
    IndicateMatches(gadget, regex, indicator, altIndicator, group);
    return 0;
}

namespace scintilla_internal {
// Drops every entry of the gadget, so a new editor under the same number numbers its indicators
// from 0 again.
void ForgetIndicators(int64_t gadget) { std::erase(g_indicatorList, gadget); }

void IndicateBytes(int64_t gadget, int64_t start, int64_t length, int64_t indicator) {
    // Exclusive mode leaves each byte of the range with this indicator alone.
    if (ScintillaExclusiveIndicators != 0) ClearAllIndicators(gadget, start, length);
    _ScintillaSendMessage(gadget, SCI_SETINDICATORCURRENT, indicator);
    _ScintillaSendMessage(gadget, SCI_INDICATORFILLRANGE, start, length);
}
}  // namespace scintilla_internal
