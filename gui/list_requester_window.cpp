// The list requester's window: the dialog description, opening at the remembered or default
// place, the set-up, the modal loop with its search, check buttons and popup menus, the result
// and the closing. The rules that need no window live in gui/list_requester_rows.h and
// gui/list_notation.h.
//
// The marks (selected or checked) are kept per data line, not per row text, so that rows sharing
// their texts keep marks of their own while a search hides them.
#include "gui/list_requester_window.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

#include "editor/text_parsers.h"
#include "foundation/file_reading.h"
#include "foundation/text_utils.h"
#include "gui/list_notation.h"
#include "gui/list_requester.h"
#include "gui/list_requester_rows.h"
#include "gui/requester_geometry.h"
#include "platform/files.h"
#include "toolkit/clipboard.h"
#include "toolkit/desktop.h"
#include "toolkit/fonts.h"
#include "toolkit/gadget_kinds.h"
#include "toolkit/gadgets.h"
#include "toolkit/images.h"
#include "toolkit/menus.h"
#include "toolkit/toolkit.h"
#include "toolkit/xml_dialog.h"

namespace {

// These are the event numbers of the shortcuts added at set-up: Escape sends kMenuCancel, Return
// sends kMenuAccept and Ctrl+F sends kMenuSearch.
constexpr int kMenuCancel = 1;
constexpr int kMenuAccept = 2;
constexpr int kMenuSearch = 3;
// Dispatch recognises the popup items as the range from kItemExpand to kItemCopyTable, so any new
// item must lie inside that range or the range test must change.
constexpr int kItemExpand = 10;
constexpr int kItemCopyCell = 11;
constexpr int kItemCopyLine = 12;
constexpr int kItemCopyColumn = 13;
constexpr int kItemCopyTable = 14;
// The search timer restarts on every change of the field, so the list is refiltered only after
// kSearchDelay passes with no further typing.
constexpr int kSearchTimer = 1;
constexpr int kSearchDelay = 250;
constexpr int64_t kHintColor = 0x808080;
constexpr int64_t kBlack = 0;
// The item data of a row that cannot be chosen. CurrentAcceptable and Result both refuse rows
// carrying it.
constexpr int64_t kUnselectable = 1;
const char* const kWindowName = "ListIconRequester";

// The dialog number of the innermost requester whose loop is running, or 0 when none is. It is
// read only by the testing hook.
int g_openDialog = 0;

struct Requester {
    // lines holds views into data, so data must not change or move while lines is in use.
    std::string columns, widths, data;
    int64_t parent = tk::kNone;
    int64_t flags = 0;
    // These are derived from flags in RunListIconRequester; single means neither LirMultiSelect
    // nor LirCheckBoxes is set.
    bool multi = false, checks = false, single = true, search = false;
    std::vector<std::string_view> lines;
    std::optional<std::string> globalStyle;
    std::vector<std::string> titles;
    // One mark per data line, and the data line of each listed row.
    std::vector<uint8_t> marks;
    std::vector<size_t> listed;
    int dialog = 0, window = -1;
    // A gadget number stays negative when the dialog description did not include that gadget, and
    // the code checks for >= 0 before using such gadgets.
    int msg = -1, sea = -1, lst = -1, but = -1, stb = -1, cha = -1, chn = -1, chi = -1;
    int menuA = -1, menuB = -1, font = -1;
    // ShowPopupMenu sets these and PopupAction reads them.
    int popupRow = 0, popupColumn = 0;
};

// The states that make a row chosen: selected with LirMultiSelect, checked with LirCheckBoxes
// (none in single-select mode).
uint8_t ChosenStates(const Requester& r) {
    // With both flags set, either state makes a row chosen.
    return static_cast<uint8_t>((r.flags & LirMultiSelect ? tk::ItemSelected : 0) |
                                (r.flags & LirCheckBoxes ? tk::ItemChecked : 0));
}

bool IsOpenWindow(int64_t window) {
    // The range is checked before narrowing to int, so negative values such as the no-parent
    // value, and values that do not fit, never reach tk::IsWindow.
    return window >= 0 && window <= INT_MAX && tk::IsWindow(static_cast<int>(window));
}

std::string Description(const Requester& r, const std::string& title, bool message) {
    std::string d = "<window name=\"";
    d += kWindowName;
    d += "\" text=\"" + EscapeListXmlAttribute(title) + "\" flags=\"sizeable|systemmenu";
    if (r.flags & LirToolWindow) d += "|tool";
    d += "\" minwidth=\"auto\" minheight=\"auto\">";
    // This is the list's 1-based position among the vbox's children, and expand is given that
    // position. With a message and a search field it is 3. Likewise the hbox's expand="4" names
    // its fourth child, the search string.
    const int listPlace = 1 + (message ? 1 : 0) + (r.search ? 1 : 0);
    d += "<vbox expand=\"" + std::to_string(listPlace) + "\">";
    if (message) d += "<text name=\"msg\" text=\"-\"/>";
    if (r.search && (r.flags & LirCheckBoxes)) {
        d += "<hbox expand=\"4\"><buttonimage name=\"cha\"/><buttonimage name=\"chn\"/>"
             "<buttonimage name=\"chi\"/><string name=\"sea\" text=\"-\"/></hbox>";
    } else if (r.search) {
        d += "<string name=\"sea\" text=\"-\"/>";
    }
    // Only the first column's title and width go into the description; set-up adds the other
    // columns with AddGadgetColumn.
    d += "<listicon name=\"lst\" text=\"" + EscapeListXmlAttribute(r.titles[0]) + "\" width=\"" +
         std::to_string(ListColumnWidth(r.widths, 0)) +
         "\" flags=\"alwaysshowselection|fullrowselect";
    // When both flags are set the list is built as multiselect, without the checkboxes attribute.
    if (r.flags & LirMultiSelect)
        d += "|multiselect";
    else if (r.flags & LirCheckBoxes)
        d += "|checkboxes";
    d += "\"/>";
    // Single-select mode shows a text gadget in place of the button, so a row is accepted there
    // only by Return or a double click.
    d += r.single ? "<text name=\"stb\" text=\"-\"/>" : "<button name=\"but\" text=\"-\"/>";
    d += "</vbox></window>";
    return d;
}

// The key includes every desktop's size, so a remembered place is stored separately for each
// monitor layout.
std::string GeometryKey(const Requester& r, const std::string& name) {
    std::vector<requester_geometry::Desktop> desktops;
    for (int d = 0, n = tk::DesktopCount(); d < n; ++d)
        desktops.push_back({tk::DesktopWidth(d), tk::DesktopHeight(d)});
    return ListGeometryKey(tk::ProgramFilename(), r.columns, r.widths, name, desktops);
}

std::string GeometryPath() {
    return GetApplicationDirectoryPath4File("Halvik", "ListIconRequester");
}

// Opens the dialog's window at the remembered place, else centred on an open parent, else at
// (0, 0); -1 when it cannot be opened.
int OpenDialogWindow(const Requester& r, const std::string& name) {
    const int owner = IsOpenWindow(r.parent) ? static_cast<int>(r.parent) : -1;
    requester_geometry::Entries entries;
    // The stored place is used only when LirRememberGeometry is set, the file reads, and it holds
    // an entry for this key. Otherwise the default size is used.
    if ((r.flags & LirRememberGeometry) && requester_geometry::ReadFile(GeometryPath(), entries)) {
        auto it = entries.find(GeometryKey(r, name));
        if (it != entries.end()) {
            const requester_geometry::Geometry g = requester_geometry::ParseValue(it->second);
            return tk::OpenXmlDialogWindow(r.dialog, kWindowName, g.x, g.y, g.width, g.height,
                                           owner);
        }
    }
    const int width = static_cast<int>(ListIconRequesterDefaultWidth);
    const int height = static_cast<int>(ListIconRequesterDefaultHeight);
    int x = 0, y = 0;
    if (owner >= 0) {
        // Centring example: an owner at x 100 with width 800 and a window width of 400 give x =
        // 100 + 400 - 200 = 300.
        x = tk::WindowX(owner) + tk::WindowWidth(owner) / 2 - width / 2;
        y = tk::WindowY(owner) + tk::WindowHeight(owner) / 2 - height / 2;
    }
    return tk::OpenXmlDialogWindow(r.dialog, kWindowName, x, y, width, height, owner);
}

void StoreGeometry(const Requester& r, const std::string& name) {
    // The values are stored under the same key that OpenDialogWindow looks up.
    requester_geometry::Store(GeometryPath(), GeometryKey(r, name),
                              {tk::WindowX(r.window), tk::WindowY(r.window),
                               tk::WindowWidth(r.window), tk::WindowHeight(r.window)});
}

// All of a row's cells go into one item text for SetGadgetItems, with LF between them.
std::string JoinCells(const std::vector<std::string>& cells) {
    std::string text;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) text += '\n';
        text += cells[i];
    }
    return text;
}

// A number is accepted as an image only if it fits in int and names an existing image. A handle
// goes through tk::ImageFromID, and any other kind shows no image.
int RowImage(const ListRowImage& image) {
    switch (image.kind) {
        case ListRowImage::Number:
            return image.value >= INT_MIN && image.value <= INT_MAX &&
                           tk::IsImage(static_cast<int>(image.value))
                       ? static_cast<int>(image.value)
                       : -1;
        case ListRowImage::Handle:
            return tk::ImageFromID(image.value);
        default:
            return -1;
    }
}

// What a listed row shows beyond its text, its data and its row background.
struct RowExtras {
    int row = 0;
    int image = -1;
    int64_t front = tk::kNone;
    std::vector<ListColors> cells;
};

// Lists the data lines that pass the search, all at once, with their styles, and marks each as
// its data line's mark says: selected, checked, or (single-select) the first one current.
void Fill(Requester& r, std::string_view search) {
    const bool styleMarkup = (r.flags & LirNoStyleMarkup) == 0;
    const size_t columns = r.titles.size();
    // All items are collected and set in one call. Images and colours are then applied by item
    // index, once the items exist.
    std::vector<tk::GadgetItemRow> rows;
    std::vector<RowExtras> extras;
    r.listed.clear();
    for (size_t i = 0; i < r.lines.size(); ++i) {
        ListRow row = ListDataLineRow(r.lines[i], r.globalStyle, styleMarkup);
        if (!ListSearchPasses(search, row.cells)) continue;
        // The row's position among the listed rows, which is its item number after SetGadgetItems.
        const int index = static_cast<int>(rows.size());
        r.listed.push_back(i);
        rows.push_back(
            {JoinCells(row.cells), row.unselectable ? kUnselectable : 0, row.row.back, tk::kNone});
        RowExtras extra{index, RowImage(row.image), row.row.front, {}};
        bool cellColors = false;
        // Cell colours are kept only when at least one of them, within the title count, differs
        // from the default ListColors.
        for (size_t c = 0; c < row.cellColors.size() && c < columns; ++c) {
            if (row.cellColors[c] != ListColors{}) cellColors = true;
        }
        if (cellColors) extra.cells = std::move(row.cellColors);
        // Only rows with an image, a text colour or cell colours are recorded for the second pass.
        if (extra.image >= 0 || extra.front != tk::kNone || cellColors)
            extras.push_back(std::move(extra));
    }
    tk::SetGadgetItems(r.lst, std::move(rows));
    for (const RowExtras& e : extras) {
        if (e.image >= 0) tk::SetGadgetItemImage(r.lst, e.row, e.image);
        if (e.front != tk::kNone) tk::SetGadgetItemTextColor(r.lst, e.row, -1, e.front);
        for (size_t c = 0; c < e.cells.size() && c < columns; ++c) {
            const int column = static_cast<int>(c);
            if (e.cells[c].back != tk::kNone)
                tk::SetGadgetItemColor(r.lst, e.row, column, e.cells[c].back);
            if (e.cells[c].front != tk::kNone)
                tk::SetGadgetItemTextColor(r.lst, e.row, column, e.cells[c].front);
        }
    }
    // In single-select mode only the first marked listed row becomes current, and the loop stops
    // there. In the other modes every marked row gets ChosenStates, so with both flags set it is
    // both selected and checked.
    for (size_t k = 0; k < r.listed.size(); ++k) {
        if (!r.marks[r.listed[k]]) continue;
        if (r.single) {
            tk::SetGadgetState(r.lst, static_cast<int>(k));
            break;
        }
        tk::SetGadgetItemState(r.lst, static_cast<int>(k), ChosenStates(r));
    }
}

// Every listed row's mark from its state: selected with LirMultiSelect or checked with
// LirCheckBoxes; in single-select mode none. Rows not listed keep theirs.
void UpdateMarks(Requester& r) {
    const std::vector<uint8_t> states = tk::GetGadgetItemStates(r.lst);
    // The minimum guards against the gadget reporting a different number of items than listed
    // holds.
    const size_t n = std::min(states.size(), r.listed.size());
    const uint8_t counted = ChosenStates(r);
    // In single-select mode counted is 0, so every listed row's mark becomes 0 after the first
    // pass. A later refill by search then makes no row current.
    for (size_t k = 0; k < n; ++k) r.marks[r.listed[k]] = (states[k] & counted) != 0;
}

void SetStarWidths(const Requester& r) {
    // This uses the list's current width. Dispatch calls it on the first pass and on each resize.
    const std::vector<int> star = ListStarColumnWidths(r.widths, tk::GadgetWidth(r.lst));
    const int columns = tk::CountGadgetColumns(r.lst);
    // Entries beyond the list's column count are ignored, and -1 entries leave the column's width
    // as it is.
    for (size_t c = 0; c < star.size() && static_cast<int>(c) < columns; ++c) {
        if (star[c] != -1) tk::SetGadgetColumnWidth(r.lst, static_cast<int>(c), star[c]);
    }
}

// The cells are read back from the gadget, one per title column, so clipboard texts and the result
// use what the list holds.
std::vector<std::string> RowCells(const Requester& r, int row) {
    std::vector<std::string> cells;
    for (size_t c = 0; c < r.titles.size(); ++c)
        cells.push_back(tk::GetGadgetItemText(r.lst, row, static_cast<int>(c)));
    return cells;
}

std::vector<std::vector<std::string>> ListedCells(const Requester& r) {
    std::vector<std::vector<std::string>> rows;
    // Only the items now in the list count, that is, the rows that passed the current search.
    const int count = tk::CountGadgetItems(r.lst);
    rows.reserve(static_cast<size_t>(count));
    for (int row = 0; row < count; ++row) rows.push_back(RowCells(r, row));
    return rows;
}

// The hint is recognised by its text, so a user who types exactly the hint is treated as having no
// search, just as ListSearchPasses treats it.
bool ShowsHint(const Requester& r) { return tk::GetGadgetText(r.sea) == kListSearchHint; }

void ShowHint(const Requester& r) {
    tk::SetGadgetText(r.sea, std::string(kListSearchHint));
    tk::SetGadgetTextColor(r.sea, kHintColor);
}

void ClearHint(const Requester& r) {
    // Nothing happens unless the hint is showing, so text the user typed survives a return of
    // focus.
    if (!ShowsHint(r)) return;
    tk::SetGadgetText(r.sea, "");
    tk::SetGadgetTextColor(r.sea, kBlack);
}

void BuildPopupMenus(Requester& r) {
    // Menu A is shown over a current row, and menu B, when no row is current, offers only the
    // items that need no row. Each menu is built even when both flags are off, but ShowPopupMenu
    // is reached only when one of them is set.
    const bool expand = r.flags & LirExpandCell, copy = r.flags & LirCopyMenu;
    r.menuA = tk::AllocateMenuNumber();
    tk::CreatePopupMenu(r.menuA);
    if (expand) tk::MenuItem(r.menuA, kItemExpand, "Expand cell ...");
    if (expand && copy) tk::MenuBar(r.menuA);
    if (copy) {
        tk::MenuItem(r.menuA, kItemCopyCell, "Copy cell to clipboard");
        tk::MenuBar(r.menuA);
        tk::MenuItem(r.menuA, kItemCopyLine, "Copy line to clipboard");
        tk::MenuItem(r.menuA, kItemCopyColumn, "Copy column to clipboard");
        tk::MenuBar(r.menuA);
        tk::MenuItem(r.menuA, kItemCopyTable, "Copy table to clipboard");
    }
    r.menuB = tk::AllocateMenuNumber();
    tk::CreatePopupMenu(r.menuB);
    if (expand) tk::MenuItem(r.menuB, kItemExpand, "Expand cell ...");
    if (expand && copy) tk::MenuBar(r.menuB);
    if (copy) tk::MenuItem(r.menuB, kItemCopyTable, "Copy table to clipboard");
}

// A right click in the list: menu B without a current row; otherwise the current row and the
// column under the pointer are noted for menu A's actions.
void ShowPopupMenu(Requester& r) {
    const int current = static_cast<int>(tk::GetGadgetState(r.lst));
    if (current < 0) {
        tk::DisplayPopupMenu(r.menuB, r.window);
        return;
    }
    r.popupRow = current;
    // The column is found by adding column widths from the list's left edge until they pass the
    // pointer. A pointer right of the last column leaves popupColumn at its previous value, 0 at
    // first.
    const int mouse = tk::WindowMouseX(r.window);
    int edge = tk::GadgetX(r.lst);
    for (int c = 0, n = tk::CountGadgetColumns(r.lst); c < n; ++c) {
        edge += tk::GetGadgetColumnWidth(r.lst, c);
        if (mouse < edge) {
            r.popupColumn = c;
            break;
        }
    }
    tk::DisplayPopupMenu(r.menuA, r.window);
}

void PopupAction(const Requester& r, int64_t item) {
    // The cell is read for every item, including those that do not use it.
    const std::string cell = tk::GetGadgetItemText(r.lst, r.popupRow, r.popupColumn);
    switch (item) {
        case kItemExpand:
            tk::MessageRequester("", cell);
            break;
        case kItemCopyCell:
            tk::SetClipboardText(cell);
            break;
        case kItemCopyLine:
            tk::SetClipboardText(ListLineText(RowCells(r, r.popupRow)));
            break;
        case kItemCopyColumn:
            tk::SetClipboardText(
                ListColumnText(ListedCells(r), static_cast<size_t>(r.popupColumn)));
            break;
        case kItemCopyTable:
            tk::SetClipboardText(ListTableText(r.titles, ListedCells(r)));
            break;
        default:
            break;
    }
}

// Every listed row set to a check state: 2 checks all, 0 unchecks all, -1 inverts.
void CheckRows(const Requester& r, int how) {
    // how becomes the whole item state, so 0 clears selection as well as checks. Inverting writes
    // ItemChecked or 0, which also drops any other state bits.
    for (int row = 0, n = tk::CountGadgetItems(r.lst); row < n; ++row) {
        int state = how;
        if (how < 0)
            state = (tk::GetGadgetItemState(r.lst, row) & tk::ItemChecked) ? 0 : tk::ItemChecked;
        tk::SetGadgetItemState(r.lst, row, state);
    }
}

// The current row can be the accepted one.
bool CurrentAcceptable(const Requester& r) {
    const int current = static_cast<int>(tk::GetGadgetState(r.lst));
    // Only single-select mode accepts a current row, and a row marked kUnselectable is refused.
    return r.single && current >= 0 && tk::GetGadgetItemData(r.lst, current) != kUnselectable;
}

enum class End { Running, Accepted, Cancelled };

// One event of the requester window (or the first pass, event 0): the first rule that matches.
End Dispatch(Requester& r, int event, bool first) {
    const tk::EventRecord& e = tk::CurrentEvent();
    const bool ofList = event == tk::EventGadget && e.object == r.lst;
    const bool ofSearch = event == tk::EventGadget && r.sea >= 0 && e.object == r.sea;
    const bool menu = event == tk::EventMenu;
    // The first matching branch wins, so the first pass only sets the "*" widths.
    if (first || event == tk::EventSizeWindow) {
        SetStarWidths(r);
    } else if (event == tk::EventCloseWindow || (menu && e.object == kMenuCancel)) {
        return End::Cancelled;
    } else if (menu && e.object == kMenuAccept) {
        // Return accepts only under CurrentAcceptable. In multi-select and check-box modes it does
        // nothing, and the button accepts instead.
        if (CurrentAcceptable(r)) return End::Accepted;
    } else if (menu && e.object == kMenuSearch) {
        if (r.sea >= 0) {
            tk::SetActiveGadget(r.sea);
            ClearHint(r);
        }
    } else if (ofList && e.type == tk::EventTypeRightClick &&
               (r.flags & (LirCopyMenu | LirExpandCell))) {
        ShowPopupMenu(r);
    } else if (menu && e.object >= kItemExpand && e.object <= kItemCopyTable) {
        PopupAction(r, e.object);
    } else if (ofList && e.type == tk::EventTypeLeftDoubleClick) {
        if (CurrentAcceptable(r)) return End::Accepted;
    } else if (event == tk::EventGadget && r.but >= 0 && e.object == r.but &&
               e.type == tk::EventTypeLeftClick) {
        // Rows the search hides are chosen too: the marks bring them back.
        if ((r.flags & LirCheckBoxes) && r.sea >= 0) {
            // The field is set to "", not to the hint, so the list is refilled unfiltered before
            // Result reads the item states.
            tk::SetGadgetText(r.sea, "");
            Fill(r, "");
        }
        return End::Accepted;
    } else if (ofSearch && e.type == tk::EventTypeFocus) {
        ClearHint(r);
    } else if (ofSearch && e.type == tk::EventTypeChange) {
        // Removing the timer before adding it restarts the delay on each keystroke.
        tk::RemoveWindowTimer(r.window, kSearchTimer);
        tk::AddWindowTimer(r.window, kSearchTimer, kSearchDelay);
    } else if (event == tk::EventTimer && e.object == kSearchTimer) {
        // The timer is removed on firing, so each round of typing refills the list once.
        tk::RemoveWindowTimer(r.window, kSearchTimer);
        Fill(r, tk::GetGadgetText(r.sea));
    } else if (ofSearch && e.type == tk::EventTypeLostFocus) {
        // The hint comes back only when the field was left empty.
        if (tk::GetGadgetText(r.sea).empty()) ShowHint(r);
    } else if (event == tk::EventGadget && e.type == tk::EventTypeLeftClick && e.object >= 0 &&
               (e.object == r.cha || e.object == r.chn || e.object == r.chi)) {
        CheckRows(r, e.object == r.cha ? tk::ItemChecked : e.object == r.chn ? 0 : -1);
    }
    return End::Running;
}

// Keeps the testing hook pointing at the innermost requester whose loop runs.
class OpenDialogScope {
  public:
    // The outer value is restored on destruction, so a nested requester hands the hook back to the
    // outer one, including on an early return.
    OpenDialogScope() : previous_(g_openDialog) {}
    ~OpenDialogScope() { g_openDialog = previous_; }
    OpenDialogScope(const OpenDialogScope&) = delete;
    OpenDialogScope& operator=(const OpenDialogScope&) = delete;

  private:
    int previous_;
};

End RunLoop(Requester& r) {
    End end = End::Running;
    OpenDialogScope scope;
    for (bool first = true; end == End::Running; first = false) {
        // The hook is set from the second pass on, once the window has had its first pass.
        if (!first) g_openDialog = r.dialog;
        // Brought back to the front unless it already is (activating an active window again
        // would feed the loop its own activation events) or its popup menu is open: the menu
        // holds the keyboard, and the window raised over it would take the clicks meant for it.
        const bool popupShown = tk::IsPopupMenuShown(r.menuA) || tk::IsPopupMenuShown(r.menuB);
        if (tk::GetActiveWindow() != r.window && !popupShown) tk::SetActiveWindow(r.window);
        // The first pass does not wait, and dispatches EventNone.
        const int event = first ? tk::EventNone : tk::WaitWindowEvent();
        // A termination signal cancels, so that the program's own loop can end in order.
        if (tk::EndSignalReceived()) return End::Cancelled;
        // Events that are empty or belong to other windows are skipped without a dispatch or a
        // mark update.
        if (!first && (event == tk::EventNone || tk::EventWindow() != r.window)) continue;
        // When no line is marked, the list starts with no current row.
        if (first && std::find(r.marks.begin(), r.marks.end(), 1) == r.marks.end())
            tk::SetGadgetState(r.lst, -1);
        end = Dispatch(r, event, first);
        // Marks are refreshed after each event that keeps the loop running, so the next Fill can
        // restore states. After an end the gadget states are left for Result to read.
        if (end == End::Running) UpdateMarks(r);
    }
    return end;
}

std::string Result(const Requester& r, End end) {
    // Every end other than Accepted, including a termination signal, gives the cancel text.
    if (end != End::Accepted) return std::string(kListCancel);
    if (r.single) {
        // Accepting in single-select mode requires a valid current row, so this index is never
        // negative.
        return EncodeListRow(RowCells(r, static_cast<int>(tk::GetGadgetState(r.lst))));
    }
    const std::vector<uint8_t> states = tk::GetGadgetItemStates(r.lst);
    const uint8_t counted = ChosenStates(r);
    std::string result;
    bool any = false;
    // Chosen rows come in list order, joined by LF, with unselectable rows skipped. If none is
    // chosen, the result is "".
    for (size_t row = 0; row < states.size(); ++row) {
        const int item = static_cast<int>(row);
        if (!(states[row] & counted) || tk::GetGadgetItemData(r.lst, item) == kUnselectable)
            continue;
        if (any) result += '\n';
        result += EncodeListRow(RowCells(r, item));
        any = true;
    }
    return result;
}

}  // namespace

std::string RunListIconRequester(const std::string& title, const std::string& message,
                                 const std::string& button, const std::string& columns,
                                 const std::string& widths, const std::string& data,
                                 const std::string& preselection, int64_t parent, int64_t flags,
                                 const std::string& name) {
    // Preparation.
    Requester r;
    r.columns = columns;
    // Spaces are removed once here, and every later widths lookup uses this form.
    r.widths = ReplaceAll(widths, " ", "");
    r.data = data;
    r.parent = parent;
    r.flags = flags;
    r.multi = flags & LirMultiSelect;
    r.checks = flags & LirCheckBoxes;
    r.single = !r.multi && !r.checks;
    r.search = flags & LirSearchField;
    // This must follow the assignment of r.data, because the views point into r's own copy.
    r.lines = ListDataLines(r.data);
    for (std::string_view t : SplitText(columns, '|')) r.titles.emplace_back(t);
    // This guarantees at least one title, which Description relies on when it reads titles[0].
    if (r.titles.empty()) r.titles.emplace_back();
    const bool styleMarkup = (flags & LirNoStyleMarkup) == 0;
    if (styleMarkup) r.globalStyle = ListGlobalStyle(r.data);
    r.marks = PreselectedListLines(r.lines, preselection, r.globalStyle, styleMarkup);
    std::string shownMessage = message, shownButton = button;
    if (r.checks) {
        if (shownMessage.empty()) shownMessage = "Select item(s) by checking/unchecking ...";
        if (shownButton.empty()) shownButton = "Ok";
    }
    // In the modes without check boxes, an empty text becomes this instruction. It is shown as the
    // status text in single-select mode and as the button label in multi-select mode.
    if (shownButton.empty()) shownButton = "Select item by doubleclicking ...";

    // Opening: a dialog that cannot be built or opened cancels at once.
    r.dialog = tk::CreateXmlDialog(Description(r, title, !shownMessage.empty()));
    // A failed dialog build yields 0; nothing has been opened yet, so nothing needs freeing.
    if (!r.dialog) return std::string(kListCancel);
    r.window = OpenDialogWindow(r, name);
    if (r.window < 0) {
        tk::FreeXmlDialog(r.dialog);
        return std::string(kListCancel);
    }
    // Each gadget is looked up by its name in the description.
    for (auto [gadget, gadgetName] :
         {std::pair{&r.msg, "msg"}, std::pair{&r.sea, "sea"}, std::pair{&r.lst, "lst"},
          std::pair{&r.but, "but"}, std::pair{&r.stb, "stb"}, std::pair{&r.cha, "cha"},
          std::pair{&r.chn, "chn"}, std::pair{&r.chi, "chi"}}) {
        *gadget = tk::XmlDialogGadget(r.dialog, gadgetName);
    }

    // Set-up.
    if (r.msg >= 0) tk::SetGadgetText(r.msg, shownMessage);
    if (r.sea >= 0) ShowHint(r);
    tk::SetGadgetText(r.single ? r.stb : r.but, shownButton);
    for (auto [gadget, image, tip] : {std::tuple{r.cha, CheckAllImage, "Check all"},
                                      std::tuple{r.chn, UncheckAllImage, "Uncheck all"},
                                      std::tuple{r.chi, CheckInverseImage, "Check inverse"}}) {
        // The three check buttons exist only with both a search field and check boxes, and absent
        // ones are skipped.
        if (gadget < 0) continue;
        tk::SetButtonImage(gadget, image);
        tk::GadgetToolTip(gadget, tip);
    }
    tk::RefreshXmlDialog(r.dialog);
    tk::SetActiveWindow(r.window);
    if (flags & LirSticky) tk::StickyWindow(r.window, true);
    // The parent is disabled only if it is an open window, and only then re-enabled at closing.
    const bool disableParent =
        (flags & LirDisableParent) && parent != tk::kNone && IsOpenWindow(parent);
    if (disableParent) tk::DisableWindow(static_cast<int>(parent), true);
    // Column 0 comes from the description; the rest are added here with their widths.
    for (size_t i = 1; i < r.titles.size(); ++i) {
        tk::AddGadgetColumn(r.lst, static_cast<int>(i), r.titles[i], ListColumnWidth(r.widths, i));
    }
    if (r.globalStyle) {
        // The font from the global style is kept in r.font so it can be freed at closing.
        if (std::optional<std::string> font = ListGlobalFontText(*r.globalStyle)) {
            r.font = GetFontFromString(*font);
            if (r.font >= 0) tk::SetGadgetFont(r.lst, r.font);
        }
    }
    // The first fill lists every row, with states restored from the preselection marks.
    Fill(r, "");
    BuildPopupMenus(r);
    tk::AddKeyboardShortcut(r.window, tk::KeyEscape, kMenuCancel);
    tk::AddKeyboardShortcut(r.window, tk::KeyReturn, kMenuAccept);
    if (r.search) tk::AddKeyboardShortcut(r.window, tk::ShortcutControl | 'F', kMenuSearch);
    tk::SetActiveGadget(r.lst);
    tk::DisableWindow(r.window, false);
    // Laid out before the first pass, so that the "*" widths see the list's real width.
    tk::FlushPendingDrawing();

    const End end = RunLoop(r);
    // The result is read before the dialog is freed, because Result reads the list gadget.
    const std::string result = Result(r, end);

    // Closing.
    if (flags & LirRememberGeometry) StoreGeometry(r, name);
    tk::FreeXmlDialog(r.dialog);
    if (disableParent) {
        tk::DisableWindow(static_cast<int>(parent), false);
        // After the parent is enabled again it is activated, so focus returns to it.
        tk::SetActiveWindow(static_cast<int>(parent));
    }
    tk::FreeMenu(r.menuA);
    tk::FreeMenu(r.menuB);
    if (r.font >= 0) tk::FreeFont(r.font);
    return result;
}

namespace testing_hooks {
// This gives 0 while no requester loop is running.
int OpenListIconRequesterDialog() { return g_openDialog; }
}  // namespace testing_hooks
