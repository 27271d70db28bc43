// The list-icon gadget's view: a widget that draws only the rows in sight from a list model
// (toolkit/list_model.h), so that a list of millions of rows costs the view nothing per row.
// It scrolls inside a GtkScrolledWindow (it is GtkScrollable), shows column titles that can be
// dragged wider or narrower, keeps one selected row (or several), and moves it with the arrow and
// page keys; it may show a check box per row and text colours of rows and cells.
// Clicks reach the program through the widget's "button-press-event", connected by the caller;
// the view selects the row under a left or right press after the caller's handlers ran.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tk {

struct ListViewColumn {
    std::string title;
    int width = 1;
};

// A new view over the model (its own reference), with one column per record.
GtkWidget* ListViewNew(GtkTreeModel* model, std::vector<ListViewColumn> columns);

// A new model in place of the old: no row is selected afterwards.
void ListViewSetModel(GtkWidget* view, GtkTreeModel* model);
GtkTreeModel* ListViewModel(GtkWidget* view);

void ListViewSetColumns(GtkWidget* view, std::vector<ListViewColumn> columns);
// The columns with the widths they have now (the user may have dragged them).
const std::vector<ListViewColumn>& ListViewColumns(GtkWidget* view);

void ListViewSetHeadersVisible(GtkWidget* view, bool visible);
bool ListViewHeadersVisible(GtkWidget* view);
void ListViewSetGridLines(GtkWidget* view, bool lines);

// The selected row, -1 for none; selecting a row out of range selects none. In multi-select mode
// it is the current row (the one the keys move from), and selecting it marks nothing.
void ListViewSelect(GtkWidget* view, int row);
int ListViewSelected(GtkWidget* view);

// Multi-select mode: a press selects its row alone, Ctrl+press toggles it, Shift+press selects
// the rows from the one last pressed without Shift; the arrow keys select the row they move to
// (with Shift, the rows from there). The marks live in the model (toolkit/list_model.h).
void ListViewSetMultiSelect(GtkWidget* view, bool multi);
// A check box at the start of column 0 of each row; a press on it or Space toggles it.
void ListViewSetCheckBoxes(GtkWidget* view, bool checks);
// A row's state: ListMarkSelected and ListMarkChecked (0 for a row out of range).
int ListViewItemState(GtkWidget* view, int row);
void ListViewSetItemState(GtkWidget* view, int row, int state);
// Every row's state at once, in row order.
std::vector<uint8_t> ListViewItemStates(GtkWidget* view);
// The font rows and titles are laid out with (copied); null returns to the theme's.
void ListViewSetFont(GtkWidget* view, const PangoFontDescription* font);
// Changes by keyboard emit the view's signal "marks-changed" (no arguments).

// The row at a point of the widget, -1 for none (the titles, or below the last row).
int ListViewRowAt(GtkWidget* view, double x, double y);
// The row's place in the widget's coordinates; false for a row out of range.
bool ListViewRowArea(GtkWidget* view, int row, GdkRectangle* area);
// The height of the column titles, 0 while they are hidden.
int ListViewHeaderHeight(GtkWidget* view);

}  // namespace tk
