// The tree gadget's model: a GtkTreeModel over rows kept in display order, each knowing its
// parent, its place among its siblings and its children. GtkTreeStore counts a row's earlier
// siblings to make its path and walks the siblings to find the n-th one, and it makes a path
// for every row it inserts, so filling and opening a wide or deep tree cost the square of its
// rows; here finding a row by path costs one step per level, and rows added while no view
// watches send no signal. Not for use outside toolkit/.
#pragma once
#include <gtk/gtk.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tk {

// Columns of the model: the text, the item data, and the text and background colours (unset
// when the row has none).
enum TreeColumn : int { kTreeText, kTreeData, kTreeFront, kTreeBack, kTreeColumns };

struct TreeRow {
    std::string text;
    int64_t data = 0;
    GdkRGBA front{}, back{};
    bool hasFront = false, hasBack = false;
    int parent = -1;   // row index, -1 on the top level
    int position = 0;  // among its siblings
    int level = 0;     // 0 on the top level
    std::vector<int> children;
};

// Makes an empty model (one reference, the caller's).
GtkTreeModel* NewTreeRowsModel();
// The model's rows in display order; valid while the model lives.
const std::vector<TreeRow>& TreeModelRows(GtkTreeModel* model);
// Whether the model tells its views of each change (true) or a view is detached while it fills
// (false: no signal is sent).
void SetTreeModelWatched(GtkTreeModel* model, bool watched);
// Adds a row at the end of the display order, at the level (kept between 0 and one below the
// last row's level); returns its index.
int AddTreeModelRow(GtkTreeModel* model, const std::string& text, int level);
// Removes every row.
void ClearTreeModel(GtkTreeModel* model);
// Rewrites a row's text, data or colour (nullptr unsets it).
void SetTreeModelText(GtkTreeModel* model, int row, const std::string& text);
void SetTreeModelData(GtkTreeModel* model, int row, int64_t data);
void SetTreeModelColor(GtkTreeModel* model, int row, TreeColumn column, const GdkRGBA* color);
// The iterator of a row, and the row of an iterator (-1 for one of another model).
bool TreeModelIter(GtkTreeModel* model, int row, GtkTreeIter* iter);
int TreeModelRow(GtkTreeModel* model, const GtkTreeIter* iter);

}  // namespace tk
