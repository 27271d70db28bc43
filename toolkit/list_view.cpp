// The list view of the list-icon gadget. GtkTreeView keeps and lays out a node for every row of
// its model, which for a list of ten million matches costs seconds and hundreds of megabytes;
// this view keeps the selected row and the columns, computes the rows in sight from the scroll
// position and one fixed row height, and asks the model for their cells when it draws.
#include "toolkit/list_view.h"

#include <algorithm>
#include <cmath>

#include "toolkit/gadgets.h"
#include "toolkit/list_model.h"
#include "toolkit/list_view_accessible.h"

namespace {

// The widget's state, kept outside the GObject instance: allocated in tk_list_view_init and
// deleted in finalize, so a C++ vector and strings can live in it. Drawing, hit testing and key
// handling all read the current row, the columns and the scroll offsets from here and from the
// model; no per-row node is ever built.
struct ViewState {
    GtkTreeModel* model = nullptr;
    // Handler ids of the model's three row signals. They are valid only while model is non-null,
    // and ReleaseModel disconnects them before dropping the model.
    gulong inserted = 0, deleted = 0, changed = 0;
    // Widths here drive drawing, hit testing and the horizontal range. ListViewSetColumns raises
    // each width to at least 1, and a title-edge drag rewrites one in place.
    std::vector<tk::ListViewColumn> columns;
    bool headers = true;
    bool grid = false;
    // The current row; in multi-select mode the selected rows are those the model marks, and
    // the anchor is where a Shift+click range begins.
    int selected = -1;
    // Like selected, it is shifted by OnRowInserted and OnRowDeleted so it stays on the same row;
    // -1 means no anchor, and SelectRange then starts one at the row it is given.
    int anchor = -1;
    // When true, RowSelected reads the model's marks and selected is only the current row; when
    // false, the single selected index is the whole selection.
    bool multi = false;
    bool checks = false;
    // Owned references whose value is the scroll offset in pixels. Once a scrollable property has
    // been set they are never null, because SetAdjustment makes an empty adjustment in place of
    // null.
    GtkAdjustment* hadj = nullptr;
    GtkAdjustment* vadj = nullptr;
    // Stored for the scrollable properties and reported back by GetProperty; nothing else here
    // reads them.
    GtkScrollablePolicy hpolicy = GTK_SCROLL_MINIMUM, vpolicy = GTK_SCROLL_MINIMUM;
    // Measured from the widget's font when first needed; 0 until then.
    int rowHeight = 0, headerHeight = 0, textHeight = 0;
    // A column title edge being dragged: the column, where the drag began and its width then.
    int resizing = -1;
    // The drag width is the start width plus the pointer's travel since resizeFromX (see Motion).
    double resizeFromX = 0;
    int resizeFromWidth = 0;
    // Realize resets this because a freshly created window starts with no cursor of its own.
    bool edgeCursor = false;  // the pointer shows that a title edge can be dragged
    // The font the rows and titles are laid out with (a copy), null for the theme's.
    PangoFontDescription* font = nullptr;
};

// Pixels before a cell's text, and between column 0's check box, picture and text.
constexpr int kCellPadX = 4;
constexpr int kEdgeGrip = 4;  // pixels on either side of a title edge that start a resize

// Emitted when the user changed the selection or a check mark by keyboard (clicks reach the
// program through "button-press-event").
guint g_marksChanged = 0;

}  // namespace

// The instance only points at its ViewState; every function reaches it through StateOf.
struct TkListView {
    GtkWidget parent;
    ViewState* s;
};

struct TkListViewClass {
    GtkWidgetClass parent_class;
};

// Property ids start at 1 because GObject reserves 0.
enum { kPropHAdjustment = 1, kPropVAdjustment, kPropHScrollPolicy, kPropVScrollPolicy };

// GtkScrollable needs no interface functions here; the interface is met by the four properties
// overridden in tk_list_view_class_init.
G_DEFINE_TYPE_WITH_CODE(TkListView, tk_list_view, GTK_TYPE_WIDGET,
                        G_IMPLEMENT_INTERFACE(GTK_TYPE_SCROLLABLE, nullptr))

namespace {

// A checked cast to the instance, then its ViewState; valid between init and finalize only.
ViewState& StateOf(GtkWidget* widget) {
    return *G_TYPE_CHECK_INSTANCE_CAST(widget, tk_list_view_get_type(), TkListView)->s;
}

// With no model this is 0, so every loop, clamp and range below works unchanged without one.
int RowCount(const ViewState& s) { return s.model ? tk::ListModelCount(s.model) : 0; }

// E.g. widths 120 and 80 give 200: the horizontal scroll range and the natural width.
int TotalWidth(const ViewState& s) {
    int total = 0;
    for (const auto& c : s.columns) total += c.width;
    return total;
}

// Measures once: rowHeight 0 means unmeasured, and StyleUpdated and ListViewSetFont reset it to
// force a new measure. "Ag" gives a height with ascender and descender. E.g. 17 px text gives 23
// px rows and a 27 px header. std::max(h, 1) keeps rowHeight positive, so the divisions by it in
// DrawRows, KeyPress and ListViewRowAt never divide by zero.
void Measure(GtkWidget* widget) {
    ViewState& s = StateOf(widget);
    if (s.rowHeight > 0) return;
    PangoLayout* layout = gtk_widget_create_pango_layout(widget, "Ag");
    if (s.font) pango_layout_set_font_description(layout, s.font);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    g_object_unref(layout);
    s.textHeight = std::max(h, 1);
    s.rowHeight = s.textHeight + 6;
    s.headerHeight = s.textHeight + 10;
}

// Measures first, so it is usable before the first draw; hidden headers give 0 and rows start at
// the top.
int HeaderHeight(GtkWidget* widget) {
    Measure(widget);
    const ViewState& s = StateOf(widget);
    return s.headers ? s.headerHeight : 0;
}

// The scroll ranges from the row count, the row height, the column widths and the allocation.
void ConfigureAdjustments(GtkWidget* widget) {
    ViewState& s = StateOf(widget);
    Measure(widget);
    GtkAllocation a;
    gtk_widget_get_allocation(widget, &a);
    if (s.vadj) {
        // Computed in double so a very large row count times the row height cannot overflow int.
        const double rows = static_cast<double>(RowCount(s)) * s.rowHeight;
        const double page = std::max(0, a.height - HeaderHeight(widget));
        // Clamped so a list that shrank does not stay scrolled past its end. E.g. 100 rows of 20
        // px is 2000 with a 500 px page, so the value stays within 0..1500.
        const double value =
            std::clamp(gtk_adjustment_get_value(s.vadj), 0.0, std::max(0.0, rows - page));
        // Upper is at least one page, so a short list has nothing to scroll; a step is one row and
        // a page step 90% of the page.
        gtk_adjustment_configure(s.vadj, value, 0, std::max(rows, page), s.rowHeight, page * 0.9,
                                 page);
    }
    if (s.hadj) {
        const double total = TotalWidth(s);
        const double page = std::max(0, a.width);
        const double value =
            std::clamp(gtk_adjustment_get_value(s.hadj), 0.0, std::max(0.0, total - page));
        // Horizontal steps are 10 px; the range is the sum of the column widths.
        gtk_adjustment_configure(s.hadj, value, 0, std::max(total, page), 10, page * 0.9, page);
    }
}

// Used after anything that changes the row count, column widths, metrics or header visibility,
// since each of these changes the scroll ranges.
void Changed(GtkWidget* widget) {
    ConfigureAdjustments(widget);
    gtk_widget_queue_draw(widget);
}

// Scrolls as little as needed to show the whole row.
void ScrollToRow(GtkWidget* widget, int row) {
    ViewState& s = StateOf(widget);
    if (!s.vadj || row < 0) return;
    Measure(widget);
    const double top = static_cast<double>(row) * s.rowHeight;
    const double value = gtk_adjustment_get_value(s.vadj);
    const double page = gtk_adjustment_get_page_size(s.vadj);
    if (top < value)
        gtk_adjustment_set_value(s.vadj, top);
    else if (top + s.rowHeight > value + page)
        gtk_adjustment_set_value(s.vadj, top + s.rowHeight - page);
}

void SetAdjustment(GtkWidget* widget, GtkAdjustment** slot, GtkAdjustment* adjustment) {
    // Re-setting the same adjustment would otherwise unreference it, possibly freeing it, before
    // it is referenced again.
    if (*slot == adjustment && adjustment) return;
    if (*slot) {
        g_signal_handlers_disconnect_by_data(*slot, widget);
        g_object_unref(*slot);
    }
    if (!adjustment) adjustment = gtk_adjustment_new(0, 0, 0, 0, 0, 0);
    *slot = GTK_ADJUSTMENT(g_object_ref_sink(adjustment));
    // Drawing reads the value directly, so a scroll only needs a redraw; swapped passes the widget
    // as the handler's argument.
    g_signal_connect_swapped(adjustment, "value-changed", G_CALLBACK(gtk_widget_queue_draw),
                             widget);
    ConfigureAdjustments(widget);
}

// The model is a flat list, so only the path's first index matters. A current row or anchor at or
// after the insertion point moves down one: e.g. selected 5 with a row inserted at 5 becomes 6,
// still the same row.
void OnRowInserted(GtkTreeModel*, GtkTreePath* path, GtkTreeIter*, gpointer data) {
    auto* widget = static_cast<GtkWidget*>(data);
    ViewState& s = StateOf(widget);
    const int at = gtk_tree_path_get_indices(path)[0];
    if (s.selected >= 0 && s.selected >= at) ++s.selected;
    if (s.anchor >= 0 && s.anchor >= at) ++s.anchor;
    Changed(widget);
}

// A deleted current row or anchor becomes -1; those after it move up one.
void OnRowDeleted(GtkTreeModel*, GtkTreePath* path, gpointer data) {
    auto* widget = static_cast<GtkWidget*>(data);
    ViewState& s = StateOf(widget);
    const int row = gtk_tree_path_get_indices(path)[0];
    if (s.selected == row)
        s.selected = -1;
    else if (s.selected > row)
        --s.selected;
    if (s.anchor == row)
        s.anchor = -1;
    else if (s.anchor > row)
        --s.anchor;
    Changed(widget);
}

// The row count is unchanged, so only a redraw is needed.
void OnRowChanged(GtkTreeModel*, GtkTreePath*, GtkTreeIter*, gpointer data) {
    gtk_widget_queue_draw(static_cast<GtkWidget*>(data));
}

// Disconnects before unreferencing, so no handler reaches this view once it has let go of the
// model; does nothing without a model.
void ReleaseModel(GtkWidget* widget) {
    ViewState& s = StateOf(widget);
    if (!s.model) return;
    g_signal_handler_disconnect(s.model, s.inserted);
    g_signal_handler_disconnect(s.model, s.deleted);
    g_signal_handler_disconnect(s.model, s.changed);
    g_object_unref(s.model);
    s.model = nullptr;
}

// The column whose right title edge is within reach of x (widget coordinates), -1 for none.
int EdgeAt(GtkWidget* widget, double x) {
    const ViewState& s = StateOf(widget);
    double edge = s.hadj ? -gtk_adjustment_get_value(s.hadj) : 0;
    for (size_t c = 0; c < s.columns.size(); ++c) {
        edge += s.columns[c].width;
        if (std::fabs(x - edge) <= kEdgeGrip) return static_cast<int>(c);
    }
    return -1;
}

// 0x00BBGGRR: red is the low byte, so 0x0000FF paints pure red.
void SetSourceColor(cairo_t* cr, int32_t bgr) {
    cairo_set_source_rgb(cr, (bgr & 0xFF) / 255.0, ((bgr >> 8) & 0xFF) / 255.0,
                         ((bgr >> 16) & 0xFF) / 255.0);
}

// Text on a cell's own background colour: black on a light one, white on a dark one, whatever
// the theme's text colour is.
GdkRGBA InkOn(int64_t bgr) {
    const int luma = static_cast<int>((bgr & 0xFF) * 299 + ((bgr >> 8) & 0xFF) * 587 +
                                      ((bgr >> 16) & 0xFF) * 114);
    const double v = luma >= 128 * 1000 ? 0.0 : 1.0;
    return GdkRGBA{v, v, v, 1.0};
}

// A cell's text cut to what its width can show: a match may be megabytes long, and laying it
// out whole would stall every redraw.
void SetCellText(PangoLayout* layout, const std::string& text, int width) {
    size_t keep = static_cast<size_t>(std::max(width, 0)) * 4 + 64;
    if (text.size() <= keep) {
        pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
        return;
    }
    while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
    pango_layout_set_text(layout, text.data(), static_cast<int>(keep));
}

// In multi mode the selection is the model's marks; otherwise it is only the single current row.
bool RowSelected(const ViewState& s, int row) {
    return s.multi ? (tk::ListModelMarks(s.model, row) & tk::ListMarkSelected) != 0
                   : row == s.selected;
}

// Two pixels under the text height, but never under 8.
int CheckSize(const ViewState& s) { return std::max(s.textHeight - 2, 8); }

// The check box at the start of column 0 of a row, drawn by the theme as GTK's own lists do: a
// "check" node under the list's own, whose box and tick the theme gives (a class on the list's
// context is not enough: themes style the node, not the class).
void DrawCheck(GtkWidget* widget, cairo_t* cr, double x, double y, int row) {
    const ViewState& s = StateOf(widget);
    GtkStyleContext* parent = gtk_widget_get_style_context(widget);
    GtkWidgetPath* path = gtk_widget_path_copy(gtk_style_context_get_path(parent));
    gtk_widget_path_append_type(path, G_TYPE_NONE);
    gtk_widget_path_iter_set_object_name(path, -1, "check");
    GtkStyleContext* context = gtk_style_context_new();
    gtk_style_context_set_path(context, path);
    gtk_style_context_set_parent(context, parent);
    gtk_widget_path_unref(path);
    // Selected, focused and hover flags are dropped so the box does not take the row's selection
    // look; only checked comes from the row's marks.
    GtkStateFlags state = static_cast<GtkStateFlags>(
        gtk_style_context_get_state(parent) &
        ~(GTK_STATE_FLAG_SELECTED | GTK_STATE_FLAG_FOCUSED | GTK_STATE_FLAG_PRELIGHT));
    if (tk::ListModelMarks(s.model, row) & tk::ListMarkChecked)
        state = static_cast<GtkStateFlags>(state | GTK_STATE_FLAG_CHECKED);
    gtk_style_context_set_state(context, state);
    const int size = CheckSize(s);
    const double left = x + kCellPadX, top = y + (s.rowHeight - size) / 2.0;
    gtk_render_background(context, cr, left, top, size, size);
    gtk_render_frame(context, cr, left, top, size, size);
    gtk_render_check(context, cr, left, top, size, size);
    g_object_unref(context);
}

// The row's picture at the start of column 0 (after its check box), centred in the row and cut
// to the cell; returns where the text begins.
double DrawPicture(cairo_t* cr, double x, double cellEnd, double y, const ViewState& s, int row) {
    cairo_surface_t* picture = tk::ListModelImage(s.model, row);
    if (!picture) return x;
    const int w = cairo_image_surface_get_width(picture);
    const int h = cairo_image_surface_get_height(picture);
    cairo_save(cr);
    cairo_rectangle(cr, x, y, std::max(cellEnd - x, 0.0), s.rowHeight);
    cairo_clip(cr);
    cairo_set_source_surface(cr, picture, x, y + (s.rowHeight - h) / 2.0);
    cairo_paint(cr);
    cairo_restore(cr);
    return x + w + kCellPadX;
}

// Draws only rows in sight. E.g. rows of 20 px at offset 1010: the first is row 50, at top - 10,
// so its upper half is clipped under the header band; the loop stops at the first row below the
// bottom edge.
void DrawRows(GtkWidget* widget, cairo_t* cr, int width, int height) {
    ViewState& s = StateOf(widget);
    const int top = HeaderHeight(widget);
    const int count = RowCount(s);
    const double xoff = s.hadj ? gtk_adjustment_get_value(s.hadj) : 0;
    const double yoff = s.vadj ? gtk_adjustment_get_value(s.vadj) : 0;
    GtkStyleContext* context = gtk_widget_get_style_context(widget);
    // The theme's text colours for normal and selected rows are looked up once per draw. The save
    // and restore around the second lookup leave the widget's context state as it was.
    const GtkStateFlags normal = gtk_style_context_get_state(context);
    GdkRGBA ink, selectedInk;
    gtk_style_context_get_color(context, normal, &ink);
    gtk_style_context_save(context);
    gtk_style_context_set_state(context,
                                static_cast<GtkStateFlags>(normal | GTK_STATE_FLAG_SELECTED));
    gtk_style_context_get_color(context, gtk_style_context_get_state(context), &selectedInk);
    gtk_style_context_restore(context);

    PangoLayout* layout = gtk_widget_create_pango_layout(widget, nullptr);
    if (s.font) pango_layout_set_font_description(layout, s.font);
    // A cell keeps to one line even when its text holds line breaks.
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    cairo_save(cr);
    cairo_rectangle(cr, 0, top, width, std::max(height - top, 0));
    cairo_clip(cr);
    const int first = static_cast<int>(yoff / s.rowHeight);
    // Backgrounds and grid lines span the wider of the columns and the widget, so the row looks
    // whole past the last column.
    const int rowsWidth = std::max(TotalWidth(s), width);
    for (int row = std::max(first, 0); row < count; ++row) {
        const double y = top + static_cast<double>(row) * s.rowHeight - yoff;
        if (y >= height) break;
        const bool selected = RowSelected(s, row);
        if (selected) {
            gtk_style_context_save(context);
            gtk_style_context_set_state(
                context, static_cast<GtkStateFlags>(normal | GTK_STATE_FLAG_SELECTED));
            gtk_render_background(context, cr, -xoff, y, rowsWidth, s.rowHeight);
            gtk_style_context_restore(context);
        }
        double x = -xoff;
        // x advances in the loop step, so a column skipped by continue still moves the position.
        for (size_t c = 0; c < s.columns.size(); x += s.columns[c].width, ++c) {
            const int w = s.columns[c].width;
            // Columns right of the view end the row; those scrolled off the left are skipped.
            if (x >= width) break;
            if (x + w <= 0) continue;
            // A selected row shows the selection, not the cell colours, as GTK's own lists do.
            const int64_t back = tk::ListModelColor(s.model, row, static_cast<int>(c));
            if (!selected && back != tk::kNone) {
                SetSourceColor(cr, static_cast<int32_t>(back));
                cairo_rectangle(cr, x, y, w, s.rowHeight);
                cairo_fill(cr);
            }
            double textX = x + kCellPadX;
            if (c == 0 && s.checks) {
                DrawCheck(widget, cr, x, y, row);
                textX += CheckSize(s) + kCellPadX;
            }
            if (c == 0) textX = DrawPicture(cr, textX, x + w, y, s, row);
            const std::string text = tk::ListModelCell(s.model, row, c);
            if (!text.empty()) {
                SetCellText(layout, text, w);
                cairo_save(cr);
                // One pixel narrower than the column, leaving its last pixel for the grid line.
                cairo_rectangle(cr, x, y, std::max(w - 1, 0), s.rowHeight);
                cairo_clip(cr);
                // A text colour the program set wins; otherwise the text contrasts with the
                // cell's own background, or takes the theme's colour.
                const int64_t front = tk::ListModelTextColor(s.model, row, static_cast<int>(c));
                if (!selected && front != tk::kNone) {
                    SetSourceColor(cr, static_cast<int32_t>(front));
                } else {
                    // Selected rows take the theme's selected text colour; otherwise text on a
                    // cell colour contrasts with it, and plain cells use the theme's.
                    const GdkRGBA cellInk = selected            ? selectedInk
                                            : back != tk::kNone ? InkOn(back)
                                                                : ink;
                    gdk_cairo_set_source_rgba(cr, &cellInk);
                }
                // Vertically centred: e.g. a 23 px row with 17 px text starts the text 3 px down.
                cairo_move_to(cr, textX, y + (s.rowHeight - s.textHeight) / 2.0);
                pango_cairo_show_layout(cr, layout);
                cairo_restore(cr);
            }
            // Column separator at 20% of the text colour, on the cell's last pixel.
            if (s.grid) {
                cairo_set_source_rgba(cr, ink.red, ink.green, ink.blue, 0.2);
                cairo_rectangle(cr, x + w - 1, y, 1, s.rowHeight);
                cairo_fill(cr);
            }
        }
        // Row separator on the row's last pixel, across the full row width.
        if (s.grid) {
            cairo_set_source_rgba(cr, ink.red, ink.green, ink.blue, 0.2);
            cairo_rectangle(cr, -xoff, y + s.rowHeight - 1, rowsWidth, 1);
            cairo_fill(cr);
        }
    }
    cairo_restore(cr);
    g_object_unref(layout);
}

// The column titles over a shaded band, each closed by a line: drawn here rather than by the
// theme, which styles titles only as buttons inside GTK's own tree view.
void DrawHeaders(GtkWidget* widget, cairo_t* cr, int width) {
    ViewState& s = StateOf(widget);
    if (!s.headers) return;
    GtkStyleContext* context = gtk_widget_get_style_context(widget);
    GdkRGBA ink;
    gtk_style_context_get_color(context, gtk_style_context_get_state(context), &ink);
    PangoLayout* layout = gtk_widget_create_pango_layout(widget, nullptr);
    if (s.font) pango_layout_set_font_description(layout, s.font);
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    double x = s.hadj ? -gtk_adjustment_get_value(s.hadj) : 0;
    const int rowsWidth = std::max(TotalWidth(s), width);
    cairo_set_source_rgba(cr, ink.red, ink.green, ink.blue, 0.06);
    cairo_rectangle(cr, x, 0, rowsWidth, s.headerHeight);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, ink.red, ink.green, ink.blue, 0.25);
    cairo_rectangle(cr, x, s.headerHeight - 1, rowsWidth, 1);
    cairo_fill(cr);
    for (const auto& column : s.columns) {
        if (x < width && x + column.width > 0) {
            cairo_set_source_rgba(cr, ink.red, ink.green, ink.blue, 0.25);
            cairo_rectangle(cr, x + column.width - 1, 3, 1, s.headerHeight - 6);
            cairo_fill(cr);
            SetCellText(layout, column.title, column.width);
            cairo_save(cr);
            cairo_rectangle(cr, x, 0, std::max(column.width - 1, 0), s.headerHeight);
            cairo_clip(cr);
            gdk_cairo_set_source_rgba(cr, &ink);
            cairo_move_to(cr, x + kCellPadX, (s.headerHeight - s.textHeight) / 2.0);
            pango_cairo_show_layout(cr, layout);
            cairo_restore(cr);
        }
        x += column.width;
    }
    g_object_unref(layout);
}

// Order matters: rows first, then titles over them.
gboolean Draw(GtkWidget* widget, cairo_t* cr) {
    Measure(widget);
    const int width = gtk_widget_get_allocated_width(widget);
    const int height = gtk_widget_get_allocated_height(widget);
    gtk_render_background(gtk_widget_get_style_context(widget), cr, 0, 0, width, height);
    DrawRows(widget, cr, width, height);
    DrawHeaders(widget, cr, width);
    return FALSE;
}

// The view draws in a GdkWindow of its own at the allocation; registering it routes that window's
// events to this widget.
void Realize(GtkWidget* widget) {
    GtkAllocation a;
    gtk_widget_get_allocation(widget, &a);
    gtk_widget_set_realized(widget, TRUE);
    GdkWindowAttr attributes{};
    attributes.window_type = GDK_WINDOW_CHILD;
    attributes.x = a.x;
    attributes.y = a.y;
    attributes.width = a.width;
    attributes.height = a.height;
    attributes.wclass = GDK_INPUT_OUTPUT;
    attributes.visual = gtk_widget_get_visual(widget);
    // Scrolling is selected but not handled here, so that it reaches the scrolled window.
    attributes.event_mask = gtk_widget_get_events(widget) | GDK_EXPOSURE_MASK |
                            GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                            GDK_POINTER_MOTION_MASK | GDK_KEY_PRESS_MASK | GDK_SCROLL_MASK |
                            GDK_SMOOTH_SCROLL_MASK | GDK_LEAVE_NOTIFY_MASK;
    GdkWindow* window = gdk_window_new(gtk_widget_get_parent_window(widget), &attributes,
                                       GDK_WA_X | GDK_WA_Y | GDK_WA_VISUAL);
    gtk_widget_register_window(widget, window);
    gtk_widget_set_window(widget, window);
    StateOf(widget).edgeCursor = false;
}

// Moves the window only once it exists. Page sizes depend on the allocation, so the adjustments
// are reconfigured.
void SizeAllocate(GtkWidget* widget, GtkAllocation* allocation) {
    gtk_widget_set_allocation(widget, allocation);
    if (gtk_widget_get_realized(widget)) {
        gdk_window_move_resize(gtk_widget_get_window(widget), allocation->x, allocation->y,
                               allocation->width, allocation->height);
    }
    ConfigureAdjustments(widget);
}

// Minimum 1 lets the scrolled window squeeze the view and scroll instead; the natural width is all
// columns.
void PreferredWidth(GtkWidget* widget, gint* minimum, gint* natural) {
    *minimum = 1;
    *natural = std::max(TotalWidth(StateOf(widget)), 1);
}

// Natural height is the header plus four rows; measuring first makes rowHeight valid.
void PreferredHeight(GtkWidget* widget, gint* minimum, gint* natural) {
    Measure(widget);
    *minimum = 1;
    *natural = HeaderHeight(widget) + StateOf(widget).rowHeight * 4;
}

// A theme or font change can change the text height, so rowHeight is cleared and measured again
// before the ranges are recomputed.
void StyleUpdated(GtkWidget* widget) {
    GTK_WIDGET_CLASS(tk_list_view_parent_class)->style_updated(widget);
    StateOf(widget).rowHeight = 0;
    ConfigureAdjustments(widget);
    gtk_widget_queue_resize(widget);
}

// Only acts on a change, and only once the window exists. A null cursor returns to the parent's;
// the window holds its own reference, so ours is dropped.
void SetEdgeCursor(GtkWidget* widget, bool onEdge) {
    GdkWindow* window = gtk_widget_get_window(widget);
    ViewState& s = StateOf(widget);
    if (!window || s.edgeCursor == onEdge) return;
    s.edgeCursor = onEdge;
    GdkCursor* cursor =
        onEdge ? gdk_cursor_new_from_name(gdk_window_get_display(window), "col-resize") : nullptr;
    gdk_window_set_cursor(window, cursor);
    if (cursor) g_object_unref(cursor);
}

// Whether x (widget coordinates) is on the check boxes of column 0.
bool OnCheck(GtkWidget* widget, double x) {
    const ViewState& s = StateOf(widget);
    if (!s.checks || s.columns.empty()) return false;
    const double start = (s.hadj ? -gtk_adjustment_get_value(s.hadj) : 0) + kCellPadX;
    return x >= start && x < start + CheckSize(s) && x < start - kCellPadX + s.columns[0].width;
}

// Flips only the checked bit; the selected bit is kept.
void ToggleChecked(ViewState& s, int row) {
    tk::ListModelSetMarks(s.model, row, tk::ListModelMarks(s.model, row) ^ tk::ListMarkChecked);
}

// Changes only the selected bit; a check mark is kept.
void SetSelectedMark(ViewState& s, int row, bool on) {
    const uint8_t marks = tk::ListModelMarks(s.model, row);
    tk::ListModelSetMarks(
        s.model, row,
        on ? marks | tk::ListMarkSelected : marks & static_cast<uint8_t>(~tk::ListMarkSelected));
}

// Only the rows from the anchor to row selected (the anchor stays); check marks stay.
void SelectRange(ViewState& s, int row) {
    if (s.anchor < 0) s.anchor = row;
    const int count = RowCount(s);
    for (int i = 0; i < count; ++i) {
        if (tk::ListModelMarks(s.model, i) & tk::ListMarkSelected) SetSelectedMark(s, i, false);
    }
    for (int i = std::min(s.anchor, row); i <= std::max(s.anchor, row); ++i)
        SetSelectedMark(s, i, true);
}

// A press on a row of a multi-select list: Ctrl toggles the row, Shift extends from the anchor,
// a plain press selects the row alone; a right press on a selected row keeps the selection.
void ClickMulti(ViewState& s, int row, guint button, guint state) {
    const bool selected = tk::ListModelMarks(s.model, row) & tk::ListMarkSelected;
    // A right press on a selected row leaves the selection whole for whatever the press opens.
    if (button == 3 && selected) return;
    if (state & GDK_CONTROL_MASK) {
        SetSelectedMark(s, row, !selected);
        s.anchor = row;
    } else if (state & GDK_SHIFT_MASK) {
        SelectRange(s, row);
    } else {
        s.anchor = row;
        SelectRange(s, row);
    }
}

// Takes focus so keys reach the view. A left press on a title edge starts a resize; other title
// presses are consumed. Only single presses of button 1 or 3 on a row act, so a double click
// changes nothing more. A left press on a check box toggles only the check; in multi mode the
// marks stay. Either way the row becomes the current row.
gboolean ButtonPress(GtkWidget* widget, GdkEventButton* event) {
    ViewState& s = StateOf(widget);
    if (gtk_widget_get_can_focus(widget) && !gtk_widget_has_focus(widget))
        gtk_widget_grab_focus(widget);
    if (event->y < HeaderHeight(widget)) {
        if (event->type == GDK_BUTTON_PRESS && event->button == 1) {
            s.resizing = EdgeAt(widget, event->x);
            if (s.resizing >= 0) {
                s.resizeFromX = event->x;
                s.resizeFromWidth = s.columns[static_cast<size_t>(s.resizing)].width;
            }
        }
        return TRUE;
    }
    if (event->type == GDK_BUTTON_PRESS && (event->button == 1 || event->button == 3)) {
        const int row = tk::ListViewRowAt(widget, event->x, event->y);
        if (row >= 0) {
            if (event->button == 1 && OnCheck(widget, event->x))
                ToggleChecked(s, row);
            else if (s.multi)
                ClickMulti(s, row, event->button, event->state);
            s.selected = row;
            gtk_widget_queue_draw(widget);
        }
    }
    return TRUE;
}

// Ends any column resize drag.
gboolean ButtonRelease(GtkWidget* widget, GdkEventButton*) {
    StateOf(widget).resizing = -1;
    return TRUE;
}

gboolean Motion(GtkWidget* widget, GdkEventMotion* event) {
    ViewState& s = StateOf(widget);
    // The bound check covers columns replaced during a drag.
    if (s.resizing >= 0 && static_cast<size_t>(s.resizing) < s.columns.size()) {
        // E.g. 120 px at x 300, pointer now at 280: the width becomes 100, never under 1.
        const int width =
            std::max(1, s.resizeFromWidth + static_cast<int>(event->x - s.resizeFromX));
        if (width != s.columns[static_cast<size_t>(s.resizing)].width) {
            s.columns[static_cast<size_t>(s.resizing)].width = width;
            Changed(widget);
        }
        return TRUE;
    }
    // Outside a drag, only the cursor follows title edges.
    SetEdgeCursor(widget, event->y < HeaderHeight(widget) && EdgeAt(widget, event->x) >= 0);
    return FALSE;
}

gboolean Leave(GtkWidget* widget, GdkEventCrossing*) {
    // During a drag the resize cursor stays even when the pointer leaves.
    if (StateOf(widget).resizing < 0) SetEdgeCursor(widget, false);
    return FALSE;
}

// Page is the rows a page holds, at least 1. Keys move from the current row, where none yet counts
// as above row 0, and the result is clamped. E.g. 100 rows, row 95, page 20: Page_Down gives 115,
// clamped to 99. Unknown keys return FALSE and go on to other handlers.
gboolean KeyPress(GtkWidget* widget, GdkEventKey* event) {
    ViewState& s = StateOf(widget);
    const int count = RowCount(s);
    if (count == 0) return FALSE;
    Measure(widget);
    const int page =
        s.vadj ? std::max(1, static_cast<int>(gtk_adjustment_get_page_size(s.vadj)) / s.rowHeight)
               : 1;
    int row = s.selected;
    switch (event->keyval) {
        case GDK_KEY_Up:
        case GDK_KEY_KP_Up:
            row = row < 0 ? 0 : row - 1;
            break;
        case GDK_KEY_Down:
        case GDK_KEY_KP_Down:
            row = row + 1;
            break;
        case GDK_KEY_Page_Up:
        case GDK_KEY_KP_Page_Up:
            row = row - page;
            break;
        case GDK_KEY_Page_Down:
        case GDK_KEY_KP_Page_Down:
            row = row < 0 ? page : row + page;
            break;
        case GDK_KEY_Home:
        case GDK_KEY_KP_Home:
            row = 0;
            break;
        case GDK_KEY_End:
        case GDK_KEY_KP_End:
            row = count - 1;
            break;
        case GDK_KEY_space:
        case GDK_KEY_KP_Space:
            // Space toggles the current row's check only with check boxes on and a valid current
            // row.
            if (!s.checks || s.selected < 0 || s.selected >= count) return FALSE;
            ToggleChecked(s, s.selected);
            g_signal_emit(widget, g_marksChanged, 0);
            return TRUE;
        default:
            return FALSE;
    }
    row = std::clamp(row, 0, count - 1);
    const bool moved = row != s.selected;
    s.selected = row;
    // Moving without Shift resets the anchor, so the range is the new row alone; with Shift it
    // extends from the old anchor.
    if (s.multi && moved) {
        if (!(event->state & GDK_SHIFT_MASK)) s.anchor = row;
        SelectRange(s, row);
    }
    ScrollToRow(widget, s.selected);
    gtk_widget_queue_draw(widget);
    // marks-changed fires only when the current row moved; in single mode that row is the
    // selection.
    if (moved) g_signal_emit(widget, g_marksChanged, 0);
    return TRUE;
}

// Adjustments go through SetAdjustment; policies are only stored.
void SetProperty(GObject* object, guint id, const GValue* value, GParamSpec* spec) {
    GtkWidget* widget = GTK_WIDGET(object);
    ViewState& s = StateOf(widget);
    switch (id) {
        case kPropHAdjustment:
            SetAdjustment(widget, &s.hadj, GTK_ADJUSTMENT(g_value_get_object(value)));
            break;
        case kPropVAdjustment:
            SetAdjustment(widget, &s.vadj, GTK_ADJUSTMENT(g_value_get_object(value)));
            break;
        case kPropHScrollPolicy:
            s.hpolicy = static_cast<GtkScrollablePolicy>(g_value_get_enum(value));
            break;
        case kPropVScrollPolicy:
            s.vpolicy = static_cast<GtkScrollablePolicy>(g_value_get_enum(value));
            break;
        default:
            G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
    }
}

void GetProperty(GObject* object, guint id, GValue* value, GParamSpec* spec) {
    ViewState& s = StateOf(GTK_WIDGET(object));
    switch (id) {
        case kPropHAdjustment:
            g_value_set_object(value, s.hadj);
            break;
        case kPropVAdjustment:
            g_value_set_object(value, s.vadj);
            break;
        case kPropHScrollPolicy:
            g_value_set_enum(value, s.hpolicy);
            break;
        case kPropVScrollPolicy:
            g_value_set_enum(value, s.vpolicy);
            break;
        default:
            G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
    }
}

}  // namespace

// has_window because Realize makes the view's own window; focusable so keys arrive; "view" gives
// it the theme's view background.
static void tk_list_view_init(TkListView* self) {
    self->s = new ViewState;
    gtk_widget_set_has_window(GTK_WIDGET(self), TRUE);
    gtk_widget_set_can_focus(GTK_WIDGET(self), TRUE);
    gtk_style_context_add_class(gtk_widget_get_style_context(GTK_WIDGET(self)), "view");
}

// Dispose may run more than once, so each release nulls its pointer and ReleaseModel returns early
// without a model.
static void tk_list_view_dispose(GObject* object) {
    GtkWidget* widget = GTK_WIDGET(object);
    ViewState& s = StateOf(widget);
    ReleaseModel(widget);
    for (GtkAdjustment** adj : {&s.hadj, &s.vadj}) {
        if (!*adj) continue;
        g_signal_handlers_disconnect_by_data(*adj, widget);
        g_object_unref(*adj);
        *adj = nullptr;
    }
    G_OBJECT_CLASS(tk_list_view_parent_class)->dispose(object);
}

// Frees the font copy and the state; StateOf is unusable after this.
static void tk_list_view_finalize(GObject* object) {
    if (PangoFontDescription* font =
            G_TYPE_CHECK_INSTANCE_CAST(object, tk_list_view_get_type(), TkListView)->s->font)
        pango_font_description_free(font);
    delete G_TYPE_CHECK_INSTANCE_CAST(object, tk_list_view_get_type(), TkListView)->s;
    G_OBJECT_CLASS(tk_list_view_parent_class)->finalize(object);
}

// The four scrollable properties are overridden, not installed; the CSS name "treeview" lets
// themes style it like GTK's own lists.
static void tk_list_view_class_init(TkListViewClass* klass) {
    GObjectClass* object = G_OBJECT_CLASS(klass);
    object->dispose = tk_list_view_dispose;
    object->finalize = tk_list_view_finalize;
    object->set_property = SetProperty;
    object->get_property = GetProperty;
    g_object_class_override_property(object, kPropHAdjustment, "hadjustment");
    g_object_class_override_property(object, kPropVAdjustment, "vadjustment");
    g_object_class_override_property(object, kPropHScrollPolicy, "hscroll-policy");
    g_object_class_override_property(object, kPropVScrollPolicy, "vscroll-policy");
    GtkWidgetClass* widget = GTK_WIDGET_CLASS(klass);
    gtk_widget_class_set_accessible_type(widget, tk::ListViewAccessibleType());
    widget->draw = Draw;
    widget->realize = Realize;
    widget->size_allocate = SizeAllocate;
    widget->get_preferred_width = PreferredWidth;
    widget->get_preferred_height = PreferredHeight;
    widget->style_updated = StyleUpdated;
    widget->button_press_event = ButtonPress;
    widget->button_release_event = ButtonRelease;
    widget->motion_notify_event = Motion;
    widget->leave_notify_event = Leave;
    widget->key_press_event = KeyPress;
    gtk_widget_class_set_css_name(widget, "treeview");
    // Takes no arguments: listeners ask ListViewSelected and ListViewItemStates what changed.
    g_marksChanged = g_signal_new("marks-changed", G_TYPE_FROM_CLASS(klass), G_SIGNAL_RUN_LAST, 0,
                                  nullptr, nullptr, nullptr, G_TYPE_NONE, 0);
}

namespace tk {

// Columns come first, so the Changed run by ListViewSetModel sees them. The view takes its own
// reference to the model; the caller keeps its own.
GtkWidget* ListViewNew(GtkTreeModel* model, std::vector<ListViewColumn> columns) {
    GtkWidget* view = GTK_WIDGET(g_object_new(tk_list_view_get_type(), nullptr));
    ListViewSetColumns(view, std::move(columns));
    ListViewSetModel(view, model);
    return view;
}

// The new model is referenced before the old is released, so setting the same model again never
// drops its last reference. The selection and anchor are reset and the view scrolls to the top.
void ListViewSetModel(GtkWidget* view, GtkTreeModel* model) {
    ViewState& s = StateOf(view);
    if (model) g_object_ref(model);
    ReleaseModel(view);
    s.model = model;
    s.selected = -1;
    s.anchor = -1;
    if (model) {
        s.inserted = g_signal_connect(model, "row-inserted", G_CALLBACK(OnRowInserted), view);
        s.deleted = g_signal_connect(model, "row-deleted", G_CALLBACK(OnRowDeleted), view);
        s.changed = g_signal_connect(model, "row-changed", G_CALLBACK(OnRowChanged), view);
    }
    if (s.vadj) gtk_adjustment_set_value(s.vadj, 0);
    Changed(view);
}

// Returns the model without a new reference.
GtkTreeModel* ListViewModel(GtkWidget* view) { return StateOf(view).model; }

// Widths are raised to at least 1; the natural width changes, hence the resize.
void ListViewSetColumns(GtkWidget* view, std::vector<ListViewColumn> columns) {
    for (auto& c : columns) c.width = std::max(c.width, 1);
    StateOf(view).columns = std::move(columns);
    Changed(view);
    gtk_widget_queue_resize(view);
}

const std::vector<ListViewColumn>& ListViewColumns(GtkWidget* view) {
    return StateOf(view).columns;
}

// The header height changes the vertical page, so the ranges are recomputed.
void ListViewSetHeadersVisible(GtkWidget* view, bool visible) {
    StateOf(view).headers = visible;
    Changed(view);
}

bool ListViewHeadersVisible(GtkWidget* view) { return StateOf(view).headers; }

void ListViewSetGridLines(GtkWidget* view, bool lines) {
    StateOf(view).grid = lines;
    gtk_widget_queue_draw(view);
}

// An index out of range clears the current row. It sets no marks, does not scroll and emits
// nothing.
void ListViewSelect(GtkWidget* view, int row) {
    ViewState& s = StateOf(view);
    const int selected = row >= 0 && row < RowCount(s) ? row : -1;
    if (selected == s.selected) return;
    s.selected = selected;
    gtk_widget_queue_draw(view);
}

// Switching mode leaves the marks and the current row as they are.
void ListViewSetMultiSelect(GtkWidget* view, bool multi) {
    StateOf(view).multi = multi;
    gtk_widget_queue_draw(view);
}

void ListViewSetCheckBoxes(GtkWidget* view, bool checks) {
    StateOf(view).checks = checks;
    gtk_widget_queue_draw(view);
}

// The selected bit comes from RowSelected, so in single mode it reports the current row whatever
// the model's mark says.
int ListViewItemState(GtkWidget* view, int row) {
    const ViewState& s = StateOf(view);
    if (row < 0 || row >= RowCount(s)) return 0;
    return (tk::ListModelMarks(s.model, row) & tk::ListMarkChecked) |
           (RowSelected(s, row) ? tk::ListMarkSelected : 0);
}

// Replaces the row's marks. In single mode the model's selected bit is cleared and the current row
// changes instead. E.g. single mode, state 3 on row 4: row 4 becomes current and its marks are
// just checked.
void ListViewSetItemState(GtkWidget* view, int row, int state) {
    ViewState& s = StateOf(view);
    if (row < 0 || row >= RowCount(s)) return;
    const bool select = (state & tk::ListMarkSelected) != 0;
    uint8_t marks = state & tk::ListMarkChecked ? tk::ListMarkChecked : 0;
    if (s.multi) {
        if (select) marks |= tk::ListMarkSelected;
    } else if (select) {
        ListViewSelect(view, row);
    } else if (s.selected == row) {
        ListViewSelect(view, -1);
    }
    tk::ListModelSetMarks(s.model, row, marks);
}

// One byte per row, as ListViewItemState gives, built in one pass over every row.
std::vector<uint8_t> ListViewItemStates(GtkWidget* view) {
    const ViewState& s = StateOf(view);
    std::vector<uint8_t> states(static_cast<size_t>(RowCount(s)));
    for (int row = 0; row < RowCount(s); ++row) {
        states[static_cast<size_t>(row)] =
            static_cast<uint8_t>((tk::ListModelMarks(s.model, row) & tk::ListMarkChecked) |
                                 (RowSelected(s, row) ? tk::ListMarkSelected : 0));
    }
    return states;
}

// Keeps a copy, so the caller may free its own; null returns to the theme's font. Measuring again
// follows.
void ListViewSetFont(GtkWidget* view, const PangoFontDescription* font) {
    ViewState& s = StateOf(view);
    if (s.font) pango_font_description_free(s.font);
    s.font = font ? pango_font_description_copy(font) : nullptr;
    s.rowHeight = 0;
    Changed(view);
    gtk_widget_queue_resize(view);
}

// A current row at or past the row count reads as -1.
int ListViewSelected(GtkWidget* view) {
    const ViewState& s = StateOf(view);
    return s.selected < RowCount(s) ? s.selected : -1;
}

// Widget coordinates. E.g. a 27 px header, 23 px rows, offset 0 and y 60: floor(33 / 23) = row 1.
// x is checked only against 0, not against the columns' end.
int ListViewRowAt(GtkWidget* view, double x, double y) {
    ViewState& s = StateOf(view);
    const int top = HeaderHeight(view);
    if (y < top || x < 0) return -1;
    const double yoff = s.vadj ? gtk_adjustment_get_value(s.vadj) : 0;
    const double row = std::floor((y - top + yoff) / s.rowHeight);
    return row >= 0 && row < RowCount(s) ? static_cast<int>(row) : -1;
}

// The row's rectangle in widget coordinates, possibly outside the visible area; it is as wide as
// the rows are drawn.
bool ListViewRowArea(GtkWidget* view, int row, GdkRectangle* area) {
    ViewState& s = StateOf(view);
    if (row < 0 || row >= RowCount(s)) return false;
    const double yoff = s.vadj ? gtk_adjustment_get_value(s.vadj) : 0;
    const double xoff = s.hadj ? gtk_adjustment_get_value(s.hadj) : 0;
    area->x = static_cast<int>(-xoff);
    area->y = static_cast<int>(HeaderHeight(view) + static_cast<double>(row) * s.rowHeight - yoff);
    area->width = std::max(TotalWidth(s), gtk_widget_get_allocated_width(view));
    area->height = s.rowHeight;
    return true;
}

int ListViewHeaderHeight(GtkWidget* view) { return HeaderHeight(view); }

}  // namespace tk
