// The tree gadget's view and its accessible object (toolkit/tree_gadget_view.h).
#include "toolkit/tree_gadget_view.h"

#include <gtk/gtk-a11y.h>

#include <vector>

#include "toolkit/tree_gadget_model.h"

namespace tk {
namespace {

// Adds no state of its own; the subtype exists so that its class can name the accessible type
// below.
struct TkTreeGadgetView {
    GtkTreeView parent;
};
struct TkTreeGadgetViewClass {
    GtkTreeViewClass parent_class;
};
struct TkTreeGadgetViewAccessible {
    GtkTreeViewAccessible parent;
};
struct TkTreeGadgetViewAccessibleClass {
    GtkTreeViewAccessibleClass parent_class;
};

void CellParentInit(GtkCellAccessibleParentIface* iface);

G_DEFINE_TYPE(TkTreeGadgetView, tk_tree_gadget_view, GTK_TYPE_TREE_VIEW)
G_DEFINE_TYPE_WITH_CODE(TkTreeGadgetViewAccessible, tk_tree_gadget_view_accessible,
                        GTK_TYPE_TREE_VIEW_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(GTK_TYPE_CELL_ACCESSIBLE_PARENT, CellParentInit))

// GtkTreeViewAccessible's own answers, which ours extend.
GtkCellAccessibleParentIface* g_treeViewCells = nullptr;

void tk_tree_gadget_view_init(TkTreeGadgetView*) {}
void tk_tree_gadget_view_class_init(TkTreeGadgetViewClass* klass) {
    // GTK builds this accessible type for each view of this class, so screen readers get the
    // expander states that the flat model cannot report through its rows.
    gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass),
                                         tk_tree_gadget_view_accessible_get_type());
}
void tk_tree_gadget_view_accessible_init(TkTreeGadgetViewAccessible*) {}
void tk_tree_gadget_view_accessible_class_init(TkTreeGadgetViewAccessibleClass*) {}

// The model's row of an accessible cell, -1 for none.
int CellRow(GtkCellAccessibleParent* parent, GtkCellAccessible* cell, GtkTreeModel** model) {
    GtkWidget* view = gtk_accessible_get_widget(GTK_ACCESSIBLE(parent));
    *model = view ? gtk_tree_view_get_model(GTK_TREE_VIEW(view)) : nullptr;
    if (!*model) return -1;
    gint row = -1, column = -1;
    // The inherited answer gives the cell's index in the view's flat list, and g_treeViewCells
    // must already be set by CellParentInit.
    g_treeViewCells->get_cell_position(parent, cell, &row, &column);
    GtkTreeIter iter;
    // With no parent iterator the model's nth child is the nth row in sight, so a row index of 3
    // maps to shown[3] and then to that row's index among all rows.
    if (row < 0 || !gtk_tree_model_iter_nth_child(*model, &iter, nullptr, row)) return -1;
    return TreeModelRow(*model, &iter);
}

GtkCellRendererState RendererState(GtkCellAccessibleParent* parent, GtkCellAccessible* cell) {
    // GtkTreeView's own state never carries the expander flags here, because the model reports no
    // children, so they are added from the row itself.
    int state = g_treeViewCells->get_renderer_state(parent, cell);
    GtkTreeModel* model = nullptr;
    const int row = CellRow(parent, cell, &model);
    if (row >= 0) {
        const TreeRow& r = TreeModelRows(model)[static_cast<size_t>(row)];
        if (!r.children.empty()) state |= GTK_CELL_RENDERER_EXPANDABLE;
        if (!r.children.empty() && r.expanded) state |= GTK_CELL_RENDERER_EXPANDED;
    }
    return static_cast<GtkCellRendererState>(state);
}

void ExpandCollapse(GtkCellAccessibleParent* parent, GtkCellAccessible* cell) {
    GtkTreeModel* model = nullptr;
    const int row = CellRow(parent, cell, &model);
    if (row < 0) return;
    const TreeRow& r = TreeModelRows(model)[static_cast<size_t>(row)];
    // Toggles the row, and the model then inserts or removes its descendants in sight; rows
    // without children are left as they are.
    if (!r.children.empty()) SetTreeModelExpanded(model, row, !r.expanded);
}

void CellParentInit(GtkCellAccessibleParentIface* iface) {
    // The parent's table is kept before two entries are replaced, so the other entries stay
    // GtkTreeView's and ours can still call it.
    g_treeViewCells =
        static_cast<GtkCellAccessibleParentIface*>(g_type_interface_peek_parent(iface));
    iface->get_renderer_state = RendererState;
    iface->expand_collapse = ExpandCollapse;
}

}  // namespace

GtkWidget* TreeGadgetViewNew(GtkTreeModel* model) {
    return GTK_WIDGET(g_object_new(tk_tree_gadget_view_get_type(), "model", model, nullptr));
}

}  // namespace tk
