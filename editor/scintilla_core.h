// The editor wrapper's base: turning a placeholder gadget into a Scintilla editor, preparing a
// new editor, the one message channel every other editor procedure goes through, read-only and
// line wrapping, the per-editor change counter the heartbeat reads and the stretch of text changed
// since a holder of a copy last looked. Text, styles, indicators and markup live in the other
// editor/scintilla_*.h files; editor/scintilla_setup.h prepares the wrapper and each new editor
// across all of them.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct SCNotification;

// Notification callback of an editor: (gadget number, Scintilla's notification record).
using ScintillaCallback = int64_t (*)(int64_t gadget, SCNotification* notification);

// Sends a message through the editor's direct function. The gadget kNone (-65535) forgets the
// cached direct-call entries and sends nothing.
int64_t _ScintillaSendMessage(int64_t gadget, int64_t message, int64_t wParam = 0,
                              int64_t lParam = 0);
// The editor's direct function, for a loop that sends one message per line, run or match: every
// message through _ScintillaSendMessage records itself on the call stack, which in such a loop
// over a large document costs more than the messages themselves. Valid while the editor lives;
// a gadget that is no editor answers every message with 0.
class ScintillaDirectChannel {
  public:
    explicit ScintillaDirectChannel(int64_t gadget);
    int64_t operator()(int64_t message, int64_t wParam = 0, int64_t lParam = 0) const;

  private:
    void* function_ = nullptr;
    intptr_t pointer_ = 0;
};

// The same with a zero-terminated UTF-8 text as lParam.
int64_t ScintillaSendText(int64_t gadget, int64_t message, int64_t wParam, const std::string& text);

// Replaces the placeholder gadget by an editor of the same number, place and size. The
// callback (nullptr for none) receives every notification of the editor.
int64_t Scintilla_Convert2Scintilla(int64_t gadget, ScintillaCallback callback);
// Read-only editors also stop collecting undo history (an editor once read-only keeps none).
int64_t Scintilla_SetReadonly(int64_t gadget, int64_t state);
int64_t Scintilla_EnableLineWrapping(int64_t gadget, int64_t mode, int64_t showMarker);
int64_t Scintilla_DisableLineWrapping(int64_t gadget);

// Counts the insertions and deletions the editor reported; a caller that remembers the value
// knows without reading the text whether it may have changed. 0 for a gadget that is no editor.
uint64_t Scintilla_GetChangeCounter(int64_t gadget);
// Whether the editor's document is valid UTF-8 without a zero byte, so that its bytes are its
// text as Scintilla_GetText gives it; known from the changes alone, without reading the text.
bool Scintilla_IsPlainText(int64_t gadget);

// The stretch of an editor's text that changed since the previous call (or since the editor was
// made), from its insertions and deletions: the bytes [start, end) of the text now took the place
// of the bytes [start, end - grown) of the text then, and the rest is as it was. since is the
// change counter at the previous call, which tells a holder of a copy whether its copy is of the
// text then. A copy of many megabytes thus follows an edit by setting only what changed.
struct ScintillaChangedStretch {
    uint64_t since = 0;
    int64_t start = 0;
    int64_t end = 0;
    int64_t grown = 0;
};
ScintillaChangedStretch Scintilla_TakeChangedStretch(int64_t gadget);

// Per-editor bookkeeping shared by the wrapper's files.
struct ScintillaHyperlink;
namespace scintilla_internal {
// How an editor's styles changed since the previous TakeRestyling, from its modification
// notifications, for a reader that keeps what it read and rereads only what changed.
struct Restyling {
    // Too much changed to follow: read them all again.
    bool unknown = true;
    // The whole text was set anew, which leaves every style 0 (before the edits below).
    bool blank = false;
    // Text inserted (length above 0) or deleted (below 0) at a byte position since, in order:
    // the styles around it moved along with the text.
    struct Edit {
        int64_t position = 0;
        int64_t length = 0;
        // No line end was inserted, deleted, made or parted: the lines behind it only moved.
        bool movesLinesOnly = false;
    };
    std::vector<Edit> edits;
    // Byte ranges [start, end) to read again after the edits, in positions of the text as it is
    // now: those restyled since and the text inserted since.
    std::vector<std::pair<int64_t, int64_t>> ranges;
};
// Hands out the changes since the previous call and starts collecting anew. A gadget that is no
// editor gives unknown.
Restyling TakeRestyling(int64_t gadget);
// Differs for any two editors the process made, also for two made under the same number.
uint64_t EditorIdentity(int64_t gadget);
// The clicked hyperlink of the editor, or nullptr (also for a gadget that is no editor).
ScintillaHyperlink* ClickedHyperlink(int64_t gadget);
void SetClickedHyperlink(int64_t gadget, ScintillaHyperlink* link);
}  // namespace scintilla_internal

namespace scintilla_testing {
// How often the direct-call entries were fetched from an editor widget.
uint64_t DirectEntryQueries();
}  // namespace scintilla_testing
