// The tree gadget: text items on levels in a model of our own (tree_gadget_model.h), which
// knows which items are open. GtkTreeView shows the items in sight as a flat list; the expander
// cell draws each row's level and arrow, and the view's own keys and a press on an arrow open
// and close items here. While the view is suspended it is detached and the items go into the
// model without a signal. The common gadget functions reach it through its record.
#include <utility>
#include <vector>

#include "toolkit/gadget_kinds.h"
#include "toolkit/gadget_kinds_internal.h"
#include "toolkit/tree_expander_cell.h"
#include "toolkit/tree_gadget_model.h"
#include "toolkit/tree_gadget_view.h"

namespace tk {
namespace {

struct TreeKind : KindData {
    GtkTreeModel* model = NewTreeRowsModel();
    bool treeSuspended = false;  // the view is detached from the model

    ~TreeKind() override { g_object_unref(model); }

    const std::vector<TreeRow>& Rows() const { return TreeModelRows(model); }

    // The iterator of the item with this index (display order), false when it is out of sight.
    bool NthItem(int item, GtkTreeIter* iter) const { return TreeModelIter(model, item, iter); }

    void SetState(GadgetData& g, int64_t state) override {
        GtkTreeSelection* sel = gtk_tree_view_get_selection(GTK_TREE_VIEW(g.inner));
        GtkTreeIter iter;
        if (state >= 0 && state <= INT32_MAX && NthItem(static_cast<int>(state), &iter))
            gtk_tree_selection_select_iter(sel, &iter);
        else
            gtk_tree_selection_unselect_all(sel);
    }
    int64_t State(GadgetData& g) override {
        GtkTreeIter iter;
        GtkTreeSelection* sel = gtk_tree_view_get_selection(GTK_TREE_VIEW(g.inner));
        if (!gtk_tree_selection_get_selected(sel, nullptr, &iter)) return -1;
        return TreeModelRow(model, &iter);
    }

    int AddItem(GadgetData&, int, std::string text, int sublevel) override {
        return AddTreeModelRow(model, std::move(text), sublevel);
    }
    void ClearItems(GadgetData&) override { ClearTreeModel(model); }
    int CountItems() override { return static_cast<int>(Rows().size()); }
    std::string ItemText(int item, int column) override {
        if (column != 0 || item < 0 || static_cast<size_t>(item) >= Rows().size()) return {};
        return Rows()[static_cast<size_t>(item)].text;
    }
    void SetItemData(int item, int64_t data) override { SetTreeModelData(model, item, data); }
    int64_t ItemData(int item) override {
        if (item < 0 || static_cast<size_t>(item) >= Rows().size()) return 0;
        return Rows()[static_cast<size_t>(item)].data;
    }
};

// The view of a tree gadget and its record, nullptr for any other gadget.
GtkTreeView* TreeView(int gadget, TreeKind** kind) {
    *kind = KindOf<TreeKind>(gadget);
    return *kind ? GTK_TREE_VIEW(FindGadget(gadget)->inner) : nullptr;
}

// The row's level and arrow for the expander cell.
void ShowExpander(GtkTreeViewColumn*, GtkCellRenderer* cell, GtkTreeModel* model, GtkTreeIter* iter,
                  gpointer) {
    const int row = TreeModelRow(model, iter);
    if (row < 0) return;
    const TreeRow& r = TreeModelRows(model)[static_cast<size_t>(row)];
    TreeExpanderCellSet(cell, r.level,
                        r.children.empty() ? TreeExpander::None
                        : r.expanded       ? TreeExpander::Open
                                           : TreeExpander::Closed);
}

// The item under the cursor, -1 for none.
int CursorItem(GtkTreeView* view, TreeKind* k) {
    GtkTreePath* cursor = nullptr;
    gtk_tree_view_get_cursor(view, &cursor, nullptr);
    GtkTreeIter iter;
    const int item = cursor && gtk_tree_model_get_iter(k->model, &iter, cursor)
                         ? TreeModelRow(k->model, &iter)
                         : -1;
    if (cursor) gtk_tree_path_free(cursor);
    return item;
}

// Puts the cursor on an item in sight.
void SetCursorItem(GtkTreeView* view, TreeKind* k, int item) {
    GtkTreePath* path = gtk_tree_path_new_from_indices(TreeModelShownIndex(k->model, item), -1);
    gtk_tree_view_set_cursor(view, path, nullptr, FALSE);
    gtk_tree_path_free(path);
}

// Opens or closes an item as the user asked, with all its descendants too when asked. A cursor
// inside a subtree that closes moves to the item that closed it, as GtkTreeView's does.
void ToggleItem(GtkTreeView* view, TreeKind* k, int item, bool open, bool all) {
    const std::vector<TreeRow>& rows = k->Rows();
    const size_t first = static_cast<size_t>(item);
    size_t end = first + 1;
    while (end < rows.size() && rows[end].level > rows[first].level) ++end;
    if (!open) {
        const int at = CursorItem(view, k);
        if (at > item && static_cast<size_t>(at) < end) SetCursorItem(view, k, item);
    }
    // Descendants first while the item is closed: they change nothing in sight then.
    if (all) {
        SetTreeModelExpanded(k->model, item, false);
        for (size_t d = first + 1; d < end; ++d)
            SetTreeModelExpanded(k->model, static_cast<int>(d), open);
    }
    SetTreeModelExpanded(k->model, item, open);
}

// The view's keys for opening and closing (+, -, *, /, Shift+arrows) act on the cursor's item.
gboolean OnExpandCollapseCursorRow(GtkTreeView* view, gboolean logical, gboolean expand,
                                   gboolean all, gpointer data) {
    TreeKind* k = KindOf<TreeKind>(GPOINTER_TO_INT(data));
    if (!k) return FALSE;
    const int item = CursorItem(view, k);
    if (item < 0 || k->Rows()[static_cast<size_t>(item)].children.empty()) return FALSE;
    if (!logical && gtk_widget_get_direction(GTK_WIDGET(view)) == GTK_TEXT_DIR_RTL)
        expand = !expand;
    ToggleItem(view, k, item, expand, all);
    // GtkTreeView's own handler would answer "not handled" for a list row, and the key would go
    // on to the search entry.
    g_signal_stop_emission_by_name(view, "expand-collapse-cursor-row");
    return TRUE;
}

// Backspace moves the cursor to the item's parent.
gboolean OnSelectCursorParent(GtkTreeView* view, gpointer data) {
    TreeKind* k = KindOf<TreeKind>(GPOINTER_TO_INT(data));
    if (!k) return FALSE;
    const int item = CursorItem(view, k);
    const int parent = item < 0 ? -1 : k->Rows()[static_cast<size_t>(item)].parent;
    if (parent < 0) return FALSE;
    SetCursorItem(view, k, parent);
    g_signal_stop_emission_by_name(view, "select-cursor-parent");
    return TRUE;
}

// A left press on an item's arrow opens or closes it (with Shift, its descendants too) and,
// as on GtkTreeView's own arrows, neither selects nor moves the cursor. The gadget's click
// event was queued by the handler connected before this one.
gboolean OnArrowPress(GtkWidget* widget, GdkEventButton* ev, gpointer data) {
    TreeKind* k = KindOf<TreeKind>(GPOINTER_TO_INT(data));
    GtkTreeView* view = GTK_TREE_VIEW(widget);
    if (!k || ev->type != GDK_BUTTON_PRESS || ev->button != 1 ||
        ev->window != gtk_tree_view_get_bin_window(view))
        return FALSE;
    GtkTreePath* path = nullptr;
    GtkTreeViewColumn* column = nullptr;
    if (!gtk_tree_view_get_path_at_pos(view, static_cast<gint>(ev->x), static_cast<gint>(ev->y),
                                       &path, &column, nullptr, nullptr))
        return FALSE;
    GtkTreeIter iter;
    const int item =
        gtk_tree_model_get_iter(k->model, &iter, path) ? TreeModelRow(k->model, &iter) : -1;
    GdkRectangle area;
    gtk_tree_view_get_cell_area(view, path, column, &area);
    gtk_tree_path_free(path);
    if (item < 0 || k->Rows()[static_cast<size_t>(item)].children.empty()) return FALSE;
    const TreeRow& row = k->Rows()[static_cast<size_t>(item)];
    const int step = TreeExpanderLevelWidth(widget);
    const int arrow = TreeExpanderArrowX(widget, area, row.level);
    if (ev->x < arrow || ev->x >= arrow + step) return FALSE;
    ToggleItem(view, k, item, !row.expanded, (ev->state & GDK_SHIFT_MASK) != 0);
    return TRUE;
}

}  // namespace

int TreeGadget(int number, int window, int x, int y, int width, int height) {
    number = NumberFor(number);
    auto* k = new TreeKind;
    GtkWidget* scrolled = FramedScrolledWindow();
    GtkWidget* view = TreeGadgetViewNew(k->model);
    gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(view), FALSE);
    // The rows' levels and arrows are drawn by the first cell: GtkTreeView draws none for a list.
    GtkTreeViewColumn* column = gtk_tree_view_column_new();
    GtkCellRenderer* expander = TreeExpanderCellNew();
    // Not fixed: each row's indent is its own, not the widest row's.
    gtk_cell_area_box_pack_start(
        GTK_CELL_AREA_BOX(gtk_cell_layout_get_area(GTK_CELL_LAYOUT(column))), expander, FALSE,
        FALSE, FALSE);
    gtk_tree_view_column_set_cell_data_func(column, expander, ShowExpander, nullptr, nullptr);
    gtk_tree_view_column_add_attribute(column, expander, "cell-background-rgba", kTreeBack);
    GtkCellRenderer* text = gtk_cell_renderer_text_new();
    gtk_tree_view_column_pack_start(column, text, TRUE);
    gtk_tree_view_column_set_attributes(column, text, "text", kTreeText, "foreground-rgba",
                                        kTreeFront, "cell-background-rgba", kTreeBack, nullptr);
    gtk_tree_view_append_column(GTK_TREE_VIEW(view), column);
    gtk_container_add(GTK_CONTAINER(scrolled), view);
    ConnectItemButtons(view, number);
    g_signal_connect(view, "button-press-event", G_CALLBACK(OnArrowPress), GINT_TO_POINTER(number));
    g_signal_connect(view, "expand-collapse-cursor-row", G_CALLBACK(OnExpandCollapseCursorRow),
                     GINT_TO_POINTER(number));
    g_signal_connect(view, "select-cursor-parent", G_CALLBACK(OnSelectCursorParent),
                     GINT_TO_POINTER(number));
    return Register(number, window, GadgetTree, scrolled, view, x, y, width, height, k);
}

namespace {

// The tree's record and the item's index, or nullptr for anything else.
TreeKind* TreeItem(int gadget, int item) {
    TreeKind* k = KindOf<TreeKind>(gadget);
    return k && item >= 0 && static_cast<size_t>(item) < k->Rows().size() ? k : nullptr;
}

}  // namespace

void SetGadgetItemText(int gadget, int item, const std::string& text) {
    if (TreeKind* k = TreeItem(gadget, item)) SetTreeModelText(k->model, item, text);
}
void SetGadgetItemColor(int gadget, int item, ItemColorType type, int64_t color) {
    TreeKind* k = TreeItem(gadget, item);
    if (!k) return;
    const GdkRGBA rgba{static_cast<double>(color & 0xFF) / 255.0,
                       static_cast<double>((color >> 8) & 0xFF) / 255.0,
                       static_cast<double>((color >> 16) & 0xFF) / 255.0, 1.0};
    SetTreeModelColor(k->model, item, type == ItemFrontColor ? kTreeFront : kTreeBack,
                      color != kNone ? &rgba : nullptr);
}

int64_t GetGadgetItemColor(int gadget, int item, ItemColorType type) {
    TreeKind* k = TreeItem(gadget, item);
    if (!k) return kNone;
    const TreeRow& row = k->Rows()[static_cast<size_t>(item)];
    if (!(type == ItemFrontColor ? row.hasFront : row.hasBack)) return kNone;
    return static_cast<int64_t>((type == ItemFrontColor ? row.front : row.back) & 0xFFFFFF);
}

void SetGadgetItemState(int gadget, int item, int state) {
    if (KindData* own = Kind(gadget); own && own->SetItemState(*FindGadget(gadget), item, state))
        return;
    TreeKind* k = TreeItem(gadget, item);
    const int wanted = state & (ItemExpanded | ItemCollapsed);
    if (!k || !wanted) return;
    SetTreeModelExpanded(k->model, item, wanted != ItemCollapsed);
}

void SuspendGadgetItemView(int gadget, bool suspended) {
    TreeKind* k = nullptr;
    GtkTreeView* view = TreeView(gadget, &k);
    if (!view || k->treeSuspended == suspended) return;
    k->treeSuspended = suspended;
    if (suspended) {
        gtk_tree_view_set_model(view, nullptr);
        SetTreeModelWatched(k->model, false);
        return;
    }
    SetTreeModelWatched(k->model, true);
    gtk_tree_view_set_model(view, k->model);
}

// An item with children is open when it shows them: asked to open, and in sight itself.
int GetGadgetItemState(int gadget, int item) {
    int state = 0;
    if (KindData* own = Kind(gadget); own && own->ItemState(*FindGadget(gadget), item, &state))
        return state;
    TreeKind* k = TreeItem(gadget, item);
    if (!k || k->Rows()[static_cast<size_t>(item)].children.empty()) return 0;
    const bool open =
        k->Rows()[static_cast<size_t>(item)].expanded && TreeModelShownIndex(k->model, item) >= 0;
    return open ? ItemExpanded : ItemCollapsed;
}

int testing::TreeItemLevel(int gadget, int item) {
    TreeKind* k = TreeItem(gadget, item);
    return k ? k->Rows()[static_cast<size_t>(item)].level : -1;
}

}  // namespace tk
