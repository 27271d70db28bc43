// The tree gadget's expander cell: a row's indent by its level and, for a row with children,
// the theme's expander arrow, drawn as GtkTreeView draws its own. The gadget's view is a flat
// list of the rows in sight, so the levels are drawn here. Not for use outside toolkit/.
#pragma once
#include <gtk/gtk.h>

namespace tk {

enum class TreeExpander { None, Closed, Open };

GtkCellRenderer* TreeExpanderCellNew();
// What the next row drawn or measured shows (set from the column's cell data function).
void TreeExpanderCellSet(GtkCellRenderer* cell, int level, TreeExpander expander);
// The width of one level, as GtkTreeView indents: the arrow's size and half the cells' separator.
int TreeExpanderLevelWidth(GtkWidget* view);
// Where the arrow of a row at the level begins in the row's cell area (one level wide).
int TreeExpanderArrowX(GtkWidget* view, const GdkRectangle& area, int level);

}  // namespace tk
