// Putting text into an editor: the plain setter for user text, the markup setter for texts the
// program writes itself (a leading "{{{...}}}" block declares styles that "<name>" tags apply,
// link styles make clickable hyperlinks), and the notification callback that turns a link click
// into a program event.
#pragma once
#include <cstdint>
#include <list>
#include <string>
#include <string_view>

struct SCNotification;

// One registered link tag of an editor.
struct ScintillaHyperlink {
    std::string text;
    int64_t gadget = 0;
    int64_t isLink = 0;  // 1 when the tag's name as written is a declared link-style name
    int64_t start = -1;  // character position of the link's text; -1 until placed
    std::string href;
};

// Event posted when a link is clicked: event kScintillaHyperlinkEvent, window kNone, the editor
// as gadget, type kScintillaHyperlinkEventType.
constexpr int kScintillaHyperlinkEvent = 0x10000;
constexpr int kScintillaHyperlinkEventType = 0x40000;

// Sets the editor's whole text; a text beginning with "{{{" is markup. A read-only editor must
// be switched editable by the caller first.
int64_t Scintilla_SetText(int64_t gadget, const std::string& text);
// Sets user text exactly as given, also when it begins with "{{{".
int64_t Scintilla_SetPlainText(int64_t gadget, const std::string& text);
// Sets only the bytes [start, end) of the editor's text to text, exactly as given; the rest of
// the text keeps its bytes, styles and marks (those behind the stretch move along). A read-only
// editor must be switched editable by the caller first.
int64_t Scintilla_ReplacePlainTextRange(int64_t gadget, int64_t start, int64_t end,
                                        std::string_view text);
// Notification callback that posts the hyperlink event for a click on a link.
int64_t Scintilla_DefaultCallBack(int64_t gadget, SCNotification* notification);
// The href of the editor's clicked hyperlink, or "".
std::string Scintilla_GetHyperlinkHref(int64_t gadget);

namespace scintilla_testing {
const std::list<ScintillaHyperlink>& Hyperlinks();
}  // namespace scintilla_testing

namespace scintilla_internal {
// Drops the editor's elements of this list (a new or closing editor starts afresh).
void ForgetHyperlinks(int64_t gadget);
}  // namespace scintilla_internal
