// The tree gadget's model: rows kept in display order, each knowing its parent, its place among
// its siblings, its children and whether it is open. Views see it as a flat list of the rows in
// sight (those whose ancestors are all open), and the view draws the levels and the expanders
// itself: GtkTreeView keeps a tree of its own per level and updates every level above a row it
// inserts or opens, so a tree thousands of levels deep cost the square of its depth; a flat
// list costs each row the same. Rows added or opened while no view watches send no signal.
// Not for use outside toolkit/.
#pragma once
#include <gtk/gtk.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tk {

// Columns of the model: the text, the item data, and the text and background colours (unset
// when the row has none).
enum TreeColumn : int { kTreeText, kTreeData, kTreeFront, kTreeBack, kTreeColumns };

// The characters of a row's text that the views get (the rest is shown as "…"); the row keeps
// its whole text.
inline constexpr size_t kTreeShownCharacters = 2000;

// A row's colour in eight bits a channel, red in the low byte and alpha in the high one: a tree
// may hold a row per character of a long expression, and two GdkRGBA would double its size.
using TreeRowColor = uint32_t;
TreeRowColor PackTreeRowColor(const GdkRGBA& rgba);
GdkRGBA UnpackTreeRowColor(TreeRowColor color);

struct TreeRow {
    std::string text;
    int64_t data = 0;
    TreeRowColor front = 0, back = 0;
    int parent = -1;   // row index, -1 on the top level
    int position = 0;  // among its siblings
    int level = 0;     // 0 on the top level
    bool hasFront = false, hasBack = false;
    bool expanded = false;  // shows its children when it is in sight itself
    std::vector<int> children;
};

// Makes an empty model (one reference, the caller's).
GtkTreeModel* NewTreeRowsModel();
// The model's rows in display order; valid while the model lives.
const std::vector<TreeRow>& TreeModelRows(GtkTreeModel* model);
// Whether the model tells its views of each change (true) or a view is detached while it fills
// (false: no signal is sent, and the rows in sight are worked out once it is watched again).
void SetTreeModelWatched(GtkTreeModel* model, bool watched);
// Opens or closes a row: its descendants come into sight or leave it as one block.
void SetTreeModelExpanded(GtkTreeModel* model, int row, bool expanded);
// The row's place among the rows in sight, -1 when one of its ancestors is closed.
int TreeModelShownIndex(GtkTreeModel* model, int row);
// Adds a row at the end of the display order, at the level (kept between 0 and one below the
// last row's level); returns its index.
int AddTreeModelRow(GtkTreeModel* model, std::string text, int level);
// Removes every row.
void ClearTreeModel(GtkTreeModel* model);
// Rewrites a row's text, data or colour (nullptr unsets it).
void SetTreeModelText(GtkTreeModel* model, int row, const std::string& text);
void SetTreeModelData(GtkTreeModel* model, int row, int64_t data);
void SetTreeModelColor(GtkTreeModel* model, int row, TreeColumn column, const GdkRGBA* color);
// The iterator of a row (false when it is not in sight), and the row of an iterator (-1 for one
// of another model).
bool TreeModelIter(GtkTreeModel* model, int row, GtkTreeIter* iter);
int TreeModelRow(GtkTreeModel* model, const GtkTreeIter* iter);

}  // namespace tk
