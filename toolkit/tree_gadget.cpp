// The tree gadget: text items on levels in a tree store, with the expansion asked for each item,
// and the pending items added while the view is suspended, stored in one pass when it resumes.
// The common gadget functions reach it through its record.
#include <algorithm>
#include <optional>
#include <vector>

#include "toolkit/gadget_kinds.h"
#include "toolkit/gadget_kinds_internal.h"

namespace tk {
namespace {

// Columns of a tree's store: the text, the item data, and the text and background colours
// (unset when the item has none).
enum TreeColumn : int { kTreeText, kTreeData, kTreeFront, kTreeBack, kTreeColumns };

struct TreeKind : KindData {
    // The last item added on each level, the parents of the next items; every item in display
    // order (a tree store's iterators persist) with its level and the expansion asked for it.
    GtkTreeStore* treeStore =
        gtk_tree_store_new(kTreeColumns, G_TYPE_STRING, G_TYPE_INT64, GDK_TYPE_RGBA, GDK_TYPE_RGBA);
    std::vector<GtkTreeIter> lastOnLevel;
    std::vector<GtkTreeIter> treeItems;
    std::vector<int> treeLevels;
    std::vector<uint8_t> treeStates;
    bool treeSuspended = false;  // the view is detached from the store
    // Items added while suspended, put into the store when the view resumes.
    struct PendingRow {
        std::string text;
        std::optional<GdkRGBA> front, back;
    };
    std::vector<PendingRow> pendingRows;

    ~TreeKind() override { g_object_unref(treeStore); }

    // The iterator of the item with this index (display order).
    bool NthItem(int item, GtkTreeIter* iter) const {
        if (item < 0 || static_cast<size_t>(item) >= treeItems.size()) return false;
        *iter = treeItems[static_cast<size_t>(item)];
        return true;
    }

    void SetState(GadgetData& g, int64_t state) override {
        GtkTreeSelection* sel = gtk_tree_view_get_selection(GTK_TREE_VIEW(g.inner));
        GtkTreeIter iter;
        if (NthItem(static_cast<int>(state), &iter))
            gtk_tree_selection_select_iter(sel, &iter);
        else
            gtk_tree_selection_unselect_all(sel);
    }
    int64_t State(GadgetData& g) override {
        GtkTreeIter iter;
        GtkTreeSelection* sel = gtk_tree_view_get_selection(GTK_TREE_VIEW(g.inner));
        if (!gtk_tree_selection_get_selected(sel, nullptr, &iter)) return -1;
        for (size_t i = 0; i < treeItems.size(); ++i) {
            if (treeItems[i].user_data == iter.user_data) return static_cast<int64_t>(i);
        }
        return -1;
    }

    int AddItem(GadgetData&, int, const std::string& text, int sublevel) override;
    void ClearItems(GadgetData&) override {
        gtk_tree_store_clear(treeStore);
        lastOnLevel.clear();
        treeItems.clear();
        treeLevels.clear();
        treeStates.clear();
        pendingRows.clear();
    }
    int CountItems() override { return static_cast<int>(treeLevels.size()); }
    std::string ItemText(int item, int column) override {
        GtkTreeIter iter;
        if (column != 0 || !NthItem(item, &iter)) return {};
        gchar* text = nullptr;
        gtk_tree_model_get(GTK_TREE_MODEL(treeStore), &iter, kTreeText, &text, -1);
        std::string out = text ? text : "";
        g_free(text);
        return out;
    }
    void SetItemData(int item, int64_t data) override {
        GtkTreeIter iter;
        if (NthItem(item, &iter)) gtk_tree_store_set(treeStore, &iter, kTreeData, data, -1);
    }
    int64_t ItemData(int item) override {
        GtkTreeIter iter;
        if (!NthItem(item, &iter)) return 0;
        gint64 data = 0;
        gtk_tree_model_get(GTK_TREE_MODEL(treeStore), &iter, kTreeData, &data, -1);
        return data;
    }
};

int TreeKind::AddItem(GadgetData&, int, const std::string& text, int sublevel) {
    TreeKind* k = this;
    if (sublevel < 0) sublevel = 0;
    if (k->treeSuspended) {
        const int deepest = k->treeLevels.empty() ? 0 : k->treeLevels.back() + 1;
        k->pendingRows.push_back({text, std::nullopt, std::nullopt});
        k->treeLevels.push_back(sublevel < deepest ? sublevel : deepest);
        k->treeStates.push_back(0);
        return static_cast<int>(k->treeLevels.size()) - 1;
    }
    if (static_cast<size_t>(sublevel) > k->lastOnLevel.size())
        sublevel = static_cast<int>(k->lastOnLevel.size());
    GtkTreeIter iter;
    GtkTreeIter* parent =
        sublevel > 0 ? &k->lastOnLevel[static_cast<size_t>(sublevel - 1)] : nullptr;
    // After the last item of this level under the same parent (none: the parent's first child);
    // appending would walk all siblings each time.
    GtkTreeIter* previous = static_cast<size_t>(sublevel) < k->lastOnLevel.size()
                                ? &k->lastOnLevel[static_cast<size_t>(sublevel)]
                                : nullptr;
    gtk_tree_store_insert_after(k->treeStore, &iter, parent, previous);
    gtk_tree_store_set(k->treeStore, &iter, kTreeText, text.c_str(), kTreeData, int64_t{0}, -1);
    k->lastOnLevel.resize(static_cast<size_t>(sublevel));
    k->lastOnLevel.push_back(iter);
    k->treeItems.push_back(iter);
    k->treeLevels.push_back(sublevel);
    k->treeStates.push_back(0);
    return static_cast<int>(k->treeItems.size()) - 1;
}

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
    GtkWidget* view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(k->treeStore));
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

// The tree's store and the iterator of the item, or nullptr for anything else.
GtkTreeStore* TreeItem(int gadget, int item, GtkTreeView** view, TreeKind** kind,
                       GtkTreeIter* iter) {
    *view = TreeView(gadget, kind);
    if (!*view || !(*kind)->NthItem(item, iter)) return nullptr;
    return (*kind)->treeStore;
}

// The item added while the view was suspended and not yet stored, or nullptr.
TreeKind::PendingRow* PendingItem(int gadget, int item) {
    auto* k = KindOf<TreeKind>(gadget);
    if (!k || !k->treeSuspended || item < 0) return nullptr;
    const size_t stored = k->treeItems.size();
    if (static_cast<size_t>(item) < stored ||
        static_cast<size_t>(item) >= stored + k->pendingRows.size()) {
        return nullptr;
    }
    return &k->pendingRows[static_cast<size_t>(item) - stored];
}

// Puts the pending items into an empty store. A tree store finds a row's path by counting its
// earlier siblings on every insert, so appending costs the square of the siblings; here every
// row is inserted as its parent's first child while its earlier siblings do not exist yet
// (siblings in reverse order, each one's subtree right after it), which keeps each insert at the
// cost of its depth.
void StoreRowsIntoEmptyStore(TreeKind* k) {
    const size_t n = k->pendingRows.size();
    std::vector<std::vector<size_t>> children(n + 1);  // index n: the top level
    std::vector<size_t> open;                          // the last row of each level so far
    for (size_t r = 0; r < n; ++r) {
        const size_t level = static_cast<size_t>(k->treeLevels[r]);
        open.resize(level);
        children[level == 0 ? n : open[level - 1]].push_back(r);
        open.push_back(r);
    }
    k->treeItems.assign(n, GtkTreeIter{});
    struct Frame {
        GtkTreeIter parent;
        bool hasParent;
        size_t list;  // index into children
        size_t left;
    };
    std::vector<Frame> stack{{GtkTreeIter{}, false, n, children[n].size()}};
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.left == 0) {
            stack.pop_back();
            continue;
        }
        const size_t r = children[f.list][--f.left];
        const TreeKind::PendingRow& row = k->pendingRows[r];
        GtkTreeIter iter;
        gtk_tree_store_insert_with_values(k->treeStore, &iter, f.hasParent ? &f.parent : nullptr, 0,
                                          kTreeText, row.text.c_str(), kTreeData, int64_t{0},
                                          kTreeFront, row.front ? &*row.front : nullptr, kTreeBack,
                                          row.back ? &*row.back : nullptr, -1);
        k->treeItems[r] = iter;
        if (!children[r].empty()) stack.push_back({iter, true, r, children[r].size()});
    }
    k->lastOnLevel.clear();
    for (size_t r = 0; r < n; ++r) {
        k->lastOnLevel.resize(static_cast<size_t>(k->treeLevels[r]));
        k->lastOnLevel.push_back(k->treeItems[r]);
    }
}

// Moves the items added while suspended into the store.
void StorePendingRows(TreeKind* k) {
    if (k->pendingRows.empty()) return;
    if (k->treeItems.empty()) {
        StoreRowsIntoEmptyStore(k);
    } else {
        // Behind existing items: one by one, as if added now.
        const size_t first = k->treeItems.size();
        for (size_t r = 0; r < k->pendingRows.size(); ++r) {
            const TreeKind::PendingRow& row = k->pendingRows[r];
            const size_t level = static_cast<size_t>(k->treeLevels[first + r]);
            GtkTreeIter iter;
            GtkTreeIter* parent = level > 0 ? &k->lastOnLevel[level - 1] : nullptr;
            GtkTreeIter* previous =
                level < k->lastOnLevel.size() ? &k->lastOnLevel[level] : nullptr;
            gtk_tree_store_insert_after(k->treeStore, &iter, parent, previous);
            gtk_tree_store_set(k->treeStore, &iter, kTreeText, row.text.c_str(), kTreeFront,
                               row.front ? &*row.front : nullptr, kTreeBack,
                               row.back ? &*row.back : nullptr, -1);
            k->lastOnLevel.resize(level);
            k->lastOnLevel.push_back(iter);
            k->treeItems.push_back(iter);
        }
    }
    k->pendingRows.clear();
}

// True for a top-level row and for a row whose parent is expanded (and so shown itself).
bool ParentShowsChildren(GtkTreeView* view, GtkTreePath* path) {
    if (gtk_tree_path_get_depth(path) <= 1) return true;
    GtkTreePath* parent = gtk_tree_path_copy(path);
    gtk_tree_path_up(parent);
    const bool shown = gtk_tree_view_row_expanded(view, parent);
    gtk_tree_path_free(parent);
    return shown;
}

// Shows the item as the state asked for it says, when its parent shows its children (GTK
// ignores expanding a row that is hidden); an item that opens shows its descendants as they
// were asked for, top-down, since GTK opens every child row collapsed.
void ApplyItemState(GtkTreeView* view, TreeKind* k, size_t item) {
    if (k->treeSuspended) return;
    GtkTreePath* path = gtk_tree_model_get_path(GTK_TREE_MODEL(k->treeStore), &k->treeItems[item]);
    const bool shown = ParentShowsChildren(view, path);
    if (shown && k->treeStates[item] == ItemCollapsed) gtk_tree_view_collapse_row(view, path);
    const bool opened =
        shown && k->treeStates[item] == ItemExpanded && gtk_tree_view_expand_row(view, path, FALSE);
    gtk_tree_path_free(path);
    if (!opened) return;
    for (size_t d = item + 1; d < k->treeItems.size() && k->treeLevels[d] > k->treeLevels[item];
         ++d) {
        if (k->treeStates[d] != ItemExpanded) continue;
        GtkTreePath* child =
            gtk_tree_model_get_path(GTK_TREE_MODEL(k->treeStore), &k->treeItems[d]);
        if (ParentShowsChildren(view, child)) gtk_tree_view_expand_row(view, child, FALSE);
        gtk_tree_path_free(child);
    }
}

}  // namespace

void SetGadgetItemText(int gadget, int item, const std::string& text) {
    if (TreeKind::PendingRow* row = PendingItem(gadget, item)) {
        row->text = text;
        return;
    }
    GtkTreeView* view = nullptr;
    TreeKind* k = nullptr;
    GtkTreeIter iter;
    if (GtkTreeStore* store = TreeItem(gadget, item, &view, &k, &iter)) {
        gtk_tree_store_set(store, &iter, kTreeText, text.c_str(), -1);
    }
}

void SetGadgetItemColor(int gadget, int item, ItemColorType type, int64_t color) {
    std::optional<GdkRGBA> rgba;
    if (color != kNone) {
        rgba = GdkRGBA{static_cast<double>(color & 0xFF) / 255.0,
                       static_cast<double>((color >> 8) & 0xFF) / 255.0,
                       static_cast<double>((color >> 16) & 0xFF) / 255.0, 1.0};
    }
    if (TreeKind::PendingRow* row = PendingItem(gadget, item)) {
        (type == ItemFrontColor ? row->front : row->back) = rgba;
        return;
    }
    GtkTreeView* view = nullptr;
    TreeKind* k = nullptr;
    GtkTreeIter iter;
    GtkTreeStore* store = TreeItem(gadget, item, &view, &k, &iter);
    if (!store) return;
    gtk_tree_store_set(store, &iter, type == ItemFrontColor ? kTreeFront : kTreeBack,
                       rgba ? &*rgba : nullptr, -1);
}

int64_t GetGadgetItemColor(int gadget, int item, ItemColorType type) {
    GtkTreeView* view = nullptr;
    TreeKind* k = nullptr;
    GtkTreeIter iter;
    GtkTreeStore* store = TreeItem(gadget, item, &view, &k, &iter);
    if (!store) return kNone;
    GdkRGBA* rgba = nullptr;
    gtk_tree_model_get(GTK_TREE_MODEL(store), &iter,
                       type == ItemFrontColor ? kTreeFront : kTreeBack, &rgba, -1);
    if (!rgba) return kNone;
    auto byte = [](double v) { return static_cast<int64_t>(v * 255.0 + 0.5); };
    int64_t color = byte(rgba->red) | (byte(rgba->green) << 8) | (byte(rgba->blue) << 16);
    gdk_rgba_free(rgba);
    return color;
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
        return;
    }
    StorePendingRows(k);
    gtk_tree_view_set_model(view, GTK_TREE_MODEL(k->treeStore));
    // Top-down: a row opens only when its parent shows it. The items are in tree order with
    // their levels, so each row's path and whether its parent is open follow from the row
    // before it: asking the store for a path walks the row's siblings, which made a wide
    // tree quadratic.
    std::vector<gint> indices;  // the path of the current row
    std::vector<bool> open;     // open[d]: the row's ancestor at depth d shows its children
    for (size_t i = 0; i < k->treeItems.size(); ++i) {
        const size_t level =
            std::min(static_cast<size_t>(std::max(k->treeLevels[i], 0)), indices.size());
        if (level < indices.size()) {
            indices.resize(level + 1);
            ++indices[level];
        } else {
            indices.push_back(0);
        }
        open.resize(level + 1);
        open[level] = false;
        const bool shown = level == 0 || open[level - 1];
        if (!shown || k->treeStates[i] != ItemExpanded) continue;
        GtkTreePath* path = gtk_tree_path_new_from_indicesv(indices.data(), indices.size());
        open[level] = gtk_tree_view_expand_row(view, path, FALSE);
        gtk_tree_path_free(path);
    }
}

int GetGadgetItemState(int gadget, int item) {
    int state = 0;
    if (KindData* own = Kind(gadget); own && own->ItemState(*FindGadget(gadget), item, &state))
        return state;
    GtkTreeView* view = nullptr;
    TreeKind* k = nullptr;
    GtkTreeIter iter;
    GtkTreeStore* store = TreeItem(gadget, item, &view, &k, &iter);
    if (!store || !gtk_tree_model_iter_has_child(GTK_TREE_MODEL(store), &iter)) return 0;
    GtkTreePath* path = gtk_tree_model_get_path(GTK_TREE_MODEL(store), &iter);
    const bool expanded = gtk_tree_view_row_expanded(view, path);
    gtk_tree_path_free(path);
    return expanded ? ItemExpanded : ItemCollapsed;
}

}  // namespace tk
