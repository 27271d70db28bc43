// The list-icon gadget's own tree model. A row is its "\n"-joined text, its data and its row
// colour; the cell backgrounds sit in one flat array beside the rows. Or the rows are provided:
// the model keeps only their count, and a row's text is made when the view or a caller asks
// (the view asks for the rows it shows). An iterator is the row's index: the model is a flat
// list and is read by index or one row after the other.
#include "toolkit/list_model.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace {

// The rows as SetGadgetItems hands them over, taken without a copy: the text holds no more
// cells than the model has columns, and the cell colours are those in `backs` (firstCellColor
// is not read again).
using ListRow = tk::GadgetItemRow;

struct ListRows {
    size_t columns = 1;
    std::vector<ListRow> rows;
    // The cell backgrounds, `columns` of them per row: 0x00BBGGRR or kNone.
    std::vector<int32_t> backs;
    // The text colours, per row the row's and then `columns` cells' (kNone: the row's), made
    // when the first is set (empty: none).
    std::vector<int32_t> fronts;
    // Selected and checked marks per row, made when the first is set (empty: none).
    std::vector<uint8_t> marks;
    // A picture per row, a reference of its own (null: none), made when the first is set.
    std::vector<cairo_surface_t*> images;
    // Provided rows (source.text set): `rows` and `backs` stay empty; the last text made is
    // kept, as the view asks for every column of a row in turn.
    tk::GadgetItemSource source;
    int cachedRow = -1;
    std::string cachedText;

    ListRows() = default;
    ListRows(const ListRows&) = delete;
    ListRows& operator=(const ListRows&) = delete;
    ~ListRows() { ReleaseImages(); }
    void ReleaseImages() {
        for (cairo_surface_t* image : images) {
            if (image) cairo_surface_destroy(image);
        }
        images.clear();
    }
};

// A cell keeps what a "#rrggbb" text would: the low 24 bits.
int32_t CellColor(int64_t color) {
    return color == tk::kNone ? static_cast<int32_t>(tk::kNone)
                              : static_cast<int32_t>(color & 0xFFFFFF);
}

// At most `columns` cells: the pieces after the last column's are never shown.
void KeepColumns(std::string& text, size_t columns) {
    size_t at = 0;
    for (size_t c = 0; c < columns; ++c) {
        at = text.find('\n', at);
        if (at == std::string::npos) return;
        if (c + 1 == columns) {
            text.resize(at);
            return;
        }
        ++at;
    }
}

// Cell c of a row's text; a cell ends at a NUL as a C string would.
std::string_view Cell(const std::string& text, size_t column) {
    size_t start = 0;
    for (size_t c = 0; c < column; ++c) {
        start = text.find('\n', start);
        if (start == std::string::npos) return {};
        ++start;
    }
    std::string_view cell(text.data() + start, text.size() - start);
    cell = cell.substr(0, cell.find('\n'));
    return cell.substr(0, cell.find('\0'));
}

bool Provided(const ListRows& r) { return static_cast<bool>(r.source.text); }

size_t RowCount(const ListRows& r) {
    return Provided(r) ? static_cast<size_t>(std::max(r.source.count, 0)) : r.rows.size();
}

// The text of a row in range.
const std::string& RowText(ListRows& r, size_t index) {
    if (!Provided(r)) return r.rows[index].text;
    if (r.cachedRow != static_cast<int>(index)) {
        r.cachedText = r.source.text(static_cast<int>(index));
        r.cachedRow = static_cast<int>(index);
    }
    return r.cachedText;
}

int64_t RowData(const ListRows& r, size_t index) {
    return Provided(r) ? static_cast<int64_t>(index) : r.rows[index].data;
}

int64_t RowColor(const ListRows& r, size_t index) {
    return Provided(r) ? r.source.rowColor : r.rows[index].rowColor;
}

// The background of a cell of a row in range.
int32_t CellBack(const ListRows& r, size_t index, size_t column) {
    if (!Provided(r)) return r.backs[index * r.columns + column];
    if (column == 0 && r.source.firstCellColor != tk::kNone)
        return CellColor(r.source.firstCellColor);
    return CellColor(r.source.rowColor);
}

void AssignRows(ListRows& r, std::vector<tk::GadgetItemRow>&& rows) {
    r.source = {};
    r.cachedRow = -1;
    r.cachedText.clear();
    r.rows = std::move(rows);
    r.backs.assign(r.rows.size() * r.columns, static_cast<int32_t>(tk::kNone));
    r.fronts.clear();
    r.marks.clear();
    r.ReleaseImages();
    for (size_t i = 0; i < r.rows.size(); ++i) {
        ListRow& row = r.rows[i];
        KeepColumns(row.text, r.columns);
        int32_t* backs = &r.backs[i * r.columns];
        std::fill(backs, backs + r.columns, CellColor(row.rowColor));
        if (row.firstCellColor != tk::kNone) backs[0] = CellColor(row.firstCellColor);
    }
}

// Provided rows become rows of their own before one of them changes alone.
void MakeRowsOwn(ListRows& r) {
    if (!Provided(r)) return;
    std::vector<tk::GadgetItemRow> rows;
    rows.reserve(RowCount(r));
    for (size_t i = 0; i < RowCount(r); ++i) {
        rows.push_back(tk::GadgetItemRow{r.source.text(static_cast<int>(i)),
                                         static_cast<int64_t>(i), r.source.rowColor,
                                         r.source.firstCellColor});
    }
    std::vector<uint8_t> marks = std::move(r.marks);
    std::vector<cairo_surface_t*> images = std::move(r.images);
    r.images.clear();
    AssignRows(r, std::move(rows));
    r.marks = std::move(marks);
    r.images = std::move(images);
}

}  // namespace

struct TkListModel {
    GObject parent;
    ListRows* rows;
    gint stamp;
};

struct TkListModelClass {
    GObjectClass parent_class;
};

static void tk_list_model_tree_model_init(GtkTreeModelIface* iface);

G_DEFINE_TYPE_WITH_CODE(TkListModel, tk_list_model, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(GTK_TYPE_TREE_MODEL, tk_list_model_tree_model_init))

namespace {

// Unchecked: the view calls in here once per row, and only with this model.
TkListModel* Self(GtkTreeModel* model) { return reinterpret_cast<TkListModel*>(model); }

ListRows& RowsOf(GtkTreeModel* model) { return *Self(model)->rows; }

// The row index of an iterator of this model, -1 for any other.
int IndexOf(GtkTreeModel* model, GtkTreeIter* iter) {
    if (!iter || iter->stamp != Self(model)->stamp) return -1;
    const size_t index = GPOINTER_TO_SIZE(iter->user_data);
    return index < RowCount(RowsOf(model)) ? static_cast<int>(index) : -1;
}

gboolean SetIter(GtkTreeModel* model, GtkTreeIter* iter, size_t index) {
    if (index >= RowCount(RowsOf(model))) {
        iter->stamp = 0;
        return FALSE;
    }
    iter->stamp = Self(model)->stamp;
    iter->user_data = GSIZE_TO_POINTER(index);
    iter->user_data2 = nullptr;
    iter->user_data3 = nullptr;
    return TRUE;
}

bool ValidRow(GtkTreeModel* model, int row) {
    return row >= 0 && static_cast<size_t>(row) < RowCount(RowsOf(model));
}

void RowChanged(GtkTreeModel* model, int row) {
    GtkTreeIter iter;
    SetIter(model, &iter, static_cast<size_t>(row));
    GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
    gtk_tree_model_row_changed(model, path, &iter);
    gtk_tree_path_free(path);
}

GtkTreeModelFlags GetFlags(GtkTreeModel*) { return GTK_TREE_MODEL_LIST_ONLY; }

gint GetNColumns(GtkTreeModel* model) { return static_cast<gint>(2 * RowsOf(model).columns + 2); }

GType GetColumnType(GtkTreeModel* model, gint index) {
    const size_t columns = RowsOf(model).columns;
    const size_t i = static_cast<size_t>(index);
    return i == columns || i == 2 * columns + 1 ? G_TYPE_INT64 : G_TYPE_STRING;
}

gboolean GetIter(GtkTreeModel* model, GtkTreeIter* iter, GtkTreePath* path) {
    if (gtk_tree_path_get_depth(path) != 1) return FALSE;
    const int index = gtk_tree_path_get_indices(path)[0];
    return index >= 0 && SetIter(model, iter, static_cast<size_t>(index));
}

GtkTreePath* GetPath(GtkTreeModel* model, GtkTreeIter* iter) {
    const int index = IndexOf(model, iter);
    return index < 0 ? nullptr : gtk_tree_path_new_from_indices(index, -1);
}

void GetValue(GtkTreeModel* model, GtkTreeIter* iter, gint column, GValue* value) {
    ListRows& r = RowsOf(model);
    const size_t c = static_cast<size_t>(column);
    g_value_init(value, GetColumnType(model, column));
    const int found = IndexOf(model, iter);
    if (found < 0) return;
    const auto index = static_cast<size_t>(found);
    if (c < r.columns) {
        const std::string_view cell = Cell(RowText(r, index), c);
        g_value_take_string(value, g_strndup(cell.data(), cell.size()));
    } else if (c == r.columns) {
        g_value_set_int64(value, RowData(r, index));
    } else if (c < 2 * r.columns + 1) {
        const int32_t color = CellBack(r, index, c - r.columns - 1);
        if (color == tk::kNone) return;
        char text[8];
        std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<unsigned>(color & 0xFF),
                      static_cast<unsigned>((color >> 8) & 0xFF),
                      static_cast<unsigned>((color >> 16) & 0xFF));
        g_value_set_string(value, text);
    } else {
        g_value_set_int64(value, RowColor(r, index));
    }
}

gboolean IterNext(GtkTreeModel* model, GtkTreeIter* iter) {
    const int index = IndexOf(model, iter);
    if (index < 0) {
        iter->stamp = 0;
        return FALSE;
    }
    return SetIter(model, iter, static_cast<size_t>(index) + 1);
}

gboolean IterPrevious(GtkTreeModel* model, GtkTreeIter* iter) {
    const int index = IndexOf(model, iter);
    if (index <= 0) {
        iter->stamp = 0;
        return FALSE;
    }
    return SetIter(model, iter, static_cast<size_t>(index) - 1);
}

gboolean IterNthChild(GtkTreeModel* model, GtkTreeIter* iter, GtkTreeIter* parent, gint n) {
    if (parent || n < 0) {
        iter->stamp = 0;
        return FALSE;
    }
    return SetIter(model, iter, static_cast<size_t>(n));
}

gboolean IterChildren(GtkTreeModel* model, GtkTreeIter* iter, GtkTreeIter* parent) {
    return IterNthChild(model, iter, parent, 0);
}

gboolean IterHasChild(GtkTreeModel*, GtkTreeIter*) { return FALSE; }

gint IterNChildren(GtkTreeModel* model, GtkTreeIter* iter) {
    return iter ? 0 : static_cast<gint>(RowCount(RowsOf(model)));
}

gboolean IterParent(GtkTreeModel*, GtkTreeIter* iter, GtkTreeIter*) {
    iter->stamp = 0;
    return FALSE;
}

}  // namespace

static void tk_list_model_init(TkListModel* self) {
    self->rows = new ListRows;
    self->stamp = static_cast<gint>(g_random_int() | 1u);
}

static void tk_list_model_finalize(GObject* object) {
    delete G_TYPE_CHECK_INSTANCE_CAST(object, tk_list_model_get_type(), TkListModel)->rows;
    G_OBJECT_CLASS(tk_list_model_parent_class)->finalize(object);
}

static void tk_list_model_class_init(TkListModelClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = tk_list_model_finalize;
}

static void tk_list_model_tree_model_init(GtkTreeModelIface* iface) {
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

namespace tk {

GtkTreeModel* ListModelNew(size_t columns) {
    auto* model = GTK_TREE_MODEL(g_object_new(tk_list_model_get_type(), nullptr));
    RowsOf(model).columns = columns > 0 ? columns : 1;
    return model;
}

size_t ListModelColumns(GtkTreeModel* model) { return RowsOf(model).columns; }

int ListModelCount(GtkTreeModel* model) { return static_cast<int>(RowCount(RowsOf(model))); }

void ListModelAssign(GtkTreeModel* model, std::vector<GadgetItemRow>&& rows) {
    AssignRows(RowsOf(model), std::move(rows));
}

void ListModelProvide(GtkTreeModel* model, GadgetItemSource&& source) {
    ListRows& r = RowsOf(model);
    AssignRows(r, {});
    if (source.text) r.source = std::move(source);
}

int ListModelInsert(GtkTreeModel* model, int at, const std::string& text) {
    ListRows& r = RowsOf(model);
    MakeRowsOwn(r);
    const int count = static_cast<int>(r.rows.size());
    if (at < 0 || at > count) at = count;
    ListRow row{text, 0, kNone, kNone};
    KeepColumns(row.text, r.columns);
    r.rows.insert(r.rows.begin() + at, std::move(row));
    r.backs.insert(
        r.backs.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(at) * r.columns),
        r.columns, static_cast<int32_t>(kNone));
    if (!r.fronts.empty())
        r.fronts.insert(r.fronts.begin() +
                            static_cast<std::ptrdiff_t>(static_cast<size_t>(at) * (r.columns + 1)),
                        r.columns + 1, static_cast<int32_t>(kNone));
    if (!r.marks.empty()) r.marks.insert(r.marks.begin() + at, 0);
    if (!r.images.empty()) r.images.insert(r.images.begin() + at, nullptr);
    GtkTreeIter iter;
    SetIter(model, &iter, static_cast<size_t>(at));
    GtkTreePath* path = gtk_tree_path_new_from_indices(at, -1);
    gtk_tree_model_row_inserted(model, path, &iter);
    gtk_tree_path_free(path);
    return at;
}

void ListModelInsertColumn(GtkTreeModel* model, size_t at) {
    ListRows& r = RowsOf(model);
    MakeRowsOwn(r);
    const size_t old = r.columns;
    if (at > old) at = old;
    for (ListRow& row : r.rows) {
        // Cells from `at` on move one column to the right; a row with fewer cells keeps its text.
        size_t pos = 0;
        bool present = true;
        for (size_t c = 0; c < at && present; ++c) {
            pos = row.text.find('\n', pos);
            if (pos == std::string::npos)
                present = false;
            else
                ++pos;
        }
        if (present) row.text.insert(pos, 1, '\n');
    }
    std::vector<int32_t> backs;
    backs.reserve(r.rows.size() * (old + 1));
    for (size_t i = 0; i < r.rows.size(); ++i) {
        const int32_t* from = &r.backs[i * old];
        backs.insert(backs.end(), from, from + at);
        backs.push_back(static_cast<int32_t>(kNone));
        backs.insert(backs.end(), from + at, from + old);
    }
    r.backs = std::move(backs);
    if (!r.fronts.empty()) {
        std::vector<int32_t> fronts;
        fronts.reserve(r.rows.size() * (old + 2));
        for (size_t i = 0; i < r.rows.size(); ++i) {
            const int32_t* from = &r.fronts[i * (old + 1)];
            fronts.insert(fronts.end(), from, from + at + 1);
            fronts.push_back(static_cast<int32_t>(kNone));
            fronts.insert(fronts.end(), from + at + 1, from + old + 1);
        }
        r.fronts = std::move(fronts);
    }
    r.columns = old + 1;
}

std::string ListModelCell(GtkTreeModel* model, int row, size_t column) {
    ListRows& r = RowsOf(model);
    if (!ValidRow(model, row) || column >= r.columns) return {};
    return std::string(Cell(RowText(r, static_cast<size_t>(row)), column));
}

int64_t ListModelData(GtkTreeModel* model, int row) {
    return ValidRow(model, row) ? RowData(RowsOf(model), static_cast<size_t>(row)) : 0;
}

void ListModelSetData(GtkTreeModel* model, int row, int64_t data) {
    if (!ValidRow(model, row)) return;
    MakeRowsOwn(RowsOf(model));
    RowsOf(model).rows[static_cast<size_t>(row)].data = data;
    RowChanged(model, row);
}

int64_t ListModelColor(GtkTreeModel* model, int row, int column) {
    const ListRows& r = RowsOf(model);
    if (!ValidRow(model, row) || column >= static_cast<int>(r.columns)) return kNone;
    const size_t index = static_cast<size_t>(row);
    if (column < 0) return RowColor(r, index);
    return CellBack(r, index, static_cast<size_t>(column));
}

void ListModelSetColor(GtkTreeModel* model, int row, int column, int64_t color) {
    ListRows& r = RowsOf(model);
    if (!ValidRow(model, row) || column >= static_cast<int>(r.columns)) return;
    MakeRowsOwn(r);
    const size_t index = static_cast<size_t>(row);
    int32_t* backs = &r.backs[index * r.columns];
    if (column >= 0) {
        backs[column] = CellColor(color);
    } else {
        std::fill(backs, backs + r.columns, CellColor(color));
        r.rows[index].rowColor = color;
    }
    RowChanged(model, row);
}

int64_t ListModelTextColor(GtkTreeModel* model, int row, int column) {
    const ListRows& r = RowsOf(model);
    if (!ValidRow(model, row) || column >= static_cast<int>(r.columns) || r.fronts.empty())
        return kNone;
    const int32_t* fronts = &r.fronts[static_cast<size_t>(row) * (r.columns + 1)];
    if (column < 0) return fronts[0];
    const int32_t cell = fronts[column + 1];
    return cell != static_cast<int32_t>(kNone) ? cell : fronts[0];
}

void ListModelSetTextColor(GtkTreeModel* model, int row, int column, int64_t color) {
    ListRows& r = RowsOf(model);
    if (!ValidRow(model, row) || column >= static_cast<int>(r.columns)) return;
    MakeRowsOwn(r);
    if (r.fronts.empty())
        r.fronts.assign(r.rows.size() * (r.columns + 1), static_cast<int32_t>(kNone));
    r.fronts[static_cast<size_t>(row) * (r.columns + 1) + static_cast<size_t>(column + 1)] =
        CellColor(color);
    RowChanged(model, row);
}

uint8_t ListModelMarks(GtkTreeModel* model, int row) {
    const ListRows& r = RowsOf(model);
    if (!ValidRow(model, row) || r.marks.empty()) return 0;
    return r.marks[static_cast<size_t>(row)];
}

void ListModelSetMarks(GtkTreeModel* model, int row, uint8_t marks) {
    ListRows& r = RowsOf(model);
    if (!ValidRow(model, row)) return;
    if (r.marks.empty()) {
        if (marks == 0) return;
        r.marks.assign(RowCount(r), 0);
    }
    if (r.marks[static_cast<size_t>(row)] == marks) return;
    r.marks[static_cast<size_t>(row)] = marks;
    RowChanged(model, row);
}

cairo_surface_t* ListModelImage(GtkTreeModel* model, int row) {
    const ListRows& r = RowsOf(model);
    if (!ValidRow(model, row) || r.images.empty()) return nullptr;
    return r.images[static_cast<size_t>(row)];
}

void ListModelSetImage(GtkTreeModel* model, int row, cairo_surface_t* image) {
    ListRows& r = RowsOf(model);
    if (!ValidRow(model, row)) return;
    if (r.images.empty()) {
        if (!image) return;
        r.images.assign(RowCount(r), nullptr);
    }
    cairo_surface_t*& slot = r.images[static_cast<size_t>(row)];
    if (slot == image) return;
    if (slot) cairo_surface_destroy(slot);
    slot = image ? cairo_surface_reference(image) : nullptr;
    RowChanged(model, row);
}

}  // namespace tk
