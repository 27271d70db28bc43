// Core of the toolkit layer: GTK start, the program event queue, numbered windows, timers,
// status bars and message requesters.
#include "toolkit/toolkit.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "toolkit/desktop.h"
#include "toolkit/fixed_area.h"
#include "toolkit/toolkit_internal.h"

namespace tk {
namespace {

// Set by the first successful Init. QueueEvent and FlushPendingDrawing check it before they call
// into GTK.
bool g_initialised = false;
// Events wait here in FIFO order until a fetch pops them. QueueEvent collapses a record equal to
// the last one queued.
std::deque<EventRecord> g_queue;
// The event the last fetch returned; every Event* accessor reads it. A fetch that finds nothing
// resets it to a default record.
EventRecord g_current;
// Keyed by window number. FindWindow returns pointers into this map; std::map keeps them valid
// until that window's own entry is erased.
std::map<int, WindowData> g_windows;
struct TimerEntry {
    guint source = 0;
    // The interval as the caller asked for it, kept for WindowTimerInterval even when the source
    // runs at a different period (1 ms for a value of 0 or less).
    int interval = 0;
};
std::map<std::pair<int, int>, TimerEntry> g_timers;
// Answers queued by tests. A requester that finds one returns it and shows no dialog.
std::deque<std::string> g_answers;
std::vector<testing::ShownRequester> g_shown;
// While this count is above zero, RecordShownRequester appends to g_shown.
int g_shownRecordings = 0;  // live ShownRequesterRecording objects
int g_activeWindow = -1;
void (*g_dialogHook)(GtkWidget*) = nullptr;

struct TimerKey {
    int window, timer;
};

// The source stays installed. Its TimerKey is freed by the destroy notify when g_source_remove
// takes the source away.
gboolean OnTimer(gpointer data) {
    auto* key = static_cast<TimerKey*>(data);
    PostEvent(EventTimer, key->window, key->timer);
    return G_SOURCE_CONTINUE;
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
    PostEvent(EventCloseWindow, GPOINTER_TO_INT(data), -1);
    return TRUE;  // the program decides whether the window goes
}

// Only a change of position posts EventMoveWindow. Size changes are followed through the gadget
// area's allocation in OnContentAllocate.
gboolean OnConfigure(GtkWidget* widget, GdkEventConfigure*, gpointer data) {
    int window = GPOINTER_TO_INT(data);
    auto it = g_windows.find(window);
    if (it == g_windows.end()) return FALSE;
    int x, y;
    gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
    WindowData& w = it->second;
    if (x != w.x || y != w.y) {
        w.x = x;
        w.y = y;
        NoteWindowGeometryChange(window);
        PostEvent(EventMoveWindow, window, -1);
    }
    return FALSE;
}

// The size on record is the gadget area's, without the menu bar, toolbar and status bar. Equal
// allocations post nothing.
void OnContentAllocate(GtkWidget*, GdkRectangle* alloc, gpointer data) {
    int window = GPOINTER_TO_INT(data);
    auto it = g_windows.find(window);
    if (it == g_windows.end()) return;
    WindowData& w = it->second;
    if (alloc->width != w.width || alloc->height != w.height) {
        w.width = alloc->width;
        w.height = alloc->height;
        NoteWindowGeometryChange(window);
        PostEvent(EventSizeWindow, window, -1);
    }
}

gboolean OnWindowState(GtkWidget*, GdkEventWindowState* ev, gpointer data) {
    int window = GPOINTER_TO_INT(data);
    auto it = g_windows.find(window);
    if (it == g_windows.end()) return FALSE;
    WindowData& w = it->second;
    WindowState state = WindowNormal;
    // Minimized is checked first: a window both iconified and maximized counts as WindowMinimized.
    if (ev->new_window_state & GDK_WINDOW_STATE_ICONIFIED)
        state = WindowMinimized;
    else if (ev->new_window_state & GDK_WINDOW_STATE_MAXIMIZED)
        state = WindowMaximized;
    if (state != w.state) {
        w.state = state;
        NoteWindowGeometryChange(window);
        PostEvent(state == WindowMinimized   ? EventMinimizeWindow
                  : state == WindowMaximized ? EventMaximizeWindow
                                             : EventRestoreWindow,
                  window, -1);
    }
    return FALSE;
}

gboolean OnFocusIn(GtkWidget*, GdkEvent*, gpointer data) {
    g_activeWindow = GPOINTER_TO_INT(data);
    PostEvent(EventActivateWindow, GPOINTER_TO_INT(data), -1);
    return FALSE;
}

gboolean OnFocusOut(GtkWidget*, GdkEvent*, gpointer data) {
    // Focus moving straight from one window to another may bring the other's focus-in first; the
    // check keeps that newer value.
    if (g_activeWindow == GPOINTER_TO_INT(data)) g_activeWindow = -1;
    PostEvent(EventDeactivateWindow, GPOINTER_TO_INT(data), -1);
    return FALSE;
}

// Height taken by everything in the window that is not the gadget area.
int ChromeHeight(const WindowData& w) {
    int extra = 0;
    // Hidden or absent parts add nothing; each visible one adds its natural height.
    for (GtkWidget* part : {w.menuBar, w.toolBar, w.statusBar}) {
        if (part && gtk_widget_get_visible(part)) {
            int min = 0, nat = 0;
            gtk_widget_get_preferred_height(part, &min, &nat);
            extra += nat;
        }
    }
    return extra;
}

// Precondition: the queue is not empty. Both fetches check this before calling.
int PopEvent() {
    g_current = g_queue.front();
    g_queue.pop_front();
    return g_current.event;
}

}  // namespace

WindowData* FindWindow(int window) {
    auto it = g_windows.find(window);
    return it == g_windows.end() ? nullptr : &it->second;
}

// Example: a 400x300 gadget area with a 30-pixel menu bar and a 25-pixel toolbar resizes the
// window to 400x355.
void KeepInnerSize(WindowData& w) {
    gtk_window_resize(GTK_WINDOW(w.widget), w.width, w.height + ChromeHeight(w));
}

bool Init() {
    if (g_initialised) return true;
    // A failed start leaves g_initialised false, so a later call tries again.
    if (!gtk_init_check(nullptr, nullptr)) return false;
    g_initialised = true;
    return true;
}

bool IsInitialised() { return g_initialised; }

int WaitWindowEvent() {
    // Blocks for one main loop pass only when nothing is queued. That pass may post nothing, and
    // then EventNone is returned, so callers fetch again.
    if (g_queue.empty()) g_main_context_iteration(nullptr, TRUE);
    if (g_queue.empty()) {
        g_current = EventRecord{};
        return EventNone;
    }
    return PopEvent();
}

int WindowEvent() {
    // Same as WaitWindowEvent, but the loop pass does not block.
    if (g_queue.empty()) g_main_context_iteration(nullptr, FALSE);
    if (g_queue.empty()) {
        g_current = EventRecord{};
        return EventNone;
    }
    return PopEvent();
}

void PostEvent(int event, int window, int64_t object, int type, int64_t data) {
    QueueEvent(EventRecord{event, window, object, type, data});
}

void QueueEvent(const EventRecord& record) {
    // Only the last queued record is compared. Two equal size events in a row become one, but A,
    // B, A stays three events.
    if (!g_queue.empty() && g_queue.back() == record) return;
    g_queue.push_back(record);
    // Wake a waiting fetch that sleeps inside the GTK loop. An event queued from inside a
    // dispatch of that loop is seen as soon as the dispatch returns: waking the loop there only
    // costs a second, empty pass.
    if (g_initialised && g_main_depth() == 0) g_main_context_wakeup(nullptr);
}

const EventRecord& CurrentEvent() { return g_current; }
void SetCurrentEvent(const EventRecord& record) { g_current = record; }
int EventWindow() { return g_current.window; }
// EventGadgetNumber, EventMenuNumber and EventTimerNumber all read the same object field; the
// event kind tells which meaning applies.
int64_t EventGadgetNumber() { return g_current.object; }
int64_t EventMenuNumber() { return g_current.object; }
int64_t EventTimerNumber() { return g_current.object; }
int EventKind() { return g_current.type; }
int64_t EventData() { return g_current.data; }
// Drops queued events but leaves the current one readable.
void FlushEvents() { g_queue.clear(); }
size_t QueuedEventCount() { return g_queue.size(); }

namespace {
bool g_endSignal = false;
bool g_watchingEndSignals = false;
// The dialogs whose modal loops run now, the innermost last.
std::vector<GtkWidget*> g_runningDialogs;

// Answers every running dialog as closed, and the modal dialogs GTK opened over them itself (a
// file chooser's question before it overwrites), the innermost first: each modal loop returns
// as cancelled.
void CancelRunningDialogs() {
    std::vector<GtkWidget*> dialogs;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* l = toplevels; l; l = l->next) {
        GtkWindow* window = GTK_WINDOW(l->data);
        GtkWindow* parent = gtk_window_get_transient_for(window);
        // Picks modal dialogs transient for a running dialog that are not running through
        // RunDialog themselves, which are the ones GTK opened on its own.
        if (GTK_IS_DIALOG(window) && gtk_window_get_modal(window) && parent &&
            std::find(g_runningDialogs.begin(), g_runningDialogs.end(), GTK_WIDGET(parent)) !=
                g_runningDialogs.end() &&
            std::find(g_runningDialogs.begin(), g_runningDialogs.end(), GTK_WIDGET(window)) ==
                g_runningDialogs.end()) {
            dialogs.push_back(GTK_WIDGET(window));
        }
    }
    g_list_free(toplevels);
    // The running dialogs follow in reverse push order, so the innermost one is answered first.
    dialogs.insert(dialogs.end(), g_runningDialogs.rbegin(), g_runningDialogs.rend());
    for (GtkWidget* dialog : dialogs) {
        // Each response ends that dialog's gtk_dialog_run with GTK_RESPONSE_DELETE_EVENT.
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_DELETE_EVENT);
    }
}

gboolean OnEndSignal(gpointer) {
    // A waiting fetch returns after this dispatch, without an event; a dialog that waits for an
    // answer would hold the end until somebody answered it.
    g_endSignal = true;
    CancelRunningDialogs();
    // The source stays installed, so a later signal sets the flag and cancels dialogs again.
    return G_SOURCE_CONTINUE;
}
}  // namespace

void WatchEndSignals() {
    // A start begins without a request to end (a program that starts again in the same
    // process, as the tests do, does not inherit one).
    g_endSignal = false;
    if (g_watchingEndSignals) return;
    g_watchingEndSignals = true;
    // g_unix_signal_add dispatches from the main loop, not inside the signal handler, so
    // OnEndSignal may call GTK.
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal, OnEndSignal, nullptr);
}

bool EndSignalReceived() { return g_endSignal; }

bool OpenWindow(int window, int x, int y, int width, int height, const std::string& title,
                unsigned flags, int parent) {
    // Fails before Init or when the number is already open.
    if (!g_initialised || g_windows.count(window)) return false;
    GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(win), title.c_str());
    gtk_window_set_resizable(GTK_WINDOW(win), (flags & WindowSizeGadget) != 0);
    if (flags & WindowBorderless) gtk_window_set_decorated(GTK_WINDOW(win), FALSE);
    if (flags & WindowTool) {
        gtk_window_set_type_hint(GTK_WINDOW(win), GDK_WINDOW_TYPE_HINT_UTILITY);
    } else if (!(flags & (WindowMinimizeGadget | WindowBorderless))) {
        // Window managers give a dialog no minimize button.
        gtk_window_set_type_hint(GTK_WINDOW(win), GDK_WINDOW_TYPE_HINT_DIALOG);
    }
    // An unknown parent number is ignored, and the window opens with no parent.
    if (parent >= 0) {
        if (WindowData* p = FindWindow(parent)) {
            gtk_window_set_transient_for(GTK_WINDOW(win), GTK_WINDOW(p->widget));
        }
    }
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    GtkWidget* content = NewFixedArea();
    // A 1x1 request lets the window shrink freely; only WindowBounds sets a larger minimum.
    gtk_widget_set_size_request(content, 1, 1);
    // The gadget area expands; bars packed later take only their natural height.
    gtk_box_pack_start(GTK_BOX(box), content, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(win), box);

    WindowData& w = g_windows[window];
    w.number = window;
    w.widget = win;
    w.box = box;
    w.content = content;
    w.title = title;
    w.x = w.normalX = x;
    w.y = w.normalY = y;
    w.width = w.normalWidth = width;
    w.height = w.normalHeight = height;
    w.flags = flags;

    // The default size is the gadget area's alone. Adding a bar later grows the window through
    // KeepInnerSize.
    gtk_window_set_default_size(GTK_WINDOW(win), width, height);
    if (flags & WindowScreenCentered) {
        gtk_window_set_position(GTK_WINDOW(win), GTK_WIN_POS_CENTER);
    } else {
        gtk_window_move(GTK_WINDOW(win), x, y);
    }
    // The window number travels as the signal data. The configure, state and allocate handlers
    // ignore numbers no longer in g_windows.
    gpointer key = GINT_TO_POINTER(window);
    g_signal_connect(win, "delete-event", G_CALLBACK(OnDelete), key);
    g_signal_connect(win, "configure-event", G_CALLBACK(OnConfigure), key);
    g_signal_connect(win, "window-state-event", G_CALLBACK(OnWindowState), key);
    g_signal_connect(win, "focus-in-event", G_CALLBACK(OnFocusIn), key);
    g_signal_connect(win, "focus-out-event", G_CALLBACK(OnFocusOut), key);
    g_signal_connect(content, "size-allocate", G_CALLBACK(OnContentAllocate), key);
    gtk_widget_show_all(box);
    // The box is shown regardless, so showing the window later needs no show_all.
    if (!(flags & WindowInvisible)) gtk_widget_show(win);
    return true;
}

bool IsWindow(int window) { return FindWindow(window) != nullptr; }

void CloseWindow(int window) {
    WindowData* w = FindWindow(window);
    if (!w) return;
    // Timers, menus, toolbar and gadgets are released while the record still exists, since those
    // helpers look the window up.
    for (auto it = g_timers.begin(); it != g_timers.end();) {
        if (it->first.first == window) {
            g_source_remove(it->second.source);
            it = g_timers.erase(it);
        } else {
            ++it;
        }
    }
    FreeWindowMenus(window);
    FreeWindowToolBar(window);
    FreeWindowGadgets(window);
    if (g_activeWindow == window) g_activeWindow = -1;
    // The widget is copied out because w points into the entry erased next. Erasing first means
    // handlers that look the window up during destruction find nothing.
    GtkWidget* widget = w->widget;
    g_windows.erase(window);
    gtk_widget_destroy(widget);
}

void HideWindow(int window, bool hide) {
    if (WindowData* w = FindWindow(window)) {
        if (hide) {
            gtk_widget_hide(w->widget);
        } else {
            gtk_widget_show(w->widget);
            // Present raises and focuses the window as well as showing it.
            gtk_window_present(GTK_WINDOW(w->widget));
        }
    }
}

bool IsWindowHidden(int window) {
    WindowData* w = FindWindow(window);
    // An unknown window counts as hidden.
    return !w || !gtk_widget_get_visible(w->widget);
}

void SetWindowTitle(int window, const std::string& title) {
    WindowData* w = FindWindow(window);
    if (!w || w->title == title) return;
    w->title = title;
    gtk_window_set_title(GTK_WINDOW(w->widget), title.c_str());
}

std::string GetWindowTitle(int window) {
    WindowData* w = FindWindow(window);
    return w ? w->title : std::string();
}

void ResizeWindow(int window, int x, int y, int width, int height) {
    WindowData* w = FindWindow(window);
    if (!w) return;
    // A place the program gives a normal window is its normal geometry at once: a state set
    // right after it (a restored layout that was maximized) must not leave an older one on
    // record, and the window manager's answer may come only after that state.
    if (w->state == WindowNormal) NoteWindowPlacedNormal(window, x, y, width, height);
    // kNone for one coordinate keeps its current value; with both kNone the window is not moved.
    if (x != kNone || y != kNone) {
        gtk_window_move(GTK_WINDOW(w->widget), x != kNone ? x : w->x, y != kNone ? y : w->y);
    }
    if (width != kNone || height != kNone) {
        int nw = width != kNone ? width : w->width;
        int nh = height != kNone ? height : w->height;
        // GTK keeps a window of fixed size at least as large as its default size.
        if (!(w->flags & WindowSizeGadget)) {
            // Without this, a smaller size on a fixed-size window would be held at the old default
            // size.
            gtk_window_set_default_size(GTK_WINDOW(w->widget), nw, nh + ChromeHeight(*w));
        }
        gtk_window_resize(GTK_WINDOW(w->widget), nw, nh + ChromeHeight(*w));
    }
}

int WindowX(int window) {
    WindowData* w = FindWindow(window);
    return w ? w->x : 0;
}
int WindowY(int window) {
    WindowData* w = FindWindow(window);
    return w ? w->y : 0;
}
int WindowWidth(int window) {
    WindowData* w = FindWindow(window);
    return w ? w->width : 0;
}
int WindowHeight(int window) {
    WindowData* w = FindWindow(window);
    return w ? w->height : 0;
}

// A minimum needs both values, and so does a maximum. Example: a minimum of 200x100 with 30 pixels
// of chrome gives a window hint of 200x130 and a content request of 200x100.
void WindowBounds(int window, int minWidth, int minHeight, int maxWidth, int maxHeight) {
    WindowData* w = FindWindow(window);
    if (!w) return;
    GdkGeometry geometry{};
    int hints = 0;
    int chrome = ChromeHeight(*w);
    if (minWidth != kNone && minHeight != kNone) {
        geometry.min_width = minWidth;
        geometry.min_height = minHeight + chrome;
        hints |= GDK_HINT_MIN_SIZE;
        gtk_widget_set_size_request(w->content, minWidth, minHeight);
    }
    if (maxWidth != kNone && maxHeight != kNone) {
        geometry.max_width = maxWidth;
        geometry.max_height = maxHeight + chrome;
        hints |= GDK_HINT_MAX_SIZE;
    }
    gtk_window_set_geometry_hints(GTK_WINDOW(w->widget), nullptr, &geometry,
                                  static_cast<GdkWindowHints>(hints));
}

void StickyWindow(int window, bool keepAbove) {
    if (WindowData* w = FindWindow(window)) {
        w->keepAbove = keepAbove;
        gtk_window_set_keep_above(GTK_WINDOW(w->widget), keepAbove);
    }
}

bool IsWindowSticky(int window) {
    WindowData* w = FindWindow(window);
    return w && w->keepAbove;
}

void SetActiveWindow(int window) {
    if (WindowData* w = FindWindow(window)) gtk_window_present(GTK_WINDOW(w->widget));
}

int GetActiveWindow() { return g_activeWindow; }

namespace {
// The pointer in the window's inner area, or false when it is outside it.
bool MouseInWindow(int window, int& x, int& y) {
    WindowData* w = FindWindow(window);
    // Null when the gadget area has no GdkWindow yet, and then the pointer counts as outside.
    GdkWindow* gdkWindow = w ? gtk_widget_get_window(w->content) : nullptr;
    if (!gdkWindow) return false;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(gdkWindow));
    int px = 0, py = 0;
    gdk_window_get_device_position(gdkWindow, gdk_seat_get_pointer(seat), &px, &py, nullptr);
    GtkAllocation area;
    gtk_widget_get_allocation(w->content, &area);
    // Example: a content allocation at (0,30) with the pointer at (10,45) gives (10,15).
    x = px - area.x;
    y = py - area.y;
    return x >= 0 && y >= 0 && x < area.width && y < area.height;
}
}  // namespace

int WindowMouseX(int window) {
    int x = 0, y = 0;
    // -1 whenever the pointer is outside the gadget area or the window is unknown.
    return MouseInWindow(window, x, y) ? x : -1;
}

int WindowMouseY(int window) {
    int x = 0, y = 0;
    return MouseInWindow(window, x, y) ? y : -1;
}

int RunDialog(GtkWidget* dialog) {
    // The parent is the active window, or else the first visible window in window-number order.
    // Without either, the dialog is centred on the screen.
    WindowData* parent = FindWindow(g_activeWindow);
    for (auto it = g_windows.begin(); !parent && it != g_windows.end(); ++it) {
        if (gtk_widget_get_visible(it->second.widget)) parent = &it->second;
    }
    if (parent) {
        gtk_window_set_transient_for(GTK_WINDOW(dialog), GTK_WINDOW(parent->widget));
        gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);
    } else {
        gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    }
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    // A program that was asked to end asks nothing more: the dialog counts as cancelled.
    if (g_endSignal) return GTK_RESPONSE_DELETE_EVENT;
    if (g_dialogHook) {
        // Once the dialog runs, so that what the hook does reaches the dialog's own loop.
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            +[](gpointer d) -> gboolean {
                if (g_dialogHook) g_dialogHook(GTK_WIDGET(d));
                return G_SOURCE_REMOVE;
            },
            g_object_ref(dialog), g_object_unref);
    }
    // The push and pop bracket the loop, so CancelRunningDialogs sees every nested run, innermost
    // last.
    g_runningDialogs.push_back(dialog);
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    g_runningDialogs.pop_back();
    return response;
}

namespace {

// Text that sits straight on a window's fixed background (labels, check-box texts, menu titles,
// the status bar) gets a fixed colour that contrasts with it; the theme's colour (light in a dark
// theme) could be unreadable there. Widgets with a background of their own keep the theme's.
void InstallFixedBackgroundInk() {
    // One provider for the whole screen, installed the first time a window gets a colour.
    static bool installed = false;
    if (installed) return;
    installed = true;
    const char* parts[] = {"label.tk-gadget", "checkbutton.tk-gadget > label",
                           "menubar > menuitem > label", ".tk-status-bar label"};
    std::string css;
    for (const auto& [cls, ink, faint] : {std::tuple{"tk-light-background", "#000000", "#6e6e6e"},
                                          std::tuple{"tk-dark-background", "#ffffff", "#a0a0a0"}}) {
        std::string normal, disabled;
        for (const char* part : parts) {
            // Example selector: "window.tk-light-background label.tk-gadget", and the same with
            // ":disabled" for the faint colour.
            const std::string selector = std::string("window.") + cls + " " + part;
            normal += (normal.empty() ? "" : ", ") + selector;
            disabled += (disabled.empty() ? "" : ", ") + selector + ":disabled";
        }
        css += normal + " { color: " + ink + "; }\n" + disabled + " { color: " + faint + "; }\n";
    }
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(),
                                              GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The screen keeps its own reference to the provider.
    g_object_unref(provider);
}

}  // namespace

void SetWindowColor(int window, int rgb) {
    WindowData* w = FindWindow(window);
    // An equal colour does nothing. A negative rgb removes the colour and both contrast classes.
    if (!w || w->color == rgb) return;
    static GQuark key = g_quark_from_static_string("tk-window-color");
    GtkStyleContext* context = gtk_widget_get_style_context(w->widget);
    // The provider lives as qdata on the widget, so the next call can find and remove it.
    // g_object_unref, as the destroy notify, frees it when it is replaced or the widget goes.
    if (auto* old = static_cast<GtkStyleProvider*>(g_object_get_qdata(G_OBJECT(w->widget), key))) {
        gtk_style_context_remove_provider(context, old);
        g_object_set_qdata(G_OBJECT(w->widget), key, nullptr);
    }
    gtk_style_context_remove_class(context, "tk-light-background");
    gtk_style_context_remove_class(context, "tk-dark-background");
    w->color = rgb;
    if (rgb < 0) return;
    char css[96];
    // Only the low 24 bits are used.
    std::snprintf(css, sizeof css, "window { background-color: #%06x; }", rgb & 0xFFFFFF);
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css, -1, nullptr);
    gtk_style_context_add_provider(context, GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_set_qdata_full(G_OBJECT(w->widget), key, provider, g_object_unref);
    InstallFixedBackgroundInk();
    // A weighted brightness scaled by 1000. White gives 255000 and counts as light. Pure red gives
    // 76245 and counts as dark. Pure green gives 149685, at or above 128000, so it counts as
    // light.
    const int luma = (((rgb >> 16) & 0xFF) * 299 + ((rgb >> 8) & 0xFF) * 587 + (rgb & 0xFF) * 114);
    gtk_style_context_add_class(context,
                                luma >= 128 * 1000 ? "tk-light-background" : "tk-dark-background");
}

int GetWindowColor(int window) {
    WindowData* w = FindWindow(window);
    return w ? w->color : -1;
}

void SetWindowState(int window, WindowState state) {
    WindowData* w = FindWindow(window);
    if (!w) return;
    // A size asked for just before goes out first: GTK sends a new size only at its next layout
    // but a new state at once, and a window manager keeps, as the size to restore, the size the
    // window has when the state arrives.
    if (gtk_widget_get_mapped(w->widget)) gtk_container_check_resize(GTK_CONTAINER(w->widget));
    switch (state) {
        case WindowMinimized:
            gtk_window_iconify(GTK_WINDOW(w->widget));
            break;
        case WindowMaximized:
            gtk_window_maximize(GTK_WINDOW(w->widget));
            break;
        // Both calls are made, so a window that is minimized or maximized returns to normal either
        // way.
        case WindowNormal:
            gtk_window_deiconify(GTK_WINDOW(w->widget));
            gtk_window_unmaximize(GTK_WINDOW(w->widget));
            break;
    }
}

WindowState GetWindowState(int window) {
    WindowData* w = FindWindow(window);
    return w ? w->state : WindowNormal;
}

GtkWidget* WindowWidget(int window) {
    WindowData* w = FindWindow(window);
    return w ? w->widget : nullptr;
}
GtkWidget* WindowContent(int window) {
    WindowData* w = FindWindow(window);
    return w ? w->content : nullptr;
}

std::vector<int> OpenWindows() {
    std::vector<int> out;
    // Numbers come out in ascending order.
    for (auto& [n, w] : g_windows) out.push_back(n);
    return out;
}

void FlushPendingDrawing() {
    if (!g_initialised) return;
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    if (GdkDisplay* display = gdk_display_get_default()) gdk_display_sync(display);
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

int AllocateWindowNumber() {
    // The number is not reserved: two calls without an OpenWindow between them return the same
    // value.
    int window = kFirstDynamicWindow;
    while (FindWindow(window)) ++window;
    return window;
}

void DisableWindow(int window, bool disabled) {
    if (WindowData* w = FindWindow(window)) gtk_widget_set_sensitive(w->widget, !disabled);
}

bool IsWindowDisabled(int window) {
    WindowData* w = FindWindow(window);
    return w && !gtk_widget_get_sensitive(w->widget);
}

void AddWindowTimer(int window, int timer, int intervalMs) {
    if (!FindWindow(window)) return;
    // Adding an existing timer replaces it and drops its queued expiries. An interval of 0 or less
    // runs every millisecond.
    RemoveWindowTimer(window, timer);
    auto* key = new TimerKey{window, timer};
    guint id = g_timeout_add_full(G_PRIORITY_DEFAULT, intervalMs > 0 ? intervalMs : 1, OnTimer, key,
                                  [](gpointer p) { delete static_cast<TimerKey*>(p); });
    g_timers[{window, timer}] = {id, intervalMs};
}

void RemoveWindowTimer(int window, int timer) {
    auto it = g_timers.find({window, timer});
    if (it != g_timers.end()) {
        g_source_remove(it->second.source);
        g_timers.erase(it);
    }
    // Expiries already queued belong to the removed timer.
    std::erase_if(g_queue, [&](const EventRecord& e) {
        return e.event == EventTimer && e.window == window && e.object == timer;
    });
}

bool HasWindowTimer(int window, int timer) { return g_timers.count({window, timer}) != 0; }

bool CreateStatusBar(int window) {
    WindowData* w = FindWindow(window);
    // Returns true when the bar already exists; false only for an unknown window.
    if (!w || w->statusBar) return w != nullptr;
    w->statusBar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_style_context_add_class(gtk_widget_get_style_context(w->statusBar), "tk-status-bar");
    // pack_end puts the bar at the bottom, below the gadget area.
    gtk_box_pack_end(GTK_BOX(w->box), w->statusBar, FALSE, FALSE, 0);
    gtk_widget_show(w->statusBar);
    KeepInnerSize(*w);
    return true;
}

void AddStatusBarField(int window, int width, unsigned flags) {
    WindowData* w = FindWindow(window);
    if (!w || !w->statusBar) return;
    GtkWidget* frame = gtk_frame_new(nullptr);
    gtk_frame_set_shadow_type(GTK_FRAME(frame), GTK_SHADOW_IN);
    GtkWidget* label = gtk_label_new("");
    gtk_label_set_xalign(GTK_LABEL(label), (flags & StatusBarRight)    ? 1.0f
                                           : (flags & StatusBarCenter) ? 0.5f
                                                                       : 0.0f);
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
    gtk_widget_set_margin_start(label, 3);
    gtk_widget_set_margin_end(label, 3);
    gtk_container_add(GTK_CONTAINER(frame), label);
    // kNone makes the field take the remaining width, with a 1-pixel request so it can shrink.
    bool rest = width == static_cast<int>(kNone);
    gtk_widget_set_size_request(frame, rest ? 1 : width, -1);
    gtk_box_pack_start(GTK_BOX(w->statusBar), frame, rest, rest, 0);
    gtk_widget_show_all(frame);
    // Fields are numbered from 0 in the order they are added, which is the index StatusBarText
    // takes.
    w->statusFields.push_back(StatusField{label, ""});
    // An empty status bar has no height: its first field gives it one.
    KeepInnerSize(*w);
}

void StatusBarText(int window, int field, const std::string& text) {
    WindowData* w = FindWindow(window);
    // An unknown window or a field out of range is ignored.
    if (!w || field < 0 || field >= static_cast<int>(w->statusFields.size())) return;
    StatusField& f = w->statusFields[field];
    if (f.text == text) return;  // an unchanged text must not cause a repaint
    f.text = text;
    gtk_label_set_text(GTK_LABEL(f.label), text.c_str());
}

std::string GetStatusBarText(int window, int field) {
    WindowData* w = FindWindow(window);
    if (!w || field < 0 || field >= static_cast<int>(w->statusFields.size())) return {};
    return w->statusFields[field].text;
}

int StatusBarHeight(int window) {
    WindowData* w = FindWindow(window);
    if (!w || !w->statusBar) return 0;
    int min = 0, nat = 0;
    gtk_widget_get_preferred_height(w->statusBar, &min, &nat);
    return nat;
}

bool TakeQueuedAnswer(std::string& answer) {
    if (g_answers.empty()) return false;
    answer = g_answers.front();
    g_answers.pop_front();
    return true;
}

void RecordShownRequester(const char* kind, const std::string& title, const std::string& text) {
    if (g_shownRecordings > 0) g_shown.push_back({kind, title, text});
}

namespace testing {
void QueueRequesterAnswer(const std::string& answer) { g_answers.push_back(answer); }
void ClearRequesterAnswers() { g_answers.clear(); }
size_t PendingRequesterAnswers() { return g_answers.size(); }
const std::vector<ShownRequester>& ShownRequesters() { return g_shown; }
void ClearShownRequesters() { g_shown.clear(); }
ShownRequesterRecording::ShownRequesterRecording() {
    // Only the first of nested recordings clears g_shown; the last one to end frees its storage
    // through the swap.
    if (g_shownRecordings++ == 0) g_shown.clear();
}
ShownRequesterRecording::~ShownRequesterRecording() {
    if (--g_shownRecordings == 0) std::vector<ShownRequester>().swap(g_shown);
}
int WindowTimerInterval(int window, int timer) {
    auto it = g_timers.find({window, timer});
    return it == g_timers.end() ? -1 : it->second.interval;
}
void SetDialogHook(void (*hook)(GtkWidget* dialog)) { g_dialogHook = hook; }
}  // namespace testing

int MessageRequester(const std::string& title, const std::string& text, unsigned flags) {
    // Recorded even when a queued answer skips the dialog.
    RecordShownRequester("message", title, text);
    // The low four bits choose the buttons; any value other than the two yes/no sets gives an OK
    // button.
    unsigned buttons = flags & 0x0F;
    std::string answer;
    // "yes", "no" and "cancel" map to their answers. Any other string gives AnswerOk, even for a
    // yes/no requester.
    if (TakeQueuedAnswer(answer)) {
        if (answer == "yes") return AnswerYes;
        if (answer == "no") return AnswerNo;
        if (answer == "cancel") return AnswerCancel;
        return AnswerOk;
    }
    GtkMessageType type = GTK_MESSAGE_OTHER;
    if (flags & RequesterInfo) type = GTK_MESSAGE_INFO;
    if (flags & RequesterWarning) type = GTK_MESSAGE_WARNING;
    // Later checks win, so Error beats Warning, and Warning beats Info.
    if (flags & RequesterError) type = GTK_MESSAGE_ERROR;
    // Made without a parent; RunDialog sets the transient parent and position.
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE,
                                               "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    if (buttons == RequesterYesNo || buttons == RequesterYesNoCancel) {
        gtk_dialog_add_button(GTK_DIALOG(dialog), "_Yes", AnswerYes);
        gtk_dialog_add_button(GTK_DIALOG(dialog), "_No", AnswerNo);
        if (buttons == RequesterYesNoCancel) {
            gtk_dialog_add_button(GTK_DIALOG(dialog), "_Cancel", AnswerCancel);
        }
    } else {
        gtk_dialog_add_button(GTK_DIALOG(dialog), "_OK", AnswerOk);
    }
    gtk_dialog_set_default_response(
        GTK_DIALOG(dialog),
        buttons == RequesterYesNo || buttons == RequesterYesNoCancel ? AnswerYes : AnswerOk);
    int result = RunDialog(dialog);
    gtk_widget_destroy(dialog);
    // Closing the dialog, or an end signal, gives Cancel for yes/no/cancel, No for yes/no, and OK
    // otherwise.
    if (result == GTK_RESPONSE_DELETE_EVENT) {
        result = buttons == RequesterYesNoCancel ? AnswerCancel
                 : buttons == RequesterYesNo     ? AnswerNo
                                                 : AnswerOk;
    }
    return result;
}

}  // namespace tk
