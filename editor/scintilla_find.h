// Find with marking: the next occurrence of a text (case ignored) or the next match of a compiled
// expression from a character position on, with every occurrence marked with one indicator, the
// hit with another, and the editor scrolled so that the hit shows with lines below it.
// Scintilla_Unfind (editor/scintilla_indicators.h) removes the marks.
#pragma once
#include <cstdint>
#include <string>

// The 0-based character position of the first occurrence of text at start or later, case
// ignored, or -1. Every mark of the editor is cleared first; allIndicator (kNone: none) then
// marks every occurrence and indicator (kNone: none) the hit alone. The empty text finds nothing.
int64_t Scintilla_FindString(int64_t gadget, const std::string& text, int64_t start,
                             int64_t indicator, int64_t allIndicator);
// Marks every occurrence of text, case ignored, overlapping ones included. Returns 0.
int64_t Scintilla_IndicateString(int64_t gadget, const std::string& text, int64_t indicator);
// The 0-based character position of the first match (of the chosen group, resolved as for
// Scintilla_StyleRegularExpression) at start or later, or -1; marks and scrolls as
// Scintilla_FindString does. A group that did not take part in a match is not found there.
int64_t Scintilla_FindRegularExpression(int64_t gadget, int regex, int64_t start, int64_t indicator,
                                        int64_t allIndicator, int64_t group);
