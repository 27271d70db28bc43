// Container, canvas, scroll bar and multi-line text gadgets. A canvas's widget only copies its
// backing image when GTK asks it to draw, so what the program draws there stays until it draws
// again.
#include "toolkit/canvas_gadgets.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "toolkit/fixed_area.h"
#include "toolkit/gadget_kinds.h"
#include "toolkit/toolkit_internal.h"

namespace tk {
namespace {

// Per-gadget record shared by the container, canvas, scroll bar and multi-line kinds. Register
// attaches it as userData with FreeCanvasKind as its freer, and each kind reads only its own
// section of fields.
struct CanvasKind {
    // The creator's flags. ContainerFlatBorder is read by OnContainerDraw; CanvasKeyboard is acted
    // on at creation.
    unsigned flags = 0;
    // Colours are 0x00BBGGRR, masked to 24 bits by SetGadgetColor, or kNone for the theme's
    // colour.
    int64_t backColor = kNone;
    int64_t frontColor = kNone;
    // An owned reference, set only for a scroll bar's back colour. It is released when replaced in
    // SetGadgetColor and in FreeCanvasKind.
    GtkCssProvider* colorProvider = nullptr;
    // Canvas.
    cairo_surface_t* backing = nullptr;
    // Kept so that OnCanvasRealize can apply it once the widget has a GdkWindow. Before that,
    // SetGadgetCursor can only store it.
    GadgetCursor cursor = CursorDefault;
    std::vector<int> keys;  // the keys the canvas's owner handles (SetCanvasKeys)
    // After each smooth event the whole part is removed, so this stays strictly between -1 and 1.
    double wheelRest = 0;   // smooth scrolling not yet a whole notch (+ down)
    // Scroll bar.
    GtkAdjustment* adjustment = nullptr;
    // Kept as given. ConfigureScrollBar and ScrollBarGetAttribute apply the clamps, so raising the
    // maximum again later restores the range a lower value had narrowed.
    int minimum = 0, maximum = 0, pageLength = 0;
    // Multi-line text.
    GtkTextBuffer* buffer = nullptr;
};

// Releases the surface and CSS provider that the record owns. The adjustment and text buffer are
// left to their widgets.
void FreeCanvasKind(void* p) {
    auto* k = static_cast<CanvasKind*>(p);
    if (k->backing) cairo_surface_destroy(k->backing);
    if (k->colorProvider) g_object_unref(k->colorProvider);
    delete k;
}

// Programmatic changes emit the same GTK signals as the user's: while this is above 0 the
// signal handlers queue nothing.
int g_silent = 0;
// Counts rather than flags, so guards may nest. GTK emits the signals synchronously inside the
// guarded call, so they all fall within the guard's life.
struct Silence {
    Silence() { ++g_silent; }
    ~Silence() { --g_silent; }
};

// The freer pointer serves as the type tag: a null gadget, or one whose userData belongs to
// another kind, yields null.
CanvasKind* Kind(GadgetData* g) {
    return g && g->freeUserData == &FreeCanvasKind ? static_cast<CanvasKind*>(g->userData)
                                                   : nullptr;
}

// kNone, as an int, asks for a fresh number.
int NumberFor(int number) {
    return number == static_cast<int>(kNone) ? AllocateGadgetNumber() : number;
}

// With no such window the widget is still floating: sinking and then dropping the reference
// destroys it, along with the handlers already connected to it. The caller then returns -1.
CanvasKind* Register(int number, int window, GadgetKind kind, GtkWidget* outer, GtkWidget* inner,
                     int x, int y, int width, int height, unsigned flags,
                     const GadgetOperations* operations = nullptr) {
    if (!FindWindow(window)) {
        g_object_ref_sink(outer);
        g_object_unref(outer);
        return nullptr;
    }
    GadgetData* g = AddGadget(window, number, kind, outer, inner, x, y, width, height);
    auto* k = new CanvasKind;
    k->flags = flags;
    g->userData = k;
    g->freeUserData = &FreeCanvasKind;
    g->operations = operations;
    return k;
}

// The gadget is looked up on every event, so input for a gadget removed meanwhile is dropped.
// Coordinates are floored rather than truncated, so x = 12.7 gives 12 and x = -0.3 gives -1, not
// 0.
void QueueInput(gpointer data, int type, double x, double y, int wheel = 0, int key = 0) {
    const int number = GPOINTER_TO_INT(data);
    GadgetData* g = FindGadget(number);
    if (!g) return;
    // A serial number in data: the queue merges an event with an identical one before it, and
    // two notches of the wheel or two strokes of a key are two events.
    static int64_t serial = 0;
    // The serial is one counter shared by every gadget, and it rises on each queued event.
    EventRecord record{EventGadget, g->window, number, type, ++serial};
    record.mouseX = static_cast<int>(std::floor(x));
    record.mouseY = static_cast<int>(std::floor(y));
    record.wheelDelta = wheel;
    record.key = key;
    QueueEvent(record);
}

// Returning FALSE lets the crossing event reach other handlers too.
gboolean OnCanvasCrossing(GtkWidget*, GdkEventCrossing* ev, gpointer data) {
    QueueInput(data, ev->type == GDK_ENTER_NOTIFY ? EventTypeMouseEnter : EventTypeMouseLeave,
               ev->x, ev->y);
    return FALSE;
}

gboolean OnCanvasMotion(GtkWidget*, GdkEventMotion* ev, gpointer data) {
    QueueInput(data, EventTypeMouseMove, ev->x, ev->y);
    return TRUE;
}

// Returns TRUE even for buttons it ignores, so a middle press is swallowed without queueing
// anything.
gboolean OnCanvasButton(GtkWidget*, GdkEventButton* ev, gpointer data) {
    // GDK's extra double and triple presses queue nothing: two presses are two button-downs.
    if (ev->type != GDK_BUTTON_PRESS && ev->type != GDK_BUTTON_RELEASE) return TRUE;
    const bool press = ev->type == GDK_BUTTON_PRESS;
    int type = EventTypeNone;
    // Only button 1 (left) and button 3 (right) map to event types.
    if (ev->button == 1) type = press ? EventTypeLeftButtonDown : EventTypeLeftButtonUp;
    if (ev->button == 3) type = press ? EventTypeRightButtonDown : EventTypeRightButtonUp;
    if (type != EventTypeNone) QueueInput(data, type, ev->x, ev->y);
    return TRUE;
}

// Wheel up counts +1 and down -1. A smooth delta_y is positive downward, hence the negation.
// Deltas of 0.4, 0.4 and 0.4 leave rests of 0.4 and 0.8, then 1.2, which gives one whole notch:
// notches -1, rest 0.2. Sideways scrolls give 0 notches but are still consumed.
gboolean OnCanvasScroll(GtkWidget*, GdkEventScroll* ev, gpointer data) {
    CanvasKind* k = Kind(FindGadget(GPOINTER_TO_INT(data)));
    if (!k) return FALSE;
    int notches = 0;
    if (ev->direction == GDK_SCROLL_UP) notches = 1;
    if (ev->direction == GDK_SCROLL_DOWN) notches = -1;
    if (ev->direction == GDK_SCROLL_SMOOTH) {
        // Smooth deltas are summed until they make whole notches.
        k->wheelRest += ev->delta_y;
        const double whole = std::trunc(k->wheelRest);
        k->wheelRest -= whole;
        notches = -static_cast<int>(whole);
    }
    if (notches != 0) QueueInput(data, EventTypeMouseWheel, ev->x, ev->y, notches);
    return TRUE;
}

// The key is queued before the list is consulted, so a listed key and an unlisted one both produce
// EventTypeKeyDown.
gboolean OnCanvasKey(GtkWidget*, GdkEventKey* ev, gpointer data) {
    QueueInput(data, EventTypeKeyDown, 0, 0, 0, static_cast<int>(ev->keyval));
    // Every other key goes on to the window: Tab moves the focus on, shortcuts act.
    const CanvasKind* k = Kind(FindGadget(GPOINTER_TO_INT(data)));
    // TRUE stops the key at the canvas. FALSE, for keys not in the list or when the record is
    // gone, lets GTK pass it on.
    return k &&
           std::find(k->keys.begin(), k->keys.end(), static_cast<int>(ev->keyval)) != k->keys.end();
}

// CSS cursor names for gdk_cursor_new_from_name. Any value not listed, CursorDefault included,
// maps to "default".
const char* CursorName(GadgetCursor cursor) {
    switch (cursor) {
        case CursorCross:
            return "crosshair";
        case CursorHand:
            return "pointer";
        case CursorIBeam:
            return "text";
        default:
            return "default";
    }
}

// Does nothing before realization, since there is no GdkWindow yet. The window keeps its own
// reference to the cursor, so the local one is dropped. A null shape makes the window fall back to
// its parent's cursor.
void ApplyCursor(GtkWidget* widget, GadgetCursor cursor) {
    GdkWindow* window = gtk_widget_get_window(widget);
    if (!window) return;
    GdkCursor* shape = gdk_cursor_new_from_name(gdk_window_get_display(window), CursorName(cursor));
    gdk_window_set_cursor(window, shape);
    if (shape) g_object_unref(shape);
}

// Applies a cursor set before the widget was realized.
void OnCanvasRealize(GtkWidget* widget, gpointer data) {
    if (CanvasKind* k = Kind(FindGadget(GPOINTER_TO_INT(data)))) ApplyCursor(widget, k->cursor);
}

// Operations that a kind does not have.
void NoState(GadgetData&, int64_t) {}
// Operations that do nothing and return 0 or an empty text.
int64_t NoStateValue(GadgetData&) { return 0; }
void NoAttribute(GadgetData&, int, int64_t) {}
int64_t NoAttributeValue(GadgetData&, int) { return 0; }
void NoText(GadgetData&, const std::string&) {}
std::string NoTextValue(GadgetData&) { return {}; }

// The canvas input of the current event, when it is an event of this canvas.
int64_t CanvasAttribute(GadgetData& g, int attribute) {
    // Reads outside an event of this same gadget, such as after another gadget's event, return 0
    // for every attribute.
    const EventRecord& e = CurrentEvent();
    if (e.event != EventGadget || e.object != g.number) return 0;
    switch (attribute) {
        case AttributeMouseX:
            return e.mouseX;
        case AttributeMouseY:
            return e.mouseY;
        case AttributeWheelDelta:
            return e.wheelDelta;
        case AttributeKey:
            return e.key;
        default:
            return 0;
    }
}

// Positional, in the order state set/get, attribute set/get, text set/get. Only attribute reading
// is real for a canvas.
const GadgetOperations kCanvasOperations = {NoState,         NoStateValue, NoAttribute,
                                            CanvasAttribute, NoText,       NoTextValue};

// The adjustment follows the attributes; the state stays in its range.
void ConfigureScrollBar(CanvasKind& k, double value) {
    // Example: minimum 0, maximum 99, page 10 gives upper 100, page size 10 and last 90, so the
    // state runs from 0 to 90. A state of 150 becomes 90 and -5 becomes 0. With page 0, last is
    // 99.
    const int maximum = k.maximum < k.minimum ? k.minimum : k.maximum;
    const int page = k.pageLength < 0 ? 0 : k.pageLength;
    // A page of 0 shows as one unit, so that the state stops at the maximum.
    const double upper = maximum + 1.0, pageSize = page > 0 ? page : 1;
    const double last = upper - pageSize;
    value = value < k.minimum ? k.minimum : value > last ? last : value;
    // Configuring emits value-changed; the guard keeps a programmatic set or an attribute change
    // from queueing EventTypeChange.
    Silence silence;
    // Arrow steps move by 1; a click in the trough moves by one page.
    gtk_adjustment_configure(k.adjustment, value, k.minimum, upper, 1, pageSize, pageSize);
}

void ScrollBarSetState(GadgetData& g, int64_t state) {
    if (CanvasKind* k = Kind(&g)) ConfigureScrollBar(*k, static_cast<double>(state));
}

// The adjustment holds a double, so it is rounded to the nearest whole state.
int64_t ScrollBarGetState(GadgetData& g) {
    CanvasKind* k = Kind(&g);
    return k ? std::llround(gtk_adjustment_get_value(k->adjustment)) : 0;
}

// Stores the raw value, then reconfigures from the current state, so narrowing the range pulls the
// state back inside it. An attribute it does not know still reconfigures, with nothing changed.
void ScrollBarSetAttribute(GadgetData& g, int attribute, int64_t value) {
    CanvasKind* k = Kind(&g);
    if (!k) return;
    const int v = static_cast<int>(value);
    if (attribute == AttributeScrollBarMinimum) k->minimum = v;
    if (attribute == AttributeScrollBarMaximum) k->maximum = v;
    if (attribute == AttributeScrollBarPageLength) k->pageLength = v;
    ConfigureScrollBar(*k, gtk_adjustment_get_value(k->adjustment));
}

// Reports the effective values: a maximum of 5 under a minimum of 10 reads as 10, and a page
// length of -3 reads as 0.
int64_t ScrollBarGetAttribute(GadgetData& g, int attribute) {
    CanvasKind* k = Kind(&g);
    if (!k) return 0;
    if (attribute == AttributeScrollBarMinimum) return k->minimum;
    if (attribute == AttributeScrollBarMaximum)
        return k->maximum < k->minimum ? k->minimum : k->maximum;
    if (attribute == AttributeScrollBarPageLength) return k->pageLength < 0 ? 0 : k->pageLength;
    return 0;
}

const GadgetOperations kScrollBarOperations = {
    ScrollBarSetState, ScrollBarGetState, ScrollBarSetAttribute, ScrollBarGetAttribute, NoText,
    NoTextValue};

// Only moves made outside a Silence guard reach the queue. SimulateScroll sets no guard, so it
// counts as a user move.
void OnScrollBarChanged(GtkAdjustment*, gpointer data) {
    if (g_silent == 0) QueueInput(data, EventTypeChange, 0, 0);
}

// Copies the whole buffer, start to end, into a std::string and frees GLib's copy.
std::string MultiLineGetText(GadgetData& g) {
    CanvasKind* k = Kind(&g);
    if (!k) return {};
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(k->buffer, &start, &end);
    gchar* text = gtk_text_buffer_get_text(k->buffer, &start, &end, FALSE);
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

// Equal text returns early, leaving the buffer and cursor untouched. Otherwise the guard keeps the
// buffer's "changed" signal from queueing EventTypeChange.
void MultiLineSetText(GadgetData& g, const std::string& text) {
    CanvasKind* k = Kind(&g);
    if (!k || MultiLineGetText(g) == text) return;
    Silence silence;
    gtk_text_buffer_set_text(k->buffer, text.c_str(), static_cast<int>(text.size()));
}

const GadgetOperations kMultiLineOperations = {
    NoState, NoStateValue, NoAttribute, NoAttributeValue, MultiLineSetText, MultiLineGetText};

void OnBufferChanged(GtkTextBuffer*, gpointer data) {
    if (g_silent == 0) QueueInput(data, EventTypeChange, 0, 0);
}

// The low byte is red. For example, 0x804020 gives red 0x20/255 ≈ 0.13, green 0x40/255 ≈ 0.25 and
// blue 0x80/255 ≈ 0.50.
void SetSource(cairo_t* cr, int64_t color) {
    cairo_set_source_rgb(cr, (color & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0,
                         ((color >> 16) & 0xFF) / 255.0);
}

// Before GTK draws the children: the background colour and the flat border.
gboolean OnContainerDraw(GtkWidget* widget, cairo_t* cr, gpointer data) {
    // Always returns FALSE, so GTK still draws the children over this background.
    CanvasKind* k = Kind(FindGadget(GPOINTER_TO_INT(data)));
    if (!k) return FALSE;
    const int width = gtk_widget_get_allocated_width(widget);
    const int height = gtk_widget_get_allocated_height(widget);
    if (k->backColor != kNone) {
        SetSource(cr, k->backColor);
        cairo_paint(cr);
    }
    if (k->flags & ContainerFlatBorder) {
        cairo_set_source_rgb(cr, 0.63, 0.63, 0.63);
        cairo_set_line_width(cr, 1);
        // The half-pixel offset centres the 1-pixel line on pixel rows and columns so it stays
        // sharp. For width 100 it covers columns 0 and 99.
        cairo_rectangle(cr, 0.5, 0.5, width - 1, height - 1);
        cairo_stroke(cr);
    }
    return FALSE;
}

// CanvasImage may make a fresh white image when the size has changed, so a resized canvas shows
// white until the program draws again. TRUE ends the draw here.
gboolean OnCanvasDraw(GtkWidget*, cairo_t* cr, gpointer data) {
    if (cairo_surface_t* surface = CanvasImage(GPOINTER_TO_INT(data))) {
        cairo_set_source_surface(cr, surface, 0, 0);
        cairo_paint(cr);
    }
    return TRUE;
}

}  // namespace

// The draw handler is connected before Register; when Register finds no window, it destroys the
// area along with the handler.
int ContainerGadget(int number, int window, int x, int y, int width, int height, unsigned flags) {
    number = NumberFor(number);
    GtkWidget* area = NewFixedArea();
    g_signal_connect(area, "draw", G_CALLBACK(OnContainerDraw), GINT_TO_POINTER(number));
    return Register(number, window, GadgetContainer, area, area, x, y, width, height, flags)
               ? number
               : -1;
}

// Keys reach only the focused widget, so key events come only when CanvasKeyboard lets the area
// take the focus. The smooth-scroll mask is what makes GDK_SCROLL_SMOOTH deltas reach
// OnCanvasScroll.
int CanvasGadget(int number, int window, int x, int y, int width, int height, unsigned flags) {
    number = NumberFor(number);
    GtkWidget* area = gtk_drawing_area_new();
    gtk_widget_set_can_focus(area, (flags & CanvasKeyboard) != 0);
    gtk_widget_add_events(area, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK |
                                    GDK_BUTTON_RELEASE_MASK | GDK_ENTER_NOTIFY_MASK |
                                    GDK_LEAVE_NOTIFY_MASK | GDK_SCROLL_MASK |
                                    GDK_SMOOTH_SCROLL_MASK | GDK_KEY_PRESS_MASK);
    // Every handler gets the number, not the record, and looks the gadget up again on each call.
    gpointer key = GINT_TO_POINTER(number);
    g_signal_connect(area, "draw", G_CALLBACK(OnCanvasDraw), key);
    g_signal_connect(area, "enter-notify-event", G_CALLBACK(OnCanvasCrossing), key);
    g_signal_connect(area, "leave-notify-event", G_CALLBACK(OnCanvasCrossing), key);
    g_signal_connect(area, "motion-notify-event", G_CALLBACK(OnCanvasMotion), key);
    g_signal_connect(area, "button-press-event", G_CALLBACK(OnCanvasButton), key);
    g_signal_connect(area, "button-release-event", G_CALLBACK(OnCanvasButton), key);
    g_signal_connect(area, "scroll-event", G_CALLBACK(OnCanvasScroll), key);
    g_signal_connect(area, "key-press-event", G_CALLBACK(OnCanvasKey), key);
    g_signal_connect(area, "realize", G_CALLBACK(OnCanvasRealize), key);
    return Register(number, window, GadgetCanvas, area, area, x, y, width, height, flags,
                    &kCanvasOperations)
               ? number
               : -1;
}

// Replaces the whole list. It is stored for any gadget of these kinds, but only a canvas's key
// handler reads it.
void SetCanvasKeys(int gadget, const std::vector<int>& keys) {
    if (CanvasKind* k = Kind(FindGadget(gadget))) k->keys = keys;
}

// The adjustment starts with a placeholder range and gets its real one from ConfigureScrollBar.
// The value-changed handler is connected only afterwards, so creation queues nothing.
int ScrollBarGadget(int number, int window, int x, int y, int width, int height, int minimum,
                    int maximum, int pageLength, bool vertical) {
    number = NumberFor(number);
    GtkAdjustment* adjustment = gtk_adjustment_new(0, 0, 1, 1, 1, 1);
    GtkWidget* bar = gtk_scrollbar_new(
        vertical ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL, adjustment);
    // Dragging settles on whole numbers.
    gtk_range_set_round_digits(GTK_RANGE(bar), 0);
    CanvasKind* k = Register(number, window, GadgetScrollBar, bar, bar, x, y, width, height, 0,
                             &kScrollBarOperations);
    if (!k) return -1;
    k->adjustment = adjustment;
    k->minimum = minimum;
    k->maximum = maximum;
    k->pageLength = pageLength;
    ConfigureScrollBar(*k, minimum);
    g_signal_connect(adjustment, "value-changed", G_CALLBACK(OnScrollBarChanged),
                     GINT_TO_POINTER(number));
    return number;
}

// The scrolled window is the outer widget and the view the inner one. The text is set before the
// "changed" handler is connected, so the initial text queues no event.
int MultiLineTextGadget(int number, int window, int x, int y, int width, int height,
                        const std::string& text) {
    number = NumberFor(number);
    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_IN);
    GtkWidget* view = gtk_text_view_new();
    // Wraps at word boundaries, or between characters where a word does not fit.
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), GTK_WRAP_WORD_CHAR);
    gtk_container_add(GTK_CONTAINER(scrolled), view);
    CanvasKind* k = Register(number, window, GadgetMultiLineText, scrolled, view, x, y, width,
                             height, 0, &kMultiLineOperations);
    if (!k) return -1;
    // The buffer belongs to the view; no extra reference is taken.
    k->buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    gtk_text_buffer_set_text(k->buffer, text.c_str(), static_cast<int>(text.size()));
    g_signal_connect(k->buffer, "changed", G_CALLBACK(OnBufferChanged), GINT_TO_POINTER(number));
    return number;
}

// Accepts any gadget of these kinds. Here the front colour is only stored and returned; the back
// colour is painted by containers and styles the scroll bar.
void SetGadgetColor(int gadget, GadgetColorType type, int64_t color) {
    GadgetData* g = FindGadget(gadget);
    CanvasKind* k = Kind(g);
    if (!k) return;
    if (color != kNone) color &= 0xFFFFFF;
    (type == GadgetFrontColor ? k->frontColor : k->backColor) = color;
    // Any earlier provider is removed first, so kNone leaves the scroll bar with the theme's
    // colour.
    if (g->kind == GadgetScrollBar && type == GadgetBackColor) {
        // The bar's trough takes the colour through a style of its own.
        GtkStyleContext* context = gtk_widget_get_style_context(g->inner);
        if (k->colorProvider) {
            gtk_style_context_remove_provider(context, GTK_STYLE_PROVIDER(k->colorProvider));
            g_object_unref(k->colorProvider);
            k->colorProvider = nullptr;
        }
        if (color != kNone) {
            // Written in RR GG BB order from 0x00BBGGRR: 0x804020 becomes #204080. The fixed text
            // plus six hex digits fits in 96 bytes.
            char css[96];
            std::snprintf(css, sizeof css, "scrollbar { background-color: #%02x%02x%02x; }",
                          static_cast<unsigned>(color & 0xFF),
                          static_cast<unsigned>((color >> 8) & 0xFF),
                          static_cast<unsigned>((color >> 16) & 0xFF));
            k->colorProvider = gtk_css_provider_new();
            gtk_css_provider_load_from_data(k->colorProvider, css, -1, nullptr);
            gtk_style_context_add_provider(context, GTK_STYLE_PROVIDER(k->colorProvider),
                                           GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        }
    }
    // Redrawing the outer widget repaints a container's background.
    gtk_widget_queue_draw(g->outer);
}

int64_t GetGadgetColor(int gadget, GadgetColorType type) {
    CanvasKind* k = Kind(FindGadget(gadget));
    if (!k) return kNone;
    return type == GadgetFrontColor ? k->frontColor : k->backColor;
}

// Reuses the image while its size matches. On any other size it destroys the old image and
// everything drawn on it. Negative sizes count as 0. The record owns the surface, so callers must
// not destroy it, and a pointer held across a resize goes stale.
cairo_surface_t* CanvasImage(int gadget) {
    GadgetData* g = FindGadget(gadget);
    CanvasKind* k = Kind(g);
    if (!k || g->kind != GadgetCanvas) return nullptr;
    const int width = g->width > 0 ? g->width : 0;
    const int height = g->height > 0 ? g->height : 0;
    if (k->backing && cairo_image_surface_get_width(k->backing) == width &&
        cairo_image_surface_get_height(k->backing) == height) {
        return k->backing;
    }
    if (k->backing) cairo_surface_destroy(k->backing);
    k->backing = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(k->backing);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    return k->backing;
}

// The flush completes pending Cairo work on the image before GTK reads it; queue_draw then leads
// to OnCanvasDraw.
void CanvasDrawn(int gadget) {
    GadgetData* g = FindGadget(gadget);
    if (!Kind(g)) return;
    cairo_surface_flush(CanvasImage(gadget));
    gtk_widget_queue_draw(g->inner);
}

// Applies only to canvases, at once when realized and otherwise at realization.
void SetGadgetCursor(int gadget, GadgetCursor cursor) {
    GadgetData* g = FindGadget(gadget);
    CanvasKind* k = Kind(g);
    if (!k || g->kind != GadgetCanvas) return;
    k->cursor = cursor;
    ApplyCursor(g->inner, cursor);
}

// Reports the stored cursor for any gadget of these kinds, and CursorDefault for others.
GadgetCursor GetGadgetCursor(int gadget) {
    CanvasKind* k = Kind(FindGadget(gadget));
    return k ? k->cursor : CursorDefault;
}

namespace testing {

// Realizes the widget so it has a GdkWindow to target. gtk_widget_event runs the connected
// handlers synchronously, so any event is queued by the time this returns.
void SimulateCanvasInput(int gadget, CanvasInput input, int x, int y, int detail) {
    GadgetData* g = FindGadget(gadget);
    if (!g || g->kind != GadgetCanvas) return;
    gtk_widget_realize(g->inner);
    GdkWindow* target = gtk_widget_get_window(g->inner);
    if (!target) return;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(target));
    auto deliver = [&](GdkEvent* ev) {
        // gdk_event_free drops a reference to the window, so one is taken here.
        ev->any.window = GDK_WINDOW(g_object_ref(target));
        ev->any.send_event = TRUE;
        if (seat) {
            // A key event gets the seat's keyboard and any other event its pointer.
            gdk_event_set_device(
                ev, input == CanvasKey ? gdk_seat_get_keyboard(seat) : gdk_seat_get_pointer(seat));
        }
        gtk_widget_event(g->inner, ev);
        gdk_event_free(ev);
    };
    switch (input) {
        case CanvasEnter:
        case CanvasLeave: {
            GdkEvent* ev =
                gdk_event_new(input == CanvasEnter ? GDK_ENTER_NOTIFY : GDK_LEAVE_NOTIFY);
            ev->crossing.x = x;
            ev->crossing.y = y;
            deliver(ev);
            break;
        }
        case CanvasMotion: {
            GdkEvent* ev = gdk_event_new(GDK_MOTION_NOTIFY);
            ev->motion.x = x;
            ev->motion.y = y;
            deliver(ev);
            break;
        }
        case CanvasPress:
        case CanvasRelease: {
            GdkEvent* ev =
                gdk_event_new(input == CanvasPress ? GDK_BUTTON_PRESS : GDK_BUTTON_RELEASE);
            ev->button.x = x;
            ev->button.y = y;
            ev->button.button = static_cast<guint>(detail);
            deliver(ev);
            break;
        }
        case CanvasScroll:
            // detail 3 sends three separate up events, each queued as +1, and detail 0 sends none.
            for (int n = 0; n < (detail < 0 ? -detail : detail); ++n) {
                GdkEvent* ev = gdk_event_new(GDK_SCROLL);
                ev->scroll.x = x;
                ev->scroll.y = y;
                ev->scroll.direction = detail > 0 ? GDK_SCROLL_UP : GDK_SCROLL_DOWN;
                deliver(ev);
            }
            break;
        case CanvasKey: {
            GdkEvent* ev = gdk_event_new(GDK_KEY_PRESS);
            ev->key.keyval = static_cast<guint>(detail);
            deliver(ev);
            break;
        }
    }
}

// The value is set without a Silence guard, so value-changed queues EventTypeChange as a user's
// drag would. The adjustment itself keeps the value within its bounds.
void SimulateScroll(int gadget, int64_t state) {
    GadgetData* g = FindGadget(gadget);
    CanvasKind* k = Kind(g);
    if (k && g->kind == GadgetScrollBar) {
        gtk_adjustment_set_value(k->adjustment, static_cast<double>(state));
    }
}

}  // namespace testing

}  // namespace tk
