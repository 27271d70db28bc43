// Styles of the editors: per-editor numbering in creation order, creating a style, styling a
// character range or the whole text, and styling every match of a regular expression with two
// alternating styles up to a process-wide limit.
#pragma once
#include <cstdint>
#include <string>

// Flags of a new style.
enum ScintillaStyleFlags : int64_t {
    ScintillaStyleBold = 1,
    ScintillaStyleItalic = 4,
    ScintillaStyleUnderline = 8,
};

// The largest number of matches one regex styling pass styles; kNone means no limit.
extern int64_t StyleRegExLimit;

// Colours are 0x00BBGGRR; back kNone keeps the editor's default back colour.
int64_t Scintilla_CreateStyle(int64_t gadget, const std::string& font, int64_t size, int64_t fore,
                              int64_t flags, int64_t back);
// Number of styles created for the editor since its last initialisation.
int64_t Scintilla_CountStyles(int64_t gadget);
// start and length in characters; negative values style nothing, and the range is clamped to
// the document.
int64_t Scintilla_StyleChars(int64_t gadget, int64_t start, int64_t length, int64_t style);
int64_t Scintilla_StyleAll(int64_t gadget, int64_t style);
int64_t Scintilla_UnstyleAll(int64_t gadget);
// regex is a compiled expression of the toolkit (its number). group -1: the only group of a
// one-group regex, else the whole match; altStyle kNone: none.
int64_t Scintilla_StyleRegularExpression(int64_t gadget, int regex, int64_t style, int64_t altStyle,
                                         int64_t group);
int64_t Scintilla_StyleRegularExpressionLimit(int64_t limit);

namespace scintilla_internal {
// Drops the editor's elements of this list (a new or closing editor starts afresh).
void ForgetStyles(int64_t gadget);
}  // namespace scintilla_internal
