// Per-editor style numbering and the styling of character ranges and regex matches.
#include "editor/scintilla_styles.h"

#include <algorithm>
#include <vector>

#include "Scintilla.h"
#include "editor/scintilla_core.h"
#include "editor/scintilla_regex.h"
#include "editor/scintilla_text.h"
#include "foundation/callstack.h"
#include "toolkit/toolkit.h"

// Sets the largest number of matches one styling pass styles; kNone means no limit.
int64_t StyleRegExLimit = tk::kNone;

namespace {

// One element per created style: the editor it belongs to.
std::vector<int64_t> g_styleList;

// Each character up to U+00FF becomes its byte; characters above it are left out.
std::string EightBit(const std::string& text) {
    // Only two-byte sequences are decoded, from the lead byte's low five bits and the next byte's
    // low six bits. For example, "é" (C3 A9) gives (0x03<<6)|0x29 = 0xE9, which is kept as one
    // byte. A two-byte U+0100 (C4 80) gives 0x100, which is dropped.
    std::string out;
    for (size_t i = 0; i < text.size();) {
        auto c = static_cast<uint8_t>(text[i]);
        int64_t l = GetUtf8CharacterLength(c);
        uint32_t cp = c;
        if (l == 2 && i + 1 < text.size()) cp = ((c & 0x1Fu) << 6) | (text[i + 1] & 0x3Fu);
        if (l == 1 || cp <= 0xFF) out += static_cast<char>(cp);
        i += static_cast<size_t>(l);
    }
    return out;
}

}  // namespace

int64_t Scintilla_CreateStyle(int64_t gadget, const std::string& font, int64_t size, int64_t fore,
                              int64_t flags, int64_t back) {
    CallstackScope s("Scintilla_CreateStyle");
    // The new style's number is the count of styles this editor already has, taken before the
    // push. For example, two earlier styles give number 2, so numbers run 0, 1, 2 for each editor.
    int64_t n = Scintilla_CountStyles(gadget);
    g_styleList.push_back(gadget);
    ScintillaSendText(gadget, SCI_STYLESETFONT, n, EightBit(font));
    _ScintillaSendMessage(gadget, SCI_STYLESETSIZE, n, size);
    _ScintillaSendMessage(gadget, SCI_STYLESETFORE, n, fore);
    // A kNone background leaves the style's background as it was.
    if (back != tk::kNone) _ScintillaSendMessage(gadget, SCI_STYLESETBACK, n, back);
    if (flags & ScintillaStyleBold) _ScintillaSendMessage(gadget, SCI_STYLESETBOLD, n, 1);
    if (flags & ScintillaStyleItalic) _ScintillaSendMessage(gadget, SCI_STYLESETITALIC, n, 1);
    if (flags & ScintillaStyleUnderline) {
        _ScintillaSendMessage(gadget, SCI_STYLESETUNDERLINE, n, 1);
    }
    return n;
}

int64_t Scintilla_CountStyles(int64_t gadget) {
    CallstackScope s("Scintilla_CountStyles");
    // The count scans the entries of every editor.
    return std::count(g_styleList.begin(), g_styleList.end(), gadget);
}

int64_t Scintilla_StyleChars(int64_t gadget, int64_t start, int64_t length, int64_t style) {
    CallstackScope s("Scintilla_StyleChars");
    // A negative start or length styles nothing. The character range is converted to bytes because
    // Scintilla styles bytes.
    if (start < 0 || length < 0) return 0;
    ScintillaByteRange range = Scintilla_ConvertCharacterRange(gadget, start, length);
    // The mask argument is ignored by this Scintilla; 0xFF keeps older versions happy.
    _ScintillaSendMessage(gadget, SCI_STARTSTYLING, range.start, 0xFF);
    _ScintillaSendMessage(gadget, SCI_SETSTYLING, range.length, style);
    return 0;
}

int64_t Scintilla_StyleAll(int64_t gadget, int64_t style) {
    CallstackScope s("Scintilla_StyleAll");
    // The whole text is counted in characters, so the range covers the full document.
    return Scintilla_StyleChars(gadget, 0, CountUtf8Characters(ScintillaTextRef(gadget).View()),
                                style);
}

int64_t Scintilla_UnstyleAll(int64_t gadget) {
    CallstackScope s("Scintilla_UnstyleAll");
    // Style 0 is Scintilla's default style.
    return Scintilla_StyleAll(gadget, 0);
}

namespace {
void StyleMatches(int64_t gadget, int regex, int64_t style, int64_t altStyle, int64_t group) {
    // The current StyleRegExLimit bounds each pass. The 2nd, 4th and later even-numbered matches
    // take altStyle unless it is kNone.
    ScintillaForEachMatchRange(gadget, regex, group, StyleRegExLimit, style, altStyle,
                               [&](int64_t start, int64_t length, int64_t chosen) {
                                   Scintilla_StyleChars(gadget, start, length, chosen);
                               });
}
}  // namespace

int64_t Scintilla_StyleRegularExpression(int64_t gadget, int regex, int64_t style, int64_t altStyle,
                                         int64_t group) {
    CallstackScope s("Scintilla_StyleRegularExpression");
    StyleMatches(gadget, regex, style, altStyle, group);
    return 0;
}

int64_t Scintilla_StyleRegularExpressionLimit(int64_t limit) {
    CallstackScope s("Scintilla_StyleRegularExpressionLimit");
    StyleRegExLimit = limit;
    return 0;
}

namespace scintilla_internal {
// Only this wrapper's numbering is cleared here; Scintilla's style settings are left as they are.
void ForgetStyles(int64_t gadget) { std::erase(g_styleList, gadget); }
}  // namespace scintilla_internal
