// The tree gadget's expander cell (toolkit/tree_expander_cell.h).
#include "toolkit/tree_expander_cell.h"

namespace tk {
namespace {

struct TkTreeExpanderCell {
    GtkCellRenderer parent;
    int level;
    TreeExpander expander;
};

struct TkTreeExpanderCellClass {
    GtkCellRendererClass parent_class;
};

G_DEFINE_TYPE(TkTreeExpanderCell, tk_tree_expander_cell, GTK_TYPE_CELL_RENDERER)

TkTreeExpanderCell* Self(GtkCellRenderer* cell) {
    // The cast works because the GtkCellRenderer parent is the struct's first member, so the
    // renderer pointer and the instance pointer are the same address.
    return reinterpret_cast<TkTreeExpanderCell*>(cell);
}

void tk_tree_expander_cell_init(TkTreeExpanderCell* self) {
    // A fresh cell draws no arrow and takes one level's width until TreeExpanderCellSet gives it a
    // row.
    self->level = 0;
    self->expander = TreeExpander::None;
}

int ArrowSize(GtkWidget* widget) {
    // Starts at 14 so the value is defined before the style lookup writes it.
    gint size = 14;
    gtk_widget_style_get(widget, "expander-size", &size, nullptr);
    return size;
}

void GetPreferredWidth(GtkCellRenderer* cell, GtkWidget* widget, gint* minimum, gint* natural) {
    // One level for each ancestor plus one for the arrow's own slot, even on rows without an
    // arrow, so leaf text lines up with its siblings; level 2 with a 16-pixel step gives 48.
    const int width = (Self(cell)->level + 1) * TreeExpanderLevelWidth(widget);
    if (minimum) *minimum = width;
    if (natural) *natural = width;
}

void GetPreferredHeight(GtkCellRenderer*, GtkWidget* widget, gint* minimum, gint* natural) {
    const int height = ArrowSize(widget);
    if (minimum) *minimum = height;
    if (natural) *natural = height;
}

// The arrow in the last level's place, over the row's whole height, turned by the theme for an
// open row (the "checked" state), as GtkTreeView draws it.
void Render(GtkCellRenderer* cell, cairo_t* cr, GtkWidget* widget, const GdkRectangle*,
            const GdkRectangle* area, GtkCellRendererState) {
    const TkTreeExpanderCell* self = Self(cell);
    // A row without children draws nothing but keeps its measured width, so the indent stays.
    if (self->expander == TreeExpander::None) return;
    const int step = TreeExpanderLevelWidth(widget);
    const int x = TreeExpanderArrowX(widget, *area, self->level);
    GtkStyleContext* context = gtk_widget_get_style_context(widget);
    // Save and restore keep the changed state and the expander class from leaking into the other
    // cells drawn with the same context.
    gtk_style_context_save(context);
    GtkStateFlags state = gtk_widget_get_state_flags(widget);
    // The checked flag is cleared for a closed row too, since the widget's own state may already
    // carry it.
    state = static_cast<GtkStateFlags>(self->expander == TreeExpander::Open
                                           ? state | GTK_STATE_FLAG_CHECKED
                                           : state & ~GTK_STATE_FLAG_CHECKED);
    gtk_style_context_set_state(context, state);
    gtk_style_context_add_class(context, GTK_STYLE_CLASS_EXPANDER);
    gtk_render_expander(context, cr, x, area->y, step, area->height);
    gtk_style_context_restore(context);
}

void tk_tree_expander_cell_class_init(TkTreeExpanderCellClass* klass) {
    GtkCellRendererClass* cell = GTK_CELL_RENDERER_CLASS(klass);
    cell->get_preferred_width = GetPreferredWidth;
    cell->get_preferred_height = GetPreferredHeight;
    cell->render = Render;
}

}  // namespace

GtkCellRenderer* TreeExpanderCellNew() {
    return GTK_CELL_RENDERER(g_object_new(tk_tree_expander_cell_get_type(), nullptr));
}

void TreeExpanderCellSet(GtkCellRenderer* cell, int level, TreeExpander expander) {
    // The cell holds one row at a time, so this must run right before each row is measured or
    // drawn.
    Self(cell)->level = level;
    Self(cell)->expander = expander;
}

// GtkTreeView's width of a level: the arrow's size and half the separator of cells.
int TreeExpanderLevelWidth(GtkWidget* view) {
    gint separator = 0;
    gtk_widget_style_get(view, "horizontal-separator", &separator, nullptr);
    // An arrow size of 14 and a separator of 4 give a 16-pixel level.
    return ArrowSize(view) + separator / 2;
}

int TreeExpanderArrowX(GtkWidget* view, const GdkRectangle& area, int level) {
    const int step = TreeExpanderLevelWidth(view);
    // Right to left, levels count from the area's right edge: x 0, width 200, level 1 and step 16
    // give 168, while left to right gives 16.
    return gtk_widget_get_direction(view) == GTK_TEXT_DIR_RTL
               ? area.x + area.width - (level + 1) * step
               : area.x + level * step;
}

}  // namespace tk
