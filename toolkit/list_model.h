// The rows of a list-icon gadget: a GtkTreeModel of our own over one compact vector of rows, so
// that filling a list with millions of rows costs no GTK allocation per row; or over provided
// rows, of which it keeps only the count and makes a row's text when asked. The list's view
// (toolkit/list_view.h) reads cells and colours through the functions below and follows the
// model's row signals. As a tree model its columns are one text column per list column, the
// item data (int64), one background colour per list column ("#rrggbb" or none) and the colour
// last given to the whole row (int64).
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/list_rows.h"

namespace tk {

// A new empty model of that many list columns (at least 1); the caller owns the reference.
GtkTreeModel* ListModelNew(size_t columns);

size_t ListModelColumns(GtkTreeModel* model);
int ListModelCount(GtkTreeModel* model);

// Replaces every row without telling any view: for a model no view shows yet.
void ListModelAssign(GtkTreeModel* model, std::vector<GadgetItemRow>&& rows);
// Likewise with provided rows (none when the source has no text function). Inserting a row or
// column, or giving one row data or a colour, first turns them into rows of their own.
void ListModelProvide(GtkTreeModel* model, GadgetItemSource&& source);

// Inserts a row at the index (clamped to the end); text holds the cells separated by "\n".
// Its data is 0 and it has no colours. Returns the index.
int ListModelInsert(GtkTreeModel* model, int at, const std::string& text);

// A new empty list column at the index; for a model no view shows (the view's columns change
// with it).
void ListModelInsertColumn(GtkTreeModel* model, size_t at);

// The cell's text, empty for a row or column out of range.
std::string ListModelCell(GtkTreeModel* model, int row, size_t column);

int64_t ListModelData(GtkTreeModel* model, int row);
void ListModelSetData(GtkTreeModel* model, int row, int64_t data);

// Colours, 0x00BBGGRR or kNone. Column -1 is the whole row: Set gives every cell that
// background, Get reports the colour last set for the row. A cell keeps the low 24 bits.
int64_t ListModelColor(GtkTreeModel* model, int row, int column);
void ListModelSetColor(GtkTreeModel* model, int row, int column, int64_t color);

// Text colours, 0x00BBGGRR or kNone (the theme's); column -1 is the row's. A cell's own colour
// wins over its row's; Get of a cell reports the colour it shows.
int64_t ListModelTextColor(GtkTreeModel* model, int row, int column);
void ListModelSetTextColor(GtkTreeModel* model, int row, int column, int64_t color);

// A row's marks: ListMarkSelected and ListMarkChecked. Kept beside the rows (provided rows stay
// provided), moved with inserted rows, and none after the rows are replaced.
enum ListMarks : uint8_t { ListMarkSelected = 1, ListMarkChecked = 2 };
uint8_t ListModelMarks(GtkTreeModel* model, int row);
void ListModelSetMarks(GtkTreeModel* model, int row, uint8_t marks);

// A row's picture: the model keeps a reference of its own (null: none), so the picture outlives
// the image it came from; kept like the marks, none after the rows are replaced.
cairo_surface_t* ListModelImage(GtkTreeModel* model, int row);
void ListModelSetImage(GtkTreeModel* model, int row, cairo_surface_t* image);

}  // namespace tk
