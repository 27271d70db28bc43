// The tree gadget's model: GtkTreeModel's interface over a vector of rows in display order.
#include "toolkit/tree_gadget_model.h"

#include <algorithm>
#include <utility>

#include "platform/unicode.h"

namespace tk {
namespace {

struct TreeRowsModel {
    GObject parent;
    std::vector<TreeRow>* rows;
    std::vector<int>* top;          // the rows of the top level
    std::vector<int>* lastOnLevel;  // [l]: the last row on level l, the parent of rows one deeper
    std::vector<int>* shown;        // the rows in sight, in display order: the views' list
    std::vector<int>* shownAt;      // [row]: its index in shown, -1 when out of sight
    gint stamp;
    bool watched;
    bool shownStale;  // rows opened or closed unwatched: shown is worked out again when needed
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
    self->lastOnLevel = new std::vector<int>;
    self->shown = new std::vector<int>;
    self->shownAt = new std::vector<int>;
    self->stamp = static_cast<gint>(g_random_int_range(1, G_MAXINT32));
    self->watched = true;
    self->shownStale = false;
}

void TreeRowsModelFinalize(GObject* object) {
    auto* self = reinterpret_cast<TreeRowsModel*>(object);
    delete self->rows;
    delete self->top;
    delete self->lastOnLevel;
    delete self->shown;
    delete self->shownAt;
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

// Works out the rows in sight from the top: a row is in sight when its parent is in sight and
// open, which the row before it in display order has already settled.
void RebuildShown(TreeRowsModel* self) {
    const std::vector<TreeRow>& rows = *self->rows;
    std::vector<int>& shown = *self->shown;
    std::vector<int>& shownAt = *self->shownAt;
    shown.clear();
    shownAt.assign(rows.size(), -1);
    for (size_t i = 0; i < rows.size(); ++i) {
        const int parent = rows[i].parent;
        const size_t p = static_cast<size_t>(parent);
        if (parent >= 0 && (shownAt[p] < 0 || !rows[p].expanded)) continue;
        shownAt[i] = static_cast<int>(shown.size());
        shown.push_back(static_cast<int>(i));
    }
    self->shownStale = false;
}

void EnsureShown(TreeRowsModel* self) {
    if (self->shownStale) RebuildShown(self);
}

// The row in sight at the index, or -1.
int ShownRow(TreeRowsModel* self, gint index) {
    EnsureShown(self);
    return index >= 0 && static_cast<size_t>(index) < self->shown->size()
               ? (*self->shown)[static_cast<size_t>(index)]
               : -1;
}

int ShownIndex(TreeRowsModel* self, int row) {
    EnsureShown(self);
    return row >= 0 && static_cast<size_t>(row) < self->shownAt->size()
               ? (*self->shownAt)[static_cast<size_t>(row)]
               : -1;
}

GtkTreeModelFlags GetFlags(GtkTreeModel*) {
    return static_cast<GtkTreeModelFlags>(GTK_TREE_MODEL_ITERS_PERSIST | GTK_TREE_MODEL_LIST_ONLY);
}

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
    const int row = depth == 1 ? ShownRow(self, indices[0]) : -1;
    return row < 0 ? Invalid(iter) : SetIter(self, iter, row);
}

GtkTreePath* GetPath(GtkTreeModel* model, GtkTreeIter* iter) {
    TreeRowsModel* self = Self(model);
    const int at = ShownIndex(self, RowOf(self, iter));
    return at < 0 ? gtk_tree_path_new() : gtk_tree_path_new_from_indices(at, -1);
}

void GetValue(GtkTreeModel* model, GtkTreeIter* iter, gint column, GValue* value) {
    TreeRowsModel* self = Self(model);
    g_value_init(value, GetColumnType(model, column));
    const int row = RowOf(self, iter);
    if (row < 0) return;
    const TreeRow& r = (*self->rows)[static_cast<size_t>(row)];
    switch (column) {
        case kTreeText:
            // The views lay out and measure what they get whole; the item keeps its whole text.
            if (r.text.size() <= kTreeShownCharacters) {
                g_value_set_string(value, r.text.c_str());
            } else {
                g_value_set_string(value,
                                   utf::ShortenedForDisplay(r.text, kTreeShownCharacters).c_str());
            }
            break;
        case kTreeData:
            g_value_set_int64(value, r.data);
            break;
        case kTreeFront:
        case kTreeBack: {
            const bool has = column == kTreeFront ? r.hasFront : r.hasBack;
            const GdkRGBA rgba = UnpackTreeRowColor(column == kTreeFront ? r.front : r.back);
            g_value_set_boxed(value, has ? &rgba : nullptr);  // the value keeps a copy
            break;
        }
        default:
            break;
    }
}

// The row in sight at the offset from the iterator's row.
gboolean Neighbour(GtkTreeModel* model, GtkTreeIter* iter, int offset) {
    TreeRowsModel* self = Self(model);
    const int at = ShownIndex(self, RowOf(self, iter));
    const int row = at < 0 ? -1 : ShownRow(self, at + offset);
    return row < 0 ? Invalid(iter) : SetIter(self, iter, row);
}

gboolean IterNext(GtkTreeModel* model, GtkTreeIter* iter) { return Neighbour(model, iter, 1); }
gboolean IterPrevious(GtkTreeModel* model, GtkTreeIter* iter) { return Neighbour(model, iter, -1); }

gboolean IterNthChild(GtkTreeModel* model, GtkTreeIter* iter, GtkTreeIter* parent, gint n) {
    const int row = parent ? -1 : ShownRow(Self(model), n);
    return row < 0 ? Invalid(iter) : SetIter(Self(model), iter, row);
}

gboolean IterChildren(GtkTreeModel* model, GtkTreeIter* iter, GtkTreeIter* parent) {
    return IterNthChild(model, iter, parent, 0);
}

gint IterNChildren(GtkTreeModel* model, GtkTreeIter* iter) {
    if (iter) return 0;
    EnsureShown(Self(model));
    return static_cast<gint>(Self(model)->shown->size());
}

gboolean IterHasChild(GtkTreeModel*, GtkTreeIter*) { return FALSE; }

gboolean IterParent(GtkTreeModel*, GtkTreeIter* iter, GtkTreeIter*) { return Invalid(iter); }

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

// Tells the views that the row changed, when they see it.
void RowChanged(GtkTreeModel* model, int row) {
    TreeRowsModel* self = Self(model);
    if (!self->watched) return;
    const int at = ShownIndex(self, row);
    if (at < 0) return;
    GtkTreeIter iter;
    SetIter(self, &iter, row);
    GtkTreePath* path = gtk_tree_path_new_from_indices(at, -1);
    gtk_tree_model_row_changed(model, path, &iter);
    gtk_tree_path_free(path);
}

TreeRow* RowAt(GtkTreeModel* model, int row) {
    std::vector<TreeRow>& rows = *Self(model)->rows;
    return row >= 0 && static_cast<size_t>(row) < rows.size() ? &rows[static_cast<size_t>(row)]
                                                              : nullptr;
}

// Renumbers the rows in sight from the index on.
void Renumber(TreeRowsModel* self, size_t from) {
    const std::vector<int>& shown = *self->shown;
    for (size_t i = from; i < shown.size(); ++i) {
        (*self->shownAt)[static_cast<size_t>(shown[i])] = static_cast<int>(i);
    }
}

// The row's descendants that come into sight when it opens, in display order: those whose
// parent is the row or another of them that is open.
std::vector<int> DescendantsInSight(TreeRowsModel* self, int row) {
    const std::vector<TreeRow>& rows = *self->rows;
    const size_t first = static_cast<size_t>(row) + 1;
    std::vector<int> inSight;
    std::vector<bool> seen;  // [d - first]: row d comes into sight
    for (size_t d = first; d < rows.size() && rows[d].level > rows[static_cast<size_t>(row)].level;
         ++d) {
        const int parent = rows[d].parent;
        const bool visible = parent == row || (seen[static_cast<size_t>(parent) - first] &&
                                               rows[static_cast<size_t>(parent)].expanded);
        seen.push_back(visible);
        if (visible) inSight.push_back(static_cast<int>(d));
    }
    return inSight;
}

// The row's descendants in sight come into sight or leave it as one block just below the row.
// The views hear of each inserted row in order and of each removed row at the block's start,
// after the whole block moved: one move of the list, not one per row.
void ShowDescendants(GtkTreeModel* model, int row, bool show) {
    TreeRowsModel* self = Self(model);
    std::vector<int>& shown = *self->shown;
    const size_t below = static_cast<size_t>((*self->shownAt)[static_cast<size_t>(row)]) + 1;
    const auto at = shown.begin() + static_cast<std::ptrdiff_t>(below);
    if (show) {
        const std::vector<int> inSight = DescendantsInSight(self, row);
        shown.insert(at, inSight.begin(), inSight.end());
        Renumber(self, below);
        for (size_t i = 0; i < inSight.size(); ++i) {
            GtkTreeIter iter;
            SetIter(self, &iter, inSight[i]);
            GtkTreePath* path = gtk_tree_path_new_from_indices(static_cast<gint>(below + i), -1);
            gtk_tree_model_row_inserted(model, path, &iter);
            gtk_tree_path_free(path);
        }
    } else {
        const int level = (*self->rows)[static_cast<size_t>(row)].level;
        auto end = at;
        while (end != shown.end() && (*self->rows)[static_cast<size_t>(*end)].level > level) {
            (*self->shownAt)[static_cast<size_t>(*end)] = -1;
            ++end;
        }
        const size_t removed = static_cast<size_t>(end - at);
        shown.erase(at, end);
        Renumber(self, below);
        GtkTreePath* path = gtk_tree_path_new_from_indices(static_cast<gint>(below), -1);
        for (size_t i = 0; i < removed; ++i) gtk_tree_model_row_deleted(model, path);
        gtk_tree_path_free(path);
    }
    RowChanged(model, row);  // its expander turns
}

}  // namespace

TreeRowColor PackTreeRowColor(const GdkRGBA& rgba) {
    auto byte = [](double v) {
        return static_cast<TreeRowColor>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5);
    };
    return byte(rgba.red) | byte(rgba.green) << 8 | byte(rgba.blue) << 16 | byte(rgba.alpha) << 24;
}

GdkRGBA UnpackTreeRowColor(TreeRowColor color) {
    auto channel = [color](int shift) {
        return static_cast<double>((color >> shift) & 0xFF) / 255.0;
    };
    return GdkRGBA{channel(0), channel(8), channel(16), channel(24)};
}

GtkTreeModel* NewTreeRowsModel() {
    return GTK_TREE_MODEL(g_object_new(tree_rows_model_get_type(), nullptr));
}

const std::vector<TreeRow>& TreeModelRows(GtkTreeModel* model) { return *Self(model)->rows; }

void SetTreeModelWatched(GtkTreeModel* model, bool watched) {
    TreeRowsModel* self = Self(model);
    self->watched = watched;
    EnsureShown(self);
}

void SetTreeModelExpanded(GtkTreeModel* model, int row, bool expanded) {
    TreeRowsModel* self = Self(model);
    TreeRow* r = RowAt(model, row);
    if (!r || r->expanded == expanded) return;
    r->expanded = expanded;
    if (!self->watched || self->shownStale) {
        self->shownStale = true;
        return;
    }
    if (ShownIndex(self, row) >= 0 && !r->children.empty()) ShowDescendants(model, row, expanded);
}

int TreeModelShownIndex(GtkTreeModel* model, int row) { return ShownIndex(Self(model), row); }

int AddTreeModelRow(GtkTreeModel* model, std::string text, int level) {
    TreeRowsModel* self = Self(model);
    std::vector<TreeRow>& rows = *self->rows;
    std::vector<int>& lastOnLevel = *self->lastOnLevel;
    level = std::clamp(level, 0, static_cast<int>(lastOnLevel.size()));
    const int row = static_cast<int>(rows.size());
    const int parent = level > 0 ? lastOnLevel[static_cast<size_t>(level - 1)] : -1;
    TreeRow added;
    added.text = std::move(text);
    added.parent = parent;
    added.position = static_cast<int>(ChildrenOf(self, parent).size());
    added.level = level;
    rows.push_back(std::move(added));
    // After the push: a reference into the rows would not survive their growth.
    std::vector<int>& siblings = ChildrenOf(self, parent);
    siblings.push_back(row);
    lastOnLevel.resize(static_cast<size_t>(level));
    lastOnLevel.push_back(row);
    if (self->shownStale) return row;
    // The last row in display order: in sight at the end of the list, or not at all.
    const bool inSight = parent < 0 || ((*self->shownAt)[static_cast<size_t>(parent)] >= 0 &&
                                        rows[static_cast<size_t>(parent)].expanded);
    self->shownAt->push_back(inSight ? static_cast<int>(self->shown->size()) : -1);
    if (inSight) self->shown->push_back(row);
    if (self->watched && inSight) {
        GtkTreeIter iter;
        SetIter(self, &iter, row);
        GtkTreePath* path = gtk_tree_path_new_from_indices(self->shownAt->back(), -1);
        gtk_tree_model_row_inserted(model, path, &iter);
        gtk_tree_path_free(path);
    }
    if (parent >= 0 && siblings.size() == 1) RowChanged(model, parent);  // it gets an expander
    return row;
}

void ClearTreeModel(GtkTreeModel* model) {
    TreeRowsModel* self = Self(model);
    if (self->watched) {
        // From the last row in sight, so that the model always holds what the views were told.
        EnsureShown(self);
        while (!self->shown->empty()) {
            (*self->shownAt)[static_cast<size_t>(self->shown->back())] = -1;
            self->shown->pop_back();
            GtkTreePath* path =
                gtk_tree_path_new_from_indices(static_cast<gint>(self->shown->size()), -1);
            gtk_tree_model_row_deleted(model, path);
            gtk_tree_path_free(path);
        }
    }
    self->lastOnLevel->clear();
    self->top->clear();
    self->rows->clear();
    self->shown->clear();
    self->shownAt->clear();
    self->shownStale = false;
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
    if (color) (column == kTreeFront ? r->front : r->back) = PackTreeRowColor(*color);
    RowChanged(model, row);
}

bool TreeModelIter(GtkTreeModel* model, int row, GtkTreeIter* iter) {
    return ShownIndex(Self(model), row) >= 0 && SetIter(Self(model), iter, row);
}

int TreeModelRow(GtkTreeModel* model, const GtkTreeIter* iter) { return RowOf(Self(model), iter); }

}  // namespace tk
