// Editor creation, the direct-call message channel, read-only and wrapping switches, and the
// per-editor record (callback, change counter, clicked hyperlink) kept in the gadget registry.
#include "editor/scintilla_core.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <string_view>

#include "Scintilla.h"
#include "ScintillaWidget.h"
#include "foundation/callstack.h"
#include "platform/unicode.h"
#include "toolkit/gadgets.h"

namespace {

struct EditorRecord {
    GtkWidget* widget = nullptr;
    ScintillaCallback callback = nullptr;
    uint64_t changes = 0;
    // The document is valid UTF-8 without a zero byte: an empty one is, and each change is
    // checked where it happened, so that knowing it never needs a look at the whole text.
    bool plainText = true;
    // Whether the deletion under way starts at a character, seen before its bytes went.
    bool deletionStartsCharacter = false;
    uint64_t identity = 0;
    scintilla_internal::Restyling restyling;
    ScintillaChangedStretch stretch;
    ScintillaHyperlink* clickedHyperlink = nullptr;
};

uint64_t g_editorsMade = 0;
// More restyled ranges than this between two reads: rereading everything is as cheap.
constexpr size_t kRestyledRangesKept = 65536;
// More edits than this between two reads: each moves every kept style run, so reading everything
// is cheaper.
constexpr size_t kEditsKept = 1024;

// The message channel's cache follows the last editor that received a message.
int64_t g_sendGadget = -1;
SciFnDirect g_directFunction = nullptr;
sptr_t g_directPointer = 0;
uint64_t g_directQueries = 0;

EditorRecord* FindRecord(int64_t gadget) {
    tk::GadgetData* g = tk::FindGadget(static_cast<int>(gadget));
    if (!g || g->kind != tk::GadgetEditor) return nullptr;
    return static_cast<EditorRecord*>(g->userData);
}

void FreeRecord(void* record) { delete static_cast<EditorRecord*>(record); }

// The widget signals carry the gadget number; a widget being torn down is no longer registered
// (or another widget holds its number), so nothing reaches a freed record.
EditorRecord* RecordOfWidget(GtkWidget* widget, gpointer data) {
    EditorRecord* record = FindRecord(GPOINTER_TO_INT(data));
    return record && record->widget == widget ? record : nullptr;
}

bool IsContinuationByte(GtkWidget* widget, Sci_Position position) {
    ScintillaObject* sci = SCINTILLA(widget);
    if (position >= scintilla_send_message(sci, SCI_GETLENGTH, 0, 0)) return false;
    const auto byte = static_cast<uint8_t>(scintilla_send_message(sci, SCI_GETCHARAT, position, 0));
    return (byte & 0xC0) == 0x80;
}

// Whether a document that was plain text stays so after this change: an inserted text must be
// plain itself and go in between two characters; a deletion must take whole characters. An
// editor without undo history reports no deleted text, so whether a deletion starts at a
// character is seen before its bytes go (deletionStartsCharacter).
bool KeepsPlainText(GtkWidget* widget, const SCNotification& n, bool deletionStartsCharacter) {
    const std::string_view text(n.text ? n.text : "", static_cast<size_t>(n.length));
    if (n.modificationType & SC_MOD_INSERTTEXT) {
        return (n.text || n.length == 0) && text.find('\0') == std::string_view::npos &&
               utf::IsValid(text) && !IsContinuationByte(widget, n.position + n.length);
    }
    const bool startsCharacter =
        n.text ? text.empty() || (static_cast<uint8_t>(text[0]) & 0xC0) != 0x80
               : deletionStartsCharacter;
    return startsCharacter && !IsContinuationByte(widget, n.position);
}

// A range to read again; too many of them and everything is read again, which is as cheap.
void NoteRestyled(scintilla_internal::Restyling& r, int64_t start, int64_t end) {
    if (r.ranges.size() < kRestyledRangesKept) {
        r.ranges.emplace_back(start, end);
    } else {
        r = scintilla_internal::Restyling{};
    }
}

// An insertion or deletion: the ranges noted so far move with the text, an inserted text is read
// again, and the edit is kept for the reader's styles to follow. A typed key in a sample of many
// megabytes thus costs the reader no reading of every byte's style.
void NoteEdit(scintilla_internal::Restyling& r, int64_t position, int64_t length,
              bool movesLinesOnly) {
    if (r.edits.size() >= kEditsKept) {
        r = scintilla_internal::Restyling{};
        return;
    }
    // Where a byte position goes; a range holding the insertion point grows over the inserted
    // text, one ending there stays, one starting there moves on.
    const int64_t deletedEnd = position - std::min<int64_t>(length, 0);
    auto moved = [&](int64_t at, bool isStart) {
        if (length > 0) return at > position || (isStart && at == position) ? at + length : at;
        return at <= position ? at : (at < deletedEnd ? position : at + length);
    };
    for (auto& [start, end] : r.ranges) {
        start = moved(start, true);
        end = moved(end, false);
    }
    r.edits.push_back({position, length, movesLinesOnly});
    if (length > 0) NoteRestyled(r, position, position + length);
}

// An insertion (length above 0) or deletion (below 0) at a byte position, joined into the one
// stretch that covers every change since the stretch was last taken: the bytes between two
// changes are taken in, an end at or inside deleted bytes goes to where they were.
void WidenStretch(ScintillaChangedStretch& s, int64_t position, int64_t length) {
    if (s.start == s.end && s.grown == 0) s.start = s.end = position;
    if (length > 0) {
        s.end = position <= s.end ? s.end + length : position + length;
    } else {
        s.end = s.end <= position - length ? position : s.end + length;
    }
    s.start = std::min(s.start, position);
    s.grown += length;
}

void OnNotify(GtkWidget* widget, gint, SCNotification* notification, gpointer data) {
    EditorRecord* record = RecordOfWidget(widget, data);
    if (!record || !notification) return;
    if (notification->nmhdr.code == SCN_MODIFIED) {
        const int type = notification->modificationType;
        scintilla_internal::Restyling& r = record->restyling;
        if (type & SC_MOD_BEFOREDELETE) {
            record->deletionStartsCharacter = !IsContinuationByte(widget, notification->position);
        }
        if (type & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT)) {
            ++record->changes;
            WidenStretch(record->stretch, notification->position,
                         type & SC_MOD_INSERTTEXT ? notification->length : -notification->length);
            record->plainText =
                (record->plainText &&
                 KeepsPlainText(widget, *notification, record->deletionStartsCharacter)) ||
                scintilla_send_message(SCINTILLA(widget), SCI_GETLENGTH, 0, 0) == 0;
            const bool inserted = type & SC_MOD_INSERTTEXT;
            // Text inserted into an empty document is unstyled: the document is all style 0.
            if (inserted && notification->position == 0 &&
                notification->length ==
                    scintilla_send_message(SCINTILLA(widget), SCI_GETLENGTH, 0, 0)) {
                r = scintilla_internal::Restyling{};
                r.unknown = false;
                r.blank = true;
            } else if (!r.unknown) {
                // A CR or LF inside the text, or one parted from or joined to its neighbour
                // (which changes the count of lines), changes lines; anything else moves them.
                const std::string_view text(notification->text ? notification->text : "",
                                            static_cast<size_t>(notification->length));
                const bool movesLinesOnly = notification->text && notification->linesAdded == 0 &&
                                            text.find_first_of("\r\n") == std::string_view::npos;
                NoteEdit(r, notification->position,
                         inserted ? notification->length : -notification->length, movesLinesOnly);
            }
        } else if ((type & SC_MOD_CHANGESTYLE) && !r.unknown) {
            NoteRestyled(r, notification->position, notification->position + notification->length);
        }
    }
    if (record->callback) record->callback(GPOINTER_TO_INT(data), notification);
}

// A right click is reported when the button comes up, so that the popup menu it opens meets no
// button still held (whose release would close it again).
gboolean OnButtonRelease(GtkWidget* widget, GdkEventButton* event, gpointer data) {
    if (event->type == GDK_BUTTON_RELEASE && event->button == 3 && RecordOfWidget(widget, data)) {
        int gadget = GPOINTER_TO_INT(data);
        tk::PostEvent(tk::EventGadget, tk::FindGadget(gadget)->window, gadget,
                      tk::EventTypeRightClick);
    }
    return FALSE;  // the editor still sees the release
}

// A destroyed editor must not stay behind in the channel's cache.
void OnDestroy(GtkWidget*, gpointer data) {
    if (g_sendGadget == GPOINTER_TO_INT(data)) _ScintillaSendMessage(tk::kNone, 0);
}

}  // namespace

int64_t _ScintillaSendMessage(int64_t gadget, int64_t message, int64_t wParam, int64_t lParam) {
    CallstackScope s("_ScintillaSendMessage");
    if (gadget == tk::kNone) {
        g_sendGadget = -1;
        return 0;
    }
    if (gadget != g_sendGadget) {
        GtkWidget* widget = tk::GadgetWidget(static_cast<int>(gadget));
        if (!widget || !IS_SCINTILLA(widget)) return 0;
        ScintillaObject* sci = SCINTILLA(widget);
        g_directFunction =
            reinterpret_cast<SciFnDirect>(scintilla_send_message(sci, SCI_GETDIRECTFUNCTION, 0, 0));
        g_directPointer = scintilla_send_message(sci, SCI_GETDIRECTPOINTER, 0, 0);
        g_sendGadget = gadget;
        ++g_directQueries;
    }
    return g_directFunction(g_directPointer, static_cast<unsigned int>(message),
                            static_cast<uptr_t>(wParam), static_cast<sptr_t>(lParam));
}

ScintillaDirectChannel::ScintillaDirectChannel(int64_t gadget)
    : function_(reinterpret_cast<void*>(_ScintillaSendMessage(gadget, SCI_GETDIRECTFUNCTION))),
      pointer_(static_cast<intptr_t>(_ScintillaSendMessage(gadget, SCI_GETDIRECTPOINTER))) {}

int64_t ScintillaDirectChannel::operator()(int64_t message, int64_t wParam, int64_t lParam) const {
    if (!function_) return 0;
    return reinterpret_cast<SciFnDirect>(function_)(
        static_cast<sptr_t>(pointer_), static_cast<unsigned int>(message),
        static_cast<uptr_t>(wParam), static_cast<sptr_t>(lParam));
}

int64_t ScintillaSendText(int64_t gadget, int64_t message, int64_t wParam,
                          const std::string& text) {
    return _ScintillaSendMessage(gadget, message, wParam, reinterpret_cast<int64_t>(text.c_str()));
}

int64_t Scintilla_Convert2Scintilla(int64_t gadget, ScintillaCallback callback) {
    CallstackScope s("Scintilla_Convert2Scintilla");
    int number = static_cast<int>(gadget);
    tk::GadgetData* placeholder = tk::FindGadget(number);
    if (!placeholder) return 0;
    int window = placeholder->window;
    int x = tk::GadgetX(number), y = tk::GadgetY(number);
    int width = tk::GadgetWidth(number), height = tk::GadgetHeight(number);
    tk::FreeGadget(number);

    GtkWidget* widget = scintilla_new();
    tk::GadgetData* g =
        tk::AddGadget(window, number, tk::GadgetEditor, widget, widget, x, y, width, height);
    if (!g) {
        gtk_widget_destroy(widget);
        return 0;
    }
    auto* record = new EditorRecord;
    record->identity = ++g_editorsMade;
    record->widget = widget;
    record->callback = callback;
    g->userData = record;
    g->freeUserData = FreeRecord;
    scintilla_set_id(SCINTILLA(widget), static_cast<uptr_t>(gadget));
    // The main window opens its own popup menus on the right-click event instead.
    scintilla_send_message(SCINTILLA(widget), SCI_USEPOPUP, SC_POPUP_NEVER, 0);
    g_signal_connect(widget, SCINTILLA_NOTIFY, G_CALLBACK(OnNotify), GINT_TO_POINTER(number));
    g_signal_connect(widget, "button-release-event", G_CALLBACK(OnButtonRelease),
                     GINT_TO_POINTER(number));
    g_signal_connect(widget, "destroy", G_CALLBACK(OnDestroy), GINT_TO_POINTER(number));
    return 0;
}

int64_t Scintilla_SetReadonly(int64_t gadget, int64_t state) {
    CallstackScope s("Scintilla_SetReadonly");
    _ScintillaSendMessage(gadget, SCI_SETREADONLY, state);
    if (state) {
        // The program replaces a read-only editor's text (or stretches of it) at every refresh:
        // keeping undo history would hold each old text.
        _ScintillaSendMessage(gadget, SCI_SETUNDOCOLLECTION, 0);
        _ScintillaSendMessage(gadget, SCI_EMPTYUNDOBUFFER);
    }
    return 0;
}

int64_t Scintilla_EnableLineWrapping(int64_t gadget, int64_t mode, int64_t showMarker) {
    CallstackScope s("Scintilla_EnableLineWrapping");
    if (static_cast<uint8_t>(showMarker) != 0) {
        _ScintillaSendMessage(gadget, SCI_SETWRAPVISUALFLAGS, SC_WRAPVISUALFLAG_END);
    }
    _ScintillaSendMessage(gadget, SCI_SETWRAPMODE, mode);
    return 0;
}

int64_t Scintilla_DisableLineWrapping(int64_t gadget) {
    CallstackScope s("Scintilla_DisableLineWrapping");
    _ScintillaSendMessage(gadget, SCI_SETWRAPMODE, 0);
    _ScintillaSendMessage(gadget, SCI_SETWRAPVISUALFLAGS, 0);
    return 0;
}

uint64_t Scintilla_GetChangeCounter(int64_t gadget) {
    CallstackScope s("Scintilla_GetChangeCounter");
    EditorRecord* record = FindRecord(gadget);
    return record ? record->changes : 0;
}

bool Scintilla_IsPlainText(int64_t gadget) {
    EditorRecord* record = FindRecord(gadget);
    return record && record->plainText;
}

ScintillaChangedStretch Scintilla_TakeChangedStretch(int64_t gadget) {
    EditorRecord* record = FindRecord(gadget);
    if (!record) return ScintillaChangedStretch{};
    const ScintillaChangedStretch taken = record->stretch;
    record->stretch = ScintillaChangedStretch{record->changes};
    return taken;
}

namespace scintilla_internal {

Restyling TakeRestyling(int64_t gadget) {
    EditorRecord* record = FindRecord(gadget);
    if (!record) return Restyling{};
    Restyling taken = std::move(record->restyling);
    record->restyling = Restyling{};
    record->restyling.unknown = false;
    return taken;
}

uint64_t EditorIdentity(int64_t gadget) {
    EditorRecord* record = FindRecord(gadget);
    return record ? record->identity : 0;
}

ScintillaHyperlink* ClickedHyperlink(int64_t gadget) {
    EditorRecord* record = FindRecord(gadget);
    return record ? record->clickedHyperlink : nullptr;
}

void SetClickedHyperlink(int64_t gadget, ScintillaHyperlink* link) {
    if (EditorRecord* record = FindRecord(gadget)) record->clickedHyperlink = link;
}

}  // namespace scintilla_internal

namespace scintilla_testing {
uint64_t DirectEntryQueries() { return g_directQueries; }
}  // namespace scintilla_testing
