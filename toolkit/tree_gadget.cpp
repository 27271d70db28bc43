// The tree gadget: text items on levels in a model of our own (tree_gadget_model.h), with the
// expansion asked for each item. While the view is suspended it is detached and the items go
// into the model without a signal; when it resumes, the rows asked to open are opened top-down.
// The common gadget functions reach it through its record.
#include <vector>

#include "toolkit/gadget_kinds.h"
#include "toolkit/gadget_kinds_internal.h"
#include "toolkit/tree_gadget_model.h"

namespace tk {
namespace {

struct TreeKind : KindData {
    GtkTreeModel* model = NewTreeRowsModel();
    // The expansion asked for each item, in display order.
    std::vector<uint8_t> treeStates;
    bool treeSuspended = false;  // the view is detached from the model

    ~TreeKind() override { g_object_unref(model); }

    const std::vector<TreeRow>& Rows() const { return TreeModelRows(model); }

    // The iterator of the item with this index (display order).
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

    int AddItem(GadgetData&, int, const std::string& text, int sublevel) override {
        const int row = AddTreeModelRow(model, text, sublevel);
        treeStates.push_back(0);
        return row;
    }
    void ClearItems(GadgetData&) override {
        ClearTreeModel(model);
        treeStates.clear();
    }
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

}  // namespace

int TreeGadget(int number, int window, int x, int y, int width, int height) {
    number = NumberFor(number);
    auto* k = new TreeKind;
    GtkWidget* scrolled = FramedScrolledWindow();
    GtkWidget* view = gtk_tree_view_new_with_model(k->model);
    gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(view), FALSE);
    gtk_tree_view_append_column(
        GTK_TREE_VIEW(view),
        gtk_tree_view_column_new_with_attributes("", gtk_cell_renderer_text_new(), "text",
                                                 kTreeText, "foreground-rgba", kTreeFront,
                                                 "cell-background-rgba", kTreeBack, nullptr));
    gtk_container_add(GTK_CONTAINER(scrolled), view);
    g_signal_connect(view, "button-press-event", G_CALLBACK(OnItemButton), GINT_TO_POINTER(number));
    return Register(number, window, GadgetTree, scrolled, view, x, y, width, height, k);
}

namespace {

// True for a top-level row and for a row whose parent is expanded (and so shown itself).
bool ParentShowsChildren(GtkTreeView* view, GtkTreePath* path) {
    if (gtk_tree_path_get_depth(path) <= 1) return true;
    GtkTreePath* parent = gtk_tree_path_copy(path);
    gtk_tree_path_up(parent);
    const bool shown = gtk_tree_view_row_expanded(view, parent);
    gtk_tree_path_free(parent);
    return shown;
}

GtkTreePath* ItemPath(TreeKind* k, size_t item) {
    GtkTreeIter iter;
    k->NthItem(static_cast<int>(item), &iter);
    return gtk_tree_model_get_path(k->model, &iter);
}

// Shows the item as the state asked for it says, when its parent shows its children (GTK
// ignores expanding a row that is hidden); an item that opens shows its descendants as they
// were asked for, top-down, since GTK opens every child row collapsed.
void ApplyItemState(GtkTreeView* view, TreeKind* k, size_t item) {
    if (k->treeSuspended) return;
    GtkTreePath* path = ItemPath(k, item);
    const bool shown = ParentShowsChildren(view, path);
    if (shown && k->treeStates[item] == ItemCollapsed) gtk_tree_view_collapse_row(view, path);
    const bool opened =
        shown && k->treeStates[item] == ItemExpanded && gtk_tree_view_expand_row(view, path, FALSE);
    gtk_tree_path_free(path);
    if (!opened) return;
    const std::vector<TreeRow>& rows = k->Rows();
    for (size_t d = item + 1; d < rows.size() && rows[d].level > rows[item].level; ++d) {
        if (k->treeStates[d] != ItemExpanded) continue;
        GtkTreePath* child = ItemPath(k, d);
        if (ParentShowsChildren(view, child)) gtk_tree_view_expand_row(view, child, FALSE);
        gtk_tree_path_free(child);
    }
}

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
    const GdkRGBA& rgba = type == ItemFrontColor ? row.front : row.back;
    auto byte = [](double v) { return static_cast<int64_t>(v * 255.0 + 0.5); };
    return byte(rgba.red) | (byte(rgba.green) << 8) | (byte(rgba.blue) << 16);
}

void SetGadgetItemState(int gadget, int item, int state) {
    if (KindData* own = Kind(gadget); own && own->SetItemState(*FindGadget(gadget), item, state))
        return;
    TreeKind* k = nullptr;
    GtkTreeView* view = TreeView(gadget, &k);
    if (!view || item < 0 || static_cast<size_t>(item) >= k->treeStates.size()) return;
    const int wanted = state & (ItemExpanded | ItemCollapsed);
    if (!wanted) return;
    k->treeStates[static_cast<size_t>(item)] =
        static_cast<uint8_t>(wanted == ItemCollapsed ? ItemCollapsed : ItemExpanded);
    ApplyItemState(view, k, static_cast<size_t>(item));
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
    // Top-down: a row opens only when its parent shows it. Each row's path and whether its
    // parent is open follow from the row before it, and the model finds a row by its path in one
    // step per level.
    const std::vector<TreeRow>& rows = k->Rows();
    std::vector<gint> indices;  // the path of the current row
    std::vector<bool> open;     // open[d]: the row's ancestor at depth d shows its children
    for (size_t i = 0; i < rows.size(); ++i) {
        const size_t level = static_cast<size_t>(rows[i].level);
        indices.resize(level + 1);
        indices[level] = rows[i].position;
        open.resize(level + 1);
        open[level] = false;
        const bool shown = level == 0 || open[level - 1];
        if (!shown || k->treeStates[i] != ItemExpanded || rows[i].children.empty()) continue;
        GtkTreePath* path = gtk_tree_path_new_from_indicesv(indices.data(), indices.size());
        open[level] = gtk_tree_view_expand_row(view, path, FALSE);
        gtk_tree_path_free(path);
    }
}

int GetGadgetItemState(int gadget, int item) {
    int state = 0;
    if (KindData* own = Kind(gadget); own && own->ItemState(*FindGadget(gadget), item, &state))
        return state;
    TreeKind* k = nullptr;
    GtkTreeView* view = TreeView(gadget, &k);
    if (!view || item < 0 || static_cast<size_t>(item) >= k->Rows().size() ||
        k->Rows()[static_cast<size_t>(item)].children.empty())
        return 0;
    GtkTreePath* path = ItemPath(k, static_cast<size_t>(item));
    const bool expanded = gtk_tree_view_row_expanded(view, path);
    gtk_tree_path_free(path);
    return expanded ? ItemExpanded : ItemCollapsed;
}

}  // namespace tk
