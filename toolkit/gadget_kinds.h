// The gadget kinds a window is built from (text, string, check box, button, combo box, spin, list
// view, tree, image, scroll area) and the operations common to them (text, state, attributes,
// font, tool tip).
// User actions on a gadget reach the program as EventGadget with the gadget's number; changes the
// program makes itself queue nothing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/gadgets.h"
#include "toolkit/list_rows.h"

typedef struct _cairo_surface cairo_surface_t;

namespace tk {

// Flags of TextGadget.
enum TextGadgetFlags : unsigned { TextRight = 1u << 0, TextCenter = 1u << 1 };
// Flags of SpinGadget.
enum SpinGadgetFlags : unsigned { SpinReadOnly = 1u << 0, SpinNumeric = 1u << 1 };
// Flags of ScrollAreaGadget.
enum ScrollAreaFlags : unsigned { ScrollAreaBorderless = 1u << 0 };
// Flags of ListIconGadget.
enum ListIconFlags : unsigned {
    ListFullRowSelect = 1u << 0,
    ListGridLines = 1u << 1,
    ListNoHeaders = 1u << 2,    // a plain list view: no column titles shown
    ListMultiSelect = 1u << 3,  // several rows selected: Ctrl+click toggles, Shift+click extends
    ListCheckBoxes = 1u << 4,   // a check box per row; a click on it or Space toggles it
    ListAlwaysShowSelection = 1u << 5,  // the selection shows without the focus (as it always does)
};

// Each creator returns the gadget's number (handed out when `number` is kNone), or -1 when the
// window does not exist.
int TextGadget(int number, int window, int x, int y, int width, int height, const std::string& text,
               unsigned flags = 0);
// Flags of StringGadget.
enum StringGadgetFlags : unsigned { StringPassword = 1u << 0 };
// A one-line text field; typing delivers EventTypeChange, gaining and losing the keyboard focus
// EventTypeFocus and EventTypeLostFocus. StringPassword masks what is typed.
int StringGadget(int number, int window, int x, int y, int width, int height,
                 const std::string& text, unsigned flags = 0);
// Ticking or unticking by mouse or keyboard delivers EventTypeLeftClick.
int CheckBoxGadget(int number, int window, int x, int y, int width, int height,
                   const std::string& text);
// A push button; a click (or Space/Return while it has the focus) delivers EventTypeLeftClick.
int ButtonGadget(int number, int window, int x, int y, int width, int height,
                 const std::string& text);
// An editable combo box: a text field with a drop-down list of entries. Typing, and choosing an
// entry, deliver EventTypeChange. GetGadgetText and SetGadgetText read and set the field.
int ComboBoxGadget(int number, int window, int x, int y, int width, int height);
void AddComboBoxEntry(int gadget, const std::string& text);
void ClearComboBoxEntries(int gadget);
std::vector<std::string> ComboBoxEntries(int gadget);
// A push button that shows an image (kNone: none); it keeps its own reference to the picture.
// A click delivers EventTypeLeftClick.
int ButtonImageGadget(int number, int window, int x, int y, int width, int height, int image);
void SetButtonImage(int gadget, int image);
// A change of the value by the user delivers EventTypeChange.
int SpinGadget(int number, int window, int x, int y, int width, int height, int minimum,
               int maximum, unsigned flags = 0);
// A list with columns; the first column is made here. Clicks deliver EventTypeLeftClick,
// EventTypeLeftDoubleClick and EventTypeRightClick; a change of the selection or of a check mark
// by keyboard delivers EventTypeChange, so that every change by the user queues one event.
int ListIconGadget(int number, int window, int x, int y, int width, int height,
                   const std::string& firstColumnTitle, int firstColumnWidth, unsigned flags = 0);
// A tree of text items without column headers; clicks as for the list.
int TreeGadget(int number, int window, int x, int y, int width, int height);
// Shows an image (kNone: none). The gadget keeps its own reference to the picture.
int ImageGadget(int number, int window, int x, int y, int width, int height, int image);
// A scrolled inner area of its own size; new gadgets go into it between OpenGadgetList and
// CloseGadgetList.
int ScrollAreaGadget(int number, int window, int x, int y, int width, int height, int innerWidth,
                     int innerHeight, int scrollStep, unsigned flags = 0);

// Text of text, string, check box and spin gadgets. Setting the text a gadget already has
// changes and queues nothing.
void SetGadgetText(int gadget, const std::string& text);
std::string GetGadgetText(int gadget);
// State: check box 1 ticked / 0 not; spin value; list view selected row (-1 none); image gadget
// the image number shown (kNone none). A tree's state is its selected item (-1 none).
void SetGadgetState(int gadget, int64_t state);
int64_t GetGadgetState(int gadget);

enum GadgetAttribute : int {
    AttributeSpinMinimum,
    AttributeSpinMaximum,
    AttributeScrollAreaInnerWidth,
    AttributeScrollAreaInnerHeight,
    AttributeScrollStep,
    // Scroll bars (toolkit/canvas_gadgets.h).
    AttributeScrollBarMinimum,
    AttributeScrollBarMaximum,
    AttributeScrollBarPageLength,
    // Canvases, for the current event (toolkit/canvas_gadgets.h).
    AttributeMouseX,
    AttributeMouseY,
    AttributeWheelDelta,
    AttributeKey,
};
void SetGadgetAttribute(int gadget, GadgetAttribute attribute, int64_t value);
int64_t GetGadgetAttribute(int gadget, GadgetAttribute attribute);

void GadgetToolTip(int gadget, const std::string& text);
std::string GetGadgetToolTip(int gadget);
// Sets the font of the gadget (and of the widgets inside it) by family name and point size.
void SetGadgetFontByName(int gadget, const std::string& family, int points);
// The font family and point size last set with SetGadgetFontByName (empty and 0 when none).
std::string GadgetFontFamily(int gadget);
int GadgetFontPoints(int gadget);
// String gadget: the text colour, 0x00BBGGRR; kNone returns to the theme's, which is also what
// Get reports then.
void SetGadgetTextColor(int gadget, int64_t color);
int64_t GetGadgetTextColor(int gadget);
void DisableGadget(int gadget, bool disabled);
bool IsGadgetDisabled(int gadget);
// Gives the keyboard focus to the gadget.
void SetActiveGadget(int gadget);
// Tab (when tab) and Shift+Tab (when shiftTab) in the gadget move the keyboard focus to the next
// or previous gadget instead of reaching the gadget itself (an editor would insert a TAB, or keep
// the focus, or un-indent).
void SetTabMovesFocus(int gadget, bool tab, bool shiftTab);
GadgetKind GadgetType(int gadget);

// --- Items of list views and trees -------------------------------------------------------
// List view: a further column. Existing rows get an empty cell.
void AddGadgetColumn(int gadget, int position, const std::string& title, int width);
int CountGadgetColumns(int gadget);
// List view: adds a row at position (-1: at the end); the cells are separated by "\n".
// Tree: adds an item at the end whose parent is the last item of sublevel - 1.
// Returns the index of the new item, or -1.
int AddGadgetItem(int gadget, int position, std::string text, int sublevel = 0);
void ClearGadgetItems(int gadget);
int CountGadgetItems(int gadget);
// Item index counts rows (list) or items in display order, children after their parent (tree).
std::string GetGadgetItemText(int gadget, int item, int column = 0);
void SetGadgetItemData(int gadget, int item, int64_t data);
int64_t GetGadgetItemData(int gadget, int item);
// List view: background colour (0x00BBGGRR, kNone: the list's default) of a whole row (column
// -1) or of one cell; a cell colour wins over its row's.
void SetGadgetItemColor(int gadget, int item, int column, int64_t color);
int64_t GetGadgetItemColor(int gadget, int item, int column);
// List view: text colour of a row (column -1) or a cell, as above; Get of a cell reports the
// colour it shows.
void SetGadgetItemTextColor(int gadget, int item, int column, int64_t color);
int64_t GetGadgetItemTextColor(int gadget, int item, int column);

// List view: replaces all rows at once (toolkit/list_rows.h). The rows (moved in) go into a model
// that no view shows while it fills, which keeps large lists fast.
void SetGadgetItems(int gadget, std::vector<GadgetItemRow> rows);

// List view: replaces all rows by the source's, as SetGadgetItems does. Adding an item or a
// column, or setting one row's data or colour afterwards, makes every row's text once.
void SetGadgetItemSource(int gadget, GadgetItemSource source);

// List view: a column's width in pixels (0 for no such column); setting it is as if the user
// had dragged the column's edge.
int GetGadgetColumnWidth(int gadget, int column);
void SetGadgetColumnWidth(int gadget, int column, int width);
// List view: a picture at the start of a row's first cell (kNone: none). The row keeps its own
// reference, so freeing the image leaves the row's picture.
void SetGadgetItemImage(int gadget, int item, int image);
cairo_surface_t* GetGadgetItemImage(int gadget, int item);
// List view: the font of the rows and titles, a font loaded by toolkit/fonts.h (kNone: the
// theme's); the view keeps a copy, so the font may be freed afterwards.
void SetGadgetFont(int gadget, int font);
// List view: every row's state (ListItemStateFlags) at once, in row order.
std::vector<uint8_t> GetGadgetItemStates(int gadget);

// Tree: rewrites an item's text.
void SetGadgetItemText(int gadget, int item, const std::string& text);

// Tree: an item's text or background colour, 0x00BBGGRR (red in the low byte); kNone returns
// to the theme's colour, which is also what Get reports for an item without one.
enum ItemColorType : int { ItemFrontColor = 1, ItemBackColor = 2 };
void SetGadgetItemColor(int gadget, int item, ItemColorType type, int64_t color);
int64_t GetGadgetItemColor(int gadget, int item, ItemColorType type);

// Tree: expansion of an item. The state asked for is kept with the item, so an item may be
// expanded before its parent is: it shows expanded as soon as every item above it does.
enum ItemStateFlags : int { ItemExpanded = 2, ItemCollapsed = 4 };
// List view: a row's state, set and got with the same two functions. Setting ItemSelected on a
// single-select list makes the row the selected one.
enum ListItemStateFlags : int { ItemSelected = 1, ItemChecked = 2 };
void SetGadgetItemState(int gadget, int item, int state);
// Tree: while suspended the view is detached from its items, so that adding many of them costs
// only their storage; resuming shows them again with the expansion asked for each.
void SuspendGadgetItemView(int gadget, bool suspended);
// ItemExpanded when the item shows its children, ItemCollapsed when it has children that are
// hidden, 0 for an item without children.
int GetGadgetItemState(int gadget, int item);

namespace testing {
// Delivers a mouse click (button 1 left, 3 right) on the gadget's widget as the pointer would;
// a double click is two presses followed by the double-press event.
void SimulateClick(int gadget, int button, bool doubleClick = false);
// Likewise at a point of the gadget's widget, with modifiers (GdkModifierType bits).
void SimulateClickAt(int gadget, int button, double x, double y, unsigned modifiers = 0,
                     bool doubleClick = false);
// Replaces a string gadget's text as the user's editing would: the old text is deleted and the
// new one typed character by character, each edit delivering EventTypeChange.
void TypeGadgetText(int gadget, const std::string& text);
// A tree gadget's item level (0 on the top level), -1 for no such item.
int TreeItemLevel(int gadget, int item);
}  // namespace testing

}  // namespace tk
