// The list-icon gadget: rows in a list model (toolkit/list_model.h) shown by the list's own view
// (toolkit/list_view.h). Here: making the gadget, its columns, rows, data and colours; the common
// gadget functions reach it through its record.
#include <utility>
#include <vector>

#include "toolkit/fonts.h"
#include "toolkit/gadget_kinds.h"
#include "toolkit/gadget_kinds_internal.h"
#include "toolkit/images.h"
#include "toolkit/list_model.h"
#include "toolkit/list_view.h"

namespace tk {
namespace {

// The list-icon gadget's kind record owns one reference to the rows' model, and the common item
// calls go either to that model or to the view in inner.
struct ListKind : KindData {
    // Its rows; the view keeps the columns.
    GtkTreeModel* model = ListModelNew(1);

    ~ListKind() override { g_object_unref(model); }

    void SetState(GadgetData& g, int64_t state) override {
        // The state is the selected row's index, handed to the view and read back from it.
        ListViewSelect(g.inner, static_cast<int>(state));
    }
    int64_t State(GadgetData& g) override { return ListViewSelected(g.inner); }

    // The model appends when the position is out of range and returns the row it used.
    int AddItem(GadgetData&, int position, std::string text, int) override {
        return ListModelInsert(model, position, text);
    }
    void ClearItems(GadgetData& g) override {
        // An empty model in place of the old one: clearing it row by row under the view makes
        // the view handle every deletion.
        Replace(g, ListModelNew(ListModelColumns(model)));
    }
    int CountItems() override { return ListModelCount(model); }
    std::string ItemText(int item, int column) override {
        // A negative column gives the empty text; ListModelCell also gives it for a row or column
        // out of range.
        return column < 0 ? std::string() : ListModelCell(model, item, static_cast<size_t>(column));
    }
    void SetItemData(int item, int64_t data) override { ListModelSetData(model, item, data); }
    int64_t ItemData(int item) override { return ListModelData(model, item); }
    bool SetItemState(GadgetData& g, int item, int state) override {
        ListViewSetItemState(g.inner, item, state);
        return true;
    }
    bool ItemState(GadgetData& g, int item, int* state) override {
        *state = ListViewItemState(g.inner, item);
        return true;
    }

    // Shows the new model (whose reference this record takes) in place of the old.
    void Replace(GadgetData& g, GtkTreeModel* fresh) {
        // The view switches to the fresh model before the record drops its reference to the old
        // one.
        ListViewSetModel(g.inner, fresh);
        g_object_unref(model);
        model = fresh;
    }
};

// A new model of the list's columns, filled by fill before any view shows it: no row is
// measured or drawn one by one.
template <class Fill>
void ReplaceListModel(int gadget, Fill&& fill) {
    auto* k = KindOf<ListKind>(gadget);
    if (!k) return;
    // The new model gets as many columns as the current one, so the view's columns still match.
    GtkTreeModel* model = ListModelNew(ListModelColumns(k->model));
    fill(model);
    // The view meets the model only after fill, so it sees the rows all at once, with no
    // row-inserted signal for each one.
    k->Replace(*FindGadget(gadget), model);
}

// The gadget number travels as the signal's pointer data; any change of marks, selected or
// checked, queues a change event.
void OnMarksChanged(GtkWidget*, gpointer number) { QueueGadgetEvent(number, EventTypeChange); }

}  // namespace

int ListIconGadget(int number, int window, int x, int y, int width, int height,
                   const std::string& firstColumnTitle, int firstColumnWidth, unsigned flags) {
    number = NumberFor(number);
    auto* k = new ListKind;
    GtkWidget* scrolled = FramedScrolledWindow();
    // The view starts with one column, matching the one-column model the record made.
    GtkWidget* view = ListViewNew(k->model, {{firstColumnTitle, firstColumnWidth}});
    // Each flag bit switches one view feature: grid lines, headers hidden by ListNoHeaders,
    // multiple selection and check boxes.
    ListViewSetGridLines(view, (flags & ListGridLines) != 0);
    ListViewSetHeadersVisible(view, (flags & ListNoHeaders) == 0);
    ListViewSetMultiSelect(view, (flags & ListMultiSelect) != 0);
    ListViewSetCheckBoxes(view, (flags & ListCheckBoxes) != 0);
    gtk_container_add(GTK_CONTAINER(scrolled), view);
    ConnectItemButtons(view, number);
    g_signal_connect(view, "marks-changed", G_CALLBACK(OnMarksChanged), GINT_TO_POINTER(number));
    return Register(number, window, GadgetListIcon, scrolled, view, x, y, width, height, k);
}

void AddGadgetColumn(int gadget, int position, const std::string& title, int width) {
    auto* k = KindOf<ListKind>(gadget);
    if (!k) return;
    GtkWidget* view = FindGadget(gadget)->inner;
    std::vector<ListViewColumn> columns = ListViewColumns(view);
    size_t old = columns.size();
    // A position outside 0..count appends: with 3 columns, -1 or 5 give 3, and 1 gives 1.
    size_t at =
        position < 0 || static_cast<size_t>(position) > old ? old : static_cast<size_t>(position);
    columns.insert(columns.begin() + static_cast<std::ptrdiff_t>(at), {title, width});
    // The model gets its column first, so both agree when the view takes the longer column list.
    ListModelInsertColumn(k->model, at);
    ListViewSetColumns(view, std::move(columns));
}

int CountGadgetColumns(int gadget) {
    // The count is read from the view, which keeps the columns; it is 0 when KindOf gives no list
    // record.
    return KindOf<ListKind>(gadget)
               ? static_cast<int>(ListViewColumns(FindGadget(gadget)->inner).size())
               : 0;
}

void SetGadgetItemColor(int gadget, int item, int column, int64_t color) {
    if (auto* k = KindOf<ListKind>(gadget)) ListModelSetColor(k->model, item, column, color);
}

int64_t GetGadgetItemColor(int gadget, int item, int column) {
    auto* k = KindOf<ListKind>(gadget);
    // kNone when there is no list record, which is also what the model gives for a row or column
    // out of range.
    return k ? ListModelColor(k->model, item, column) : kNone;
}

void SetGadgetItemTextColor(int gadget, int item, int column, int64_t color) {
    if (auto* k = KindOf<ListKind>(gadget)) ListModelSetTextColor(k->model, item, column, color);
}

int64_t GetGadgetItemTextColor(int gadget, int item, int column) {
    auto* k = KindOf<ListKind>(gadget);
    return k ? ListModelTextColor(k->model, item, column) : kNone;
}

void SetGadgetItems(int gadget, std::vector<GadgetItemRow> rows) {
    ReplaceListModel(gadget, [&](GtkTreeModel* model) { ListModelAssign(model, std::move(rows)); });
}

void SetGadgetItemSource(int gadget, GadgetItemSource source) {
    // The source is moved into a fresh model, which keeps only the count of provided rows.
    ReplaceListModel(gadget,
                     [&](GtkTreeModel* model) { ListModelProvide(model, std::move(source)); });
}

int GetGadgetColumnWidth(int gadget, int column) {
    if (!KindOf<ListKind>(gadget) || column < 0) return 0;
    const std::vector<ListViewColumn>& columns = ListViewColumns(FindGadget(gadget)->inner);
    return static_cast<size_t>(column) < columns.size() ? columns[static_cast<size_t>(column)].width
                                                        : 0;
}

void SetGadgetColumnWidth(int gadget, int column, int width) {
    if (!KindOf<ListKind>(gadget) || column < 0) return;
    GtkWidget* view = FindGadget(gadget)->inner;
    std::vector<ListViewColumn> columns = ListViewColumns(view);
    // A column out of range changes nothing; otherwise the whole column list is set again with one
    // width changed.
    if (static_cast<size_t>(column) >= columns.size()) return;
    columns[static_cast<size_t>(column)].width = width;
    ListViewSetColumns(view, std::move(columns));
}

void SetGadgetItemImage(int gadget, int item, int image) {
    // The image number becomes its surface, and the model takes its own reference, so freeing the
    // image later keeps the picture; a missing image gives null, which clears the row's picture.
    if (auto* k = KindOf<ListKind>(gadget)) ListModelSetImage(k->model, item, ImageSurface(image));
}

cairo_surface_t* GetGadgetItemImage(int gadget, int item) {
    auto* k = KindOf<ListKind>(gadget);
    return k ? ListModelImage(k->model, item) : nullptr;
}

void SetGadgetFont(int gadget, int font) {
    if (KindOf<ListKind>(gadget)) ListViewSetFont(FindGadget(gadget)->inner, FontDescription(font));
}

std::vector<uint8_t> GetGadgetItemStates(int gadget) {
    return KindOf<ListKind>(gadget) ? ListViewItemStates(FindGadget(gadget)->inner)
                                    : std::vector<uint8_t>();
}

}  // namespace tk
