// Indicators of the editors: per-editor numbering, creating an indicator, filling a character
// range (by default clearing the editor's other indicators there first), clearing all marks,
// and marking every match of a regular expression with two alternating indicators.
#pragma once
#include <cstdint>

// When not 0 every fill first clears all of the editor's indicators on the range.
extern uint8_t ScintillaExclusiveIndicators;
// The largest number of matches one regex marking pass marks; kNone means no limit.
extern int64_t IndicateRegExLimit;

// style is one of Scintilla's INDIC_ values; colour 0x00BBGGRR; alpha values 0..255.
int64_t Scintilla_CreateIndicatorStyle(int64_t gadget, int64_t style, int64_t colour,
                                       int64_t outlineAlpha, int64_t alpha);
int64_t Scintilla_CountIndicatorStyles(int64_t gadget);
// Clears every indicator of the editor over the whole text.
int64_t Scintilla_Unfind(int64_t gadget);
// start and length in characters; the range is clamped to the document.
int64_t Scintilla_IndicateChars(int64_t gadget, int64_t start, int64_t length, int64_t indicator);
// regex is a compiled expression of the toolkit (its number); group and altIndicator as for
// Scintilla_StyleRegularExpression.
int64_t Scintilla_IndicateRegularExpression(int64_t gadget, int regex, int64_t indicator,
                                            int64_t altIndicator, int64_t group);

namespace scintilla_internal {
// Drops the editor's elements of this list (a new or closing editor starts afresh).
void ForgetIndicators(int64_t gadget);
// Scintilla_IndicateChars for a range already in the document's bytes.
void IndicateBytes(int64_t gadget, int64_t start, int64_t length, int64_t indicator);
}  // namespace scintilla_internal
