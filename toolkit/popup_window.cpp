// The popup window and its parts over GTK.
#include "toolkit/popup_window.h"

#include <gtk/gtk.h>

#include "toolkit/desktop.h"
#include "toolkit/gadget_kinds.h"
#include "toolkit/gadgets.h"
#include "toolkit/toolkit_internal.h"

namespace tk::popup {
namespace {

// The two colours SetFrame stores on the window under "tk-popup-frame". DrawFrame reads them on
// every redraw, and the data's destroy function frees the old Frame when SetFrame stores a new
// one.
struct Frame {
    Rgb outline, shade;
};

// Attaches a CSS text to this one widget at application priority. The style context keeps its own
// reference to the provider, so dropping ours at the end still leaves the style in force. CSS
// parse errors are not reported, because the error argument is nullptr.
void Style(GtkWidget* widget, const char* css) {
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css, -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(widget),
                                   GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
}

// Maps 0–255 channels to cairo's 0–1 range; for example, 128 becomes about 0.502.
void SetSourceRgb(cairo_t* cr, Rgb c) {
    cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
}

// Connected with g_signal_connect_after, so it paints over what the window has already drawn.
// Returning FALSE lets later draw handlers still run. A window without Frame data gets nothing
// drawn.
gboolean DrawFrame(GtkWidget* widget, cairo_t* cr, gpointer) {
    auto* frame = static_cast<Frame*>(g_object_get_data(G_OBJECT(widget), "tk-popup-frame"));
    if (!frame) return FALSE;
    double w = gtk_widget_get_allocated_width(widget);
    double h = gtk_widget_get_allocated_height(widget);
    cairo_set_line_width(cr, 1.0);
    // Half-pixel offsets put one-pixel lines on whole pixels.
    SetSourceRgb(cr, frame->outline);
    // For a 200×100 window the box runs from 0.5,0.5 to 199.5,99.5, which covers the outermost
    // pixel row and column on every side.
    cairo_rectangle(cr, 0.5, 0.5, w - 1, h - 1);
    cairo_stroke(cr);
    // The shade overdraws the bottom row from x = 1 and the right column from y = 1. The
    // bottom-left and top-right corner pixels therefore keep the outline colour.
    SetSourceRgb(cr, frame->shade);
    cairo_move_to(cr, 1, h - 0.5);
    cairo_line_to(cr, w, h - 0.5);
    cairo_move_to(cr, w - 0.5, 1);
    cairo_line_to(cr, w - 0.5, h);
    cairo_stroke(cr);
    return FALSE;
}

// Returns a reference to an int64_t kept on the bar under `name`, creating it as 0 on first use;
// the bar's data destroy function deletes it. A field that was never set therefore reads 0, and
// assigning through the reference stores the value.
int64_t& ProgressField(GtkWidget* bar, const char* name) {
    auto* value = static_cast<int64_t*>(g_object_get_data(G_OBJECT(bar), name));
    if (!value) {
        value = new int64_t(0);
        g_object_set_data_full(G_OBJECT(bar), name, value,
                               [](gpointer p) { delete static_cast<int64_t*>(p); });
    }
    return *value;
}

}  // namespace

int Open(int parent, int width, int height) {
    int window = AllocateWindowNumber();
    // A parent number that names no existing window gets the desktop placement and no owner.
    bool hasParent = parent >= 0 && IsWindow(parent);
    int x, y;
    if (hasParent) {
        // Integer centring: a 300×100 popup over an 800×600 parent at 100,50 opens at 350,300. A
        // popup larger than its parent gets a negative offset and sticks out on both sides.
        x = WindowX(parent) + (WindowWidth(parent) - width) / 2;
        y = WindowY(parent) + (WindowHeight(parent) - height) / 2;
    } else {
        x = (DesktopWidth(0) - width) / 2;
        y = (DesktopHeight(0) - height) / 2;
    }
    // The window starts invisible, so its size and white background are in place before it first
    // appears at the show call below.
    if (!OpenWindow(window, x, y, width, height, "",
                    WindowBorderless | WindowTool | WindowInvisible, hasParent ? parent : -1)) {
        return -1;
    }
    WindowData* w = FindWindow(window);
    // The request goes on the content widget, so width and height are the inner size.
    gtk_widget_set_size_request(w->content, width, height);
    Style(w->widget, "* { background-color: #ffffff; }");
    if (!hasParent) gtk_window_set_keep_above(GTK_WINDOW(w->widget), TRUE);
    gtk_widget_show(w->widget);
    gtk_window_present(GTK_WINDOW(w->widget));
    return window;
}

// The content request sets the new minimum, and gtk_window_resize asks the window to take that
// size, including when it shrinks. An unknown window number is ignored.
void SetSize(int window, int width, int height) {
    WindowData* w = FindWindow(window);
    if (!w) return;
    gtk_widget_set_size_request(w->content, width, height);
    gtk_window_resize(GTK_WINDOW(w->widget), width, height);
    gtk_widget_queue_draw(w->widget);
}

// The label is both the placed widget and the inner one. Text is centred and ends in an ellipsis
// when it does not fit. The text is kept in g->text so SetLabel can skip unchanged updates.
int AddLabel(int window, int x, int y, int width, int height, const std::string& text) {
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0.5f);
    gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
    Style(label, "* { color: #000000; background-color: #ffffff; }");
    GadgetData* g =
        AddGadget(window, static_cast<int>(kNone), GadgetText, label, label, x, y, width, height);
    if (!g) return -1;
    g->text = text;
    return g->number;
}

void SetLabel(int gadget, const std::string& text) {
    GadgetData* g = FindGadget(gadget);
    if (!g || g->text == text) return;
    g->text = text;
    gtk_label_set_text(GTK_LABEL(g->inner), text.c_str());
}

std::string LabelText(int gadget) {
    GadgetData* g = FindGadget(gadget);
    return g ? g->text : std::string();
}

// The 1px minimum height lets the bar fit a thin strip of the given height. The maximum lives on
// the bar widget itself, via ProgressField.
int AddProgress(int window, int x, int y, int width, int height, int64_t maximum) {
    GtkWidget* bar = gtk_progress_bar_new();
    Style(bar, "progressbar trough, progressbar progress, trough, progress { min-height: 1px; }");
    GadgetData* g =
        AddGadget(window, static_cast<int>(kNone), GadgetUnknown, bar, bar, x, y, width, height);
    if (!g) return -1;
    ProgressField(bar, "tk-maximum") = maximum;
    return g->number;
}

void SetProgress(int gadget, int64_t value) {
    GadgetData* g = FindGadget(gadget);
    if (!g) return;
    int64_t maximum = ProgressField(g->inner, "tk-maximum");
    ProgressField(g->inner, "tk-value") = value;
    // With maximum 200, value 50 shows 0.25 and value 300 shows a full bar. The stored value stays
    // 300, so ProgressValue returns it. A maximum of 0 or less always shows an empty bar.
    double fraction = maximum > 0 ? static_cast<double>(value) / static_cast<double>(maximum) : 0.0;
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(g->inner), CLAMP(fraction, 0.0, 1.0));
}

int64_t ProgressValue(int gadget) {
    GadgetData* g = FindGadget(gadget);
    return g ? ProgressField(g->inner, "tk-value") : 0;
}

int AddButton(int window, int x, int y, int width, int height, const std::string& text) {
    return ButtonGadget(static_cast<int>(kNone), window, x, y, width, height, text);
}

void SetButtonText(int gadget, const std::string& text) { SetGadgetText(gadget, text); }

std::string ButtonText(int gadget) { return GetGadgetText(gadget); }

// The scroller is the widget that is placed and sized; the text view is the inner widget that
// AppendLog and LogText use. With font "Courier" and points 9, the CSS asks for "Courier", falling
// back to monospace, at 9pt.
int AddLog(int window, int x, int y, int width, int height, const std::string& font, int points) {
    GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
    GtkWidget* view = gtk_text_view_new();
    gtk_text_view_set_editable(GTK_TEXT_VIEW(view), FALSE);
    gtk_text_view_set_monospace(GTK_TEXT_VIEW(view), TRUE);
    std::string css = "* { font-family: \"" + font +
                      "\", monospace; font-size: " + std::to_string(points) + "pt; }";
    Style(view, css.c_str());
    gtk_container_add(GTK_CONTAINER(scroller), view);
    GadgetData* g = AddGadget(window, static_cast<int>(kNone), GadgetEditor, scroller, view, x, y,
                              width, height);
    return g ? g->number : -1;
}

void AppendLog(int gadget, const std::string& line) {
    GadgetData* g = FindGadget(gadget);
    if (!g) return;
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(g->inner));
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(buffer, &end);
    // Every line after the first starts on a line of its own.
    std::string text = gtk_text_buffer_get_char_count(buffer) > 0 ? "\n" + line : line;
    gtk_text_buffer_insert(buffer, &end, text.c_str(), static_cast<int>(text.size()));
}

std::string LogText(int gadget) {
    GadgetData* g = FindGadget(gadget);
    if (!g) return {};
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(g->inner));
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    // The returned copy is newly allocated; it is copied into `out` and then freed. A null result
    // gives "".
    gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

void SetFrame(int window, Rgb outline, Rgb shade) {
    WindowData* w = FindWindow(window);
    if (!w) return;
    // The draw handler is connected only when no frame is stored yet, so repeated calls change the
    // colours without stacking handlers.
    if (!g_object_get_data(G_OBJECT(w->widget), "tk-popup-frame")) {
        g_signal_connect_after(w->widget, "draw", G_CALLBACK(DrawFrame), nullptr);
    }
    // Storing under the same key runs the destroy function on the previous Frame.
    g_object_set_data_full(G_OBJECT(w->widget), "tk-popup-frame", new Frame{outline, shade},
                           [](gpointer p) { delete static_cast<Frame*>(p); });
    gtk_widget_queue_draw(w->widget);
}

}  // namespace tk::popup
