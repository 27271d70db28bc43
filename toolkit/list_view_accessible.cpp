// What screen readers see of the list view (toolkit/list_view.h): a table with its column titles
// as headers, the cells of the rows in sight as its children, any cell on request by row and
// column, and the selected row. Cells are made when asked for: a list of millions of rows has
// no object per row.
#include "toolkit/list_view_accessible.h"

#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <string>

#include "toolkit/list_model.h"
#include "toolkit/list_view.h"

namespace {

struct TkListViewAccessible {
    GtkWidgetAccessible parent;
};
struct TkListViewAccessibleClass {
    GtkWidgetAccessibleClass parent_class;
};

void TableInit(AtkTableIface* iface);

// Registers a GtkWidgetAccessible subclass that also implements AtkTable, filled in by TableInit;
// the type is made on the first call of tk_list_view_accessible_get_type.
G_DEFINE_TYPE_WITH_CODE(TkListViewAccessible, tk_list_view_accessible, GTK_TYPE_WIDGET_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TABLE, TableInit))

GtkWidget* ViewOf(AtkObject* accessible) {
    // Null once the accessible has no widget; every helper below turns a null view into zero rows
    // and columns.
    return gtk_accessible_get_widget(GTK_ACCESSIBLE(accessible));
}

// Zero rows when the view or its model is missing, so cells of such a table report themselves
// defunct.
int Rows(GtkWidget* view) {
    GtkTreeModel* model = view ? tk::ListViewModel(view) : nullptr;
    return model ? tk::ListModelCount(model) : 0;
}

int Columns(GtkWidget* view) {
    return view ? static_cast<int>(tk::ListViewColumns(view).size()) : 0;
}

// The first row in sight and how many there are.
std::pair<int, int> RowsInSight(GtkWidget* view) {
    // Probes the rows at x = 1 just below the titles and at the bottom edge, so scrolling moves
    // the result; e.g. titles 20 px, height 220, rows 20 px, scrolled to row 10: first 10, last
    // 20, giving {10, 11}.
    const int count = Rows(view);
    if (!view || count == 0) return {0, 0};
    const int top = tk::ListViewHeaderHeight(view);
    const int height = gtk_widget_get_allocated_height(view);
    int first = tk::ListViewRowAt(view, 1, top + 1);
    // No row under the top probe (titles fill the widget, or nothing drawn) means nothing is in
    // sight.
    if (first < 0) return {0, 0};
    // The max keeps the bottom probe below the top one when the widget is no taller than its
    // titles; a bottom probe past the last row counts up to the last row.
    int last = tk::ListViewRowAt(view, 1, std::max(height - 1, top + 1));
    if (last < 0) last = count - 1;
    return {first, last - first + 1};
}

// A cell: a leaf object named by its text, whose states follow the row it stands for.
struct TkListCellAccessible {
    AtkObject parent;
    // Model row the cell stands for, set once by NewCell; -1 before that.
    int row;
};
struct TkListCellAccessibleClass {
    AtkObjectClass parent_class;
};

G_DEFINE_TYPE(TkListCellAccessible, tk_list_cell_accessible, ATK_TYPE_OBJECT)

// The selected row, or in a multi-select list any row marked selected.
bool RowSelected(GtkWidget* view, int row) {
    return row >= 0 && (tk::ListViewSelected(view) == row ||
                        (tk::ListViewItemState(view, row) & tk::ListMarkSelected));
}

AtkStateSet* CellStates(AtkObject* accessible) {
    AtkStateSet* states =
        ATK_OBJECT_CLASS(tk_list_cell_accessible_parent_class)->ref_state_set(accessible);
    // The cast holds because the AtkObject parent is the struct's first member.
    const int row = reinterpret_cast<TkListCellAccessible*>(accessible)->row;
    AtkObject* table = atk_object_get_parent(accessible);
    GtkWidget* view = table ? ViewOf(table) : nullptr;
    // A row beyond the model's count (it shrank, or the view is gone) is reported defunct, with no
    // other states.
    if (!view || row >= Rows(view)) {
        atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
        return states;
    }
    // Transient because cells are made anew on each request and not kept by the table.
    atk_state_set_add_state(states, ATK_STATE_TRANSIENT);
    atk_state_set_add_state(states, ATK_STATE_SELECTABLE);
    if (gtk_widget_is_sensitive(view)) {
        atk_state_set_add_state(states, ATK_STATE_ENABLED);
        atk_state_set_add_state(states, ATK_STATE_SENSITIVE);
    }
    const auto [first, count] = RowsInSight(view);
    // Visible only while the row lies in RowsInSight; showing also needs the widget mapped.
    if (gtk_widget_get_visible(view) && row >= first && row < first + count) {
        atk_state_set_add_state(states, ATK_STATE_VISIBLE);
        if (gtk_widget_get_mapped(view)) atk_state_set_add_state(states, ATK_STATE_SHOWING);
    }
    if (RowSelected(view, row)) atk_state_set_add_state(states, ATK_STATE_SELECTED);
    return states;
}

void tk_list_cell_accessible_class_init(TkListCellAccessibleClass* klass) {
    ATK_OBJECT_CLASS(klass)->ref_state_set = CellStates;
}

void tk_list_cell_accessible_init(TkListCellAccessible* cell) { cell->row = -1; }

AtkObject* NewCell(AtkObject* table, int row, int column) {
    GtkWidget* view = ViewOf(table);
    // The caller owns the one reference g_object_new returns, as ref_child and ref_at require.
    AtkObject* cell = ATK_OBJECT(g_object_new(tk_list_cell_accessible_get_type(), nullptr));
    reinterpret_cast<TkListCellAccessible*>(cell)->row = row;
    atk_object_set_role(cell, ATK_ROLE_TABLE_CELL);
    atk_object_set_parent(cell, table);
    const std::string text =
        view ? tk::ListModelCell(tk::ListViewModel(view), row, static_cast<size_t>(column)) : "";
    atk_object_set_name(cell, text.c_str());
    return cell;
}

gint NChildren(AtkObject* accessible) {
    GtkWidget* view = ViewOf(accessible);
    // Children cover only rows in sight: 11 rows by 3 columns gives 33 children.
    return RowsInSight(view).second * Columns(view);
}

AtkObject* RefChild(AtkObject* accessible, gint index) {
    GtkWidget* view = ViewOf(accessible);
    const int columns = Columns(view);
    const auto [first, count] = RowsInSight(view);
    if (index < 0 || columns == 0 || index >= count * columns) return nullptr;
    // Children go row by row: index 7 with 3 columns and first row 10 is row 12, column 1.
    return NewCell(accessible, first + index / columns, index % columns);
}

void Initialize(AtkObject* accessible, gpointer data) {
    // Chains up first so the widget parent finishes its own setup, then sets the table role.
    ATK_OBJECT_CLASS(tk_list_view_accessible_parent_class)->initialize(accessible, data);
    atk_object_set_role(accessible, ATK_ROLE_TABLE);
}

gint TableRows(AtkTable* table) { return Rows(ViewOf(ATK_OBJECT(table))); }
gint TableColumns(AtkTable* table) { return Columns(ViewOf(ATK_OBJECT(table))); }

AtkObject* TableRefAt(AtkTable* table, gint row, gint column) {
    GtkWidget* view = ViewOf(ATK_OBJECT(table));
    // Unlike RefChild, any row of the model can be reached here, in sight or not.
    if (row < 0 || column < 0 || row >= Rows(view) || column >= Columns(view)) return nullptr;
    return NewCell(ATK_OBJECT(table), row, column);
}

AtkObject* TableColumnHeader(AtkTable* table, gint column) {
    GtkWidget* view = ViewOf(ATK_OBJECT(table));
    if (column < 0 || column >= Columns(view)) return nullptr;
    // The caller gets no reference: the header lives as long as the table keeps it.
    const std::string key = "tk-header-" + std::to_string(column);
    auto* header = static_cast<AtkObject*>(g_object_get_data(G_OBJECT(table), key.c_str()));
    if (!header) {
        header = ATK_OBJECT(g_object_new(ATK_TYPE_OBJECT, nullptr));
        atk_object_set_role(header, ATK_ROLE_COLUMN_HEADER);
        atk_object_set_parent(header, ATK_OBJECT(table));
        g_object_set_data_full(G_OBJECT(table), key.c_str(), header, g_object_unref);
    }
    // The name is set on every call, so a retitled column is seen the next time it is asked for.
    atk_object_set_name(header,
                        tk::ListViewColumns(view)[static_cast<size_t>(column)].title.c_str());
    return header;
}

const gchar* TableColumnDescription(AtkTable* table, gint column) {
    AtkObject* header = TableColumnHeader(table, column);
    // The returned string belongs to the header object, which the table keeps.
    return header ? atk_object_get_name(header) : nullptr;
}

gboolean TableRowSelected(AtkTable* table, gint row) {
    GtkWidget* view = ViewOf(ATK_OBJECT(table));
    // Only the view's selected (current) row counts here; multi-select marks are not consulted.
    return view && row >= 0 && tk::ListViewSelected(view) == row;
}

gint TableSelectedRows(AtkTable* table, gint** selected) {
    GtkWidget* view = ViewOf(ATK_OBJECT(table));
    const int row = view ? tk::ListViewSelected(view) : -1;
    if (row < 0) return 0;
    // Reports at most one row; the array is made with g_new, and a null pointer asks for the count
    // alone.
    if (selected) {
        *selected = g_new(gint, 1);
        (*selected)[0] = row;
    }
    return 1;
}

gboolean TableSelectRow(AtkTable* table, gint row) {
    GtkWidget* view = ViewOf(ATK_OBJECT(table));
    // Out-of-range rows are refused here with FALSE rather than passed to ListViewSelect.
    if (!view || row < 0 || row >= Rows(view)) return FALSE;
    tk::ListViewSelect(view, row);
    return TRUE;
}

void TableInit(AtkTableIface* iface) {
    iface->ref_at = TableRefAt;
    iface->get_n_rows = TableRows;
    iface->get_n_columns = TableColumns;
    iface->get_column_header = TableColumnHeader;
    iface->get_column_description = TableColumnDescription;
    iface->is_row_selected = TableRowSelected;
    iface->get_selected_rows = TableSelectedRows;
    iface->add_row_selection = TableSelectRow;
}

// GTK reports the focus only of widgets its own focus tracking follows: the list says so itself.
AtkStateSet* TableStates(AtkObject* accessible) {
    AtkStateSet* states =
        ATK_OBJECT_CLASS(tk_list_view_accessible_parent_class)->ref_state_set(accessible);
    GtkWidget* view = ViewOf(accessible);
    // FOCUSED is added on top of the parent's states while the view holds keyboard focus.
    if (view && gtk_widget_has_focus(view)) atk_state_set_add_state(states, ATK_STATE_FOCUSED);
    return states;
}

void tk_list_view_accessible_class_init(TkListViewAccessibleClass* klass) {
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    atk->ref_state_set = TableStates;
    atk->initialize = Initialize;
    atk->get_n_children = NChildren;
    // Children and their count come from the rows in sight, not from the whole model.
    atk->ref_child = RefChild;
}

void tk_list_view_accessible_init(TkListViewAccessible*) {}

}  // namespace

namespace tk {

GType ListViewAccessibleType() { return tk_list_view_accessible_get_type(); }

}  // namespace tk
