// The tree gadget's view: a GtkTreeView over the flat list of the items in sight
// (toolkit/tree_gadget_model.h) whose accessible object tells screen readers which rows can open
// and which are open, and opens or closes a row by the cells' "expand or contract" action, as
// GtkTreeView's own does for its tree rows. Not for use outside toolkit/.
#pragma once
#include <gtk/gtk.h>

namespace tk {

GtkWidget* TreeGadgetViewNew(GtkTreeModel* model);

}  // namespace tk
