// The tree gadget's model: GtkTreeModel's interface over a vector of rows in display order.
#include "toolkit/tree_gadget_model.h"

#include <algorithm>

namespace tk {
namespace {

struct TreeRowsModel {
    GObject parent;
    std::vector<TreeRow>* rows;
    std::vector<int>* top;   // the rows of the top level
    std::vector<int>* open;  // open[l]: the last row on level l, the parent of rows one deeper
    // The last path looked up and the row at each of its depths: GTK looks up a row after its
    // parent, so the next look-up walks only the levels that differ. Rows are only added at the
    // end of the display order, which keeps every found path's rows; clearing forgets them.
    std::vector<gint>* lastPath;
    std::vector<int>* lastRows;
    gint stamp;
    bool watched;
};

struct TreeRowsModelClass {
    GObjectClass parent_class;
};

void TreeRowsModelInterfaceInit(GtkTreeModelIface* iface);

G_DEFINE_TYPE_WITH_CODE(TreeRowsModel, tree_rows_model, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(GTK_TYPE_TREE_MODEL, TreeRowsModelInterfaceInit))

TreeRowsModel* Self(GtkTreeModel* model) { return reinterpret_cast<TreeRowsModel*>(model); }

void tree_rows_model_init(TreeRowsModel* self) {
    self->rows = new std::vector<TreeRow>;
    self->top = new std::vector<int>;
    self->open = new std::vector<int>;
    self->lastPath = new std::vector<gint>;
    self->lastRows = new std::vector<int>;
    self->stamp = static_cast<gint>(g_random_int_range(1, G_MAXINT32));
    self->watched = true;
}

void TreeRowsModelFinalize(GObject* object) {
    auto* self = reinterpret_cast<TreeRowsModel*>(object);
    delete self->rows;
    delete self->top;
    delete self->open;
    delete self->lastPath;
    delete self->lastRows;
    G_OBJECT_CLASS(tree_rows_model_parent_class)->finalize(object);
}

void tree_rows_model_class_init(TreeRowsModelClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = TreeRowsModelFinalize;
}

std::vector<int>& ChildrenOf(TreeRowsModel* self, int parent) {
    return parent < 0 ? *self->top : (*self->rows)[static_cast<size_t>(parent)].children;
}

bool SetIter(TreeRowsModel* self, GtkTreeIter* iter, int row) {
    iter->stamp = self->stamp;
    iter->user_data = GINT_TO_POINTER(row);
    iter->user_data2 = nullptr;
    iter->user_data3 = nullptr;
    return true;
}

bool Invalid(GtkTreeIter* iter) {
    iter->stamp = 0;
    return false;
}

// The row of an iterator of this model, or -1.
int RowOf(TreeRowsModel* self, const GtkTreeIter* iter) {
    if (!iter || iter->stamp != self->stamp) return -1;
    const int row = GPOINTER_TO_INT(iter->user_data);
    return row >= 0 && static_cast<size_t>(row) < self->rows->size() ? row : -1;
}

GtkTreeModelFlags GetFlags(GtkTreeModel*) { return GTK_TREE_MODEL_ITERS_PERSIST; }

gint GetNColumns(GtkTreeModel*) { return kTreeColumns; }

GType GetColumnType(GtkTreeModel*, gint column) {
    switch (column) {
        case kTreeText:
            return G_TYPE_STRING;
        case kTreeData:
            return G_TYPE_INT64;
        case kTreeFront:
        case kTreeBack:
            return GDK_TYPE_RGBA;
        default:
            return G_TYPE_INVALID;
    }
}

gboolean GetIter(GtkTreeModel* model, GtkTreeIter* iter, GtkTreePath* path) {
    TreeRowsModel* self = Self(model);
    gint depth = 0;
    const gint* indices = gtk_tree_path_get_indices_with_depth(path, &depth);
    if (depth <= 0) return Invalid(iter);
    std::vector<gint>& lastPath = *self->lastPath;
    std::vector<int>& lastRows = *self->lastRows;
    const size_t n = static_cast<size_t>(depth);
    size_t same = std::min(n, lastPath.size());
    same = static_cast<size_t>(std::mismatch(indices, indices + same, lastPath.begin()).first -
                               indices);
    int row = same > 0 ? lastRows[same - 1] : -1;
    lastPath.resize(same);
    lastRows.resize(same);
    for (size_t d = same; d < n; ++d) {
        const std::vector<int>& siblings = ChildrenOf(self, row);
        if (indices[d] < 0 || static_cast<size_t>(indices[d]) >= siblings.size())
            return Invalid(iter);
        row = siblings[static_cast<size_t>(indices[d])];
        lastPath.push_back(indices[d]);
        lastRows.push_back(row);
    }
    return SetIter(self, iter, row);
}

GtkTreePath* PathOf(TreeRowsModel* self, int row) {
    std::vector<gint> indices;
    for (int r = row; r >= 0; r = (*self->rows)[static_cast<size_t>(r)].parent) {
        indices.push_back((*self->rows)[static_cast<size_t>(r)].position);
    }
    std::reverse(indices.begin(), indices.end());
    return gtk_tree_path_new_from_indicesv(indices.data(), indices.size());
}

GtkTreePath* GetPath(GtkTreeModel* model, GtkTreeIter* iter) {
    TreeRowsModel* self = Self(model);
    const int row = RowOf(self, iter);
    return row < 0 ? gtk_tree_path_new() : PathOf(self, row);
}

void GetValue(GtkTreeModel* model, GtkTreeIter* iter, gint column, GValue* value) {
    TreeRowsModel* self = Self(model);
    g_value_init(value, GetColumnType(model, column));
    const int row = RowOf(self, iter);
    if (row < 0) return;
    const TreeRow& r = (*self->rows)[static_cast<size_t>(row)];
    switch (column) {
        case kTreeText:
            g_value_set_string(value, r.text.c_str());
            break;
        case kTreeData:
            g_value_set_int64(value, r.data);
            break;
        case kTreeFront:
            g_value_set_boxed(value, r.hasFront ? &r.front : nullptr);
            break;
        case kTreeBack:
            g_value_set_boxed(value, r.hasBack ? &r.back : nullptr);
            break;
        default:
            break;
    }
}

// The sibling at the offset from the iterator's row.
gboolean Sibling(GtkTreeModel* model, GtkTreeIter* iter, int offset) {
    TreeRowsModel* self = Self(model);
    const int row = RowOf(self, iter);
    if (row < 0) return Invalid(iter);
    const TreeRow& r = (*self->rows)[static_cast<size_t>(row)];
    const std::vector<int>& siblings = ChildrenOf(self, r.parent);
    const int at = r.position + offset;
    if (at < 0 || static_cast<size_t>(at) >= siblings.size()) return Invalid(iter);
    return SetIter(self, iter, siblings[static_cast<size_t>(at)]);
}

gboolean IterNext(GtkTreeModel* model, GtkTreeIter* iter) { return Sibling(model, iter, 1); }
gboolean IterPrevious(GtkTreeModel* model, GtkTreeIter* iter) { return Sibling(model, iter, -1); }

gboolean IterNthChild(GtkTreeModel* model, GtkTreeIter* iter, GtkTreeIter* parent, gint n) {
    TreeRowsModel* self = Self(model);
    const int row = parent ? RowOf(self, parent) : -1;
    if (parent && row < 0) return Invalid(iter);
    const std::vector<int>& children = ChildrenOf(self, row);
    if (n < 0 || static_cast<size_t>(n) >= children.size()) return Invalid(iter);
    return SetIter(self, iter, children[static_cast<size_t>(n)]);
}

gboolean IterChildren(GtkTreeModel* model, GtkTreeIter* iter, GtkTreeIter* parent) {
    return IterNthChild(model, iter, parent, 0);
}

gint IterNChildren(GtkTreeModel* model, GtkTreeIter* iter) {
    TreeRowsModel* self = Self(model);
    const int row = iter ? RowOf(self, iter) : -1;
    if (iter && row < 0) return 0;
    return static_cast<gint>(ChildrenOf(self, row).size());
}

gboolean IterHasChild(GtkTreeModel* model, GtkTreeIter* iter) {
    return RowOf(Self(model), iter) >= 0 && IterNChildren(model, iter) > 0;
}

gboolean IterParent(GtkTreeModel* model, GtkTreeIter* iter, GtkTreeIter* child) {
    TreeRowsModel* self = Self(model);
    const int row = RowOf(self, child);
    const int parent = row < 0 ? -1 : (*self->rows)[static_cast<size_t>(row)].parent;
    return parent < 0 ? Invalid(iter) : SetIter(self, iter, parent);
}

void TreeRowsModelInterfaceInit(GtkTreeModelIface* iface) {
    iface->get_flags = GetFlags;
    iface->get_n_columns = GetNColumns;
    iface->get_column_type = GetColumnType;
    iface->get_iter = GetIter;
    iface->get_path = GetPath;
    iface->get_value = GetValue;
    iface->iter_next = IterNext;
    iface->iter_previous = IterPrevious;
    iface->iter_children = IterChildren;
    iface->iter_has_child = IterHasChild;
    iface->iter_n_children = IterNChildren;
    iface->iter_nth_child = IterNthChild;
    iface->iter_parent = IterParent;
}

// Tells the views that the row changed.
void RowChanged(GtkTreeModel* model, int row) {
    TreeRowsModel* self = Self(model);
    if (!self->watched) return;
    GtkTreeIter iter;
    SetIter(self, &iter, row);
    GtkTreePath* path = PathOf(self, row);
    gtk_tree_model_row_changed(model, path, &iter);
    gtk_tree_path_free(path);
}

TreeRow* RowAt(GtkTreeModel* model, int row) {
    std::vector<TreeRow>& rows = *Self(model)->rows;
    return row >= 0 && static_cast<size_t>(row) < rows.size() ? &rows[static_cast<size_t>(row)]
                                                              : nullptr;
}

}  // namespace

GtkTreeModel* NewTreeRowsModel() {
    return GTK_TREE_MODEL(g_object_new(tree_rows_model_get_type(), nullptr));
}

const std::vector<TreeRow>& TreeModelRows(GtkTreeModel* model) { return *Self(model)->rows; }

void SetTreeModelWatched(GtkTreeModel* model, bool watched) { Self(model)->watched = watched; }

int AddTreeModelRow(GtkTreeModel* model, const std::string& text, int level) {
    TreeRowsModel* self = Self(model);
    std::vector<TreeRow>& rows = *self->rows;
    std::vector<int>& open = *self->open;
    level = std::clamp(level, 0, static_cast<int>(open.size()));
    const int row = static_cast<int>(rows.size());
    const int parent = level > 0 ? open[static_cast<size_t>(level - 1)] : -1;
    TreeRow added;
    added.text = text;
    added.parent = parent;
    added.position = static_cast<int>(ChildrenOf(self, parent).size());
    added.level = level;
    rows.push_back(std::move(added));
    // After the push: a reference into the rows would not survive their growth.
    std::vector<int>& siblings = ChildrenOf(self, parent);
    siblings.push_back(row);
    open.resize(static_cast<size_t>(level));
    open.push_back(row);
    if (self->watched) {
        GtkTreeIter iter;
        SetIter(self, &iter, row);
        GtkTreePath* path = PathOf(self, row);
        gtk_tree_model_row_inserted(model, path, &iter);
        if (parent >= 0 && siblings.size() == 1) {
            GtkTreeIter parentIter;
            SetIter(self, &parentIter, parent);
            gtk_tree_path_up(path);
            gtk_tree_model_row_has_child_toggled(model, path, &parentIter);
        }
        gtk_tree_path_free(path);
    }
    return row;
}

void ClearTreeModel(GtkTreeModel* model) {
    TreeRowsModel* self = Self(model);
    self->open->clear();
    self->lastPath->clear();
    self->lastRows->clear();
    // From the last top-level row: each one takes its subtree, the end of the display order.
    while (!self->top->empty()) {
        const int first = self->top->back();
        self->top->pop_back();
        self->rows->resize(static_cast<size_t>(first));
        if (self->watched) {
            GtkTreePath* path =
                gtk_tree_path_new_from_indices(static_cast<gint>(self->top->size()), -1);
            gtk_tree_model_row_deleted(model, path);
            gtk_tree_path_free(path);
        }
    }
    // A new stamp (never 0, the mark of an unset iterator): iterators of the removed rows are
    // no longer valid.
    self->stamp = static_cast<gint>(static_cast<guint>(self->stamp) + 1);
    if (self->stamp == 0) self->stamp = 1;
}

void SetTreeModelText(GtkTreeModel* model, int row, const std::string& text) {
    if (TreeRow* r = RowAt(model, row)) {
        r->text = text;
        RowChanged(model, row);
    }
}

void SetTreeModelData(GtkTreeModel* model, int row, int64_t data) {
    if (TreeRow* r = RowAt(model, row)) {
        r->data = data;
        RowChanged(model, row);
    }
}

void SetTreeModelColor(GtkTreeModel* model, int row, TreeColumn column, const GdkRGBA* color) {
    TreeRow* r = RowAt(model, row);
    if (!r) return;
    (column == kTreeFront ? r->hasFront : r->hasBack) = color != nullptr;
    if (color) (column == kTreeFront ? r->front : r->back) = *color;
    RowChanged(model, row);
}

bool TreeModelIter(GtkTreeModel* model, int row, GtkTreeIter* iter) {
    return RowAt(model, row) && SetIter(Self(model), iter, row);
}

int TreeModelRow(GtkTreeModel* model, const GtkTreeIter* iter) { return RowOf(Self(model), iter); }

}  // namespace tk
