// The rows of a list-icon gadget on a shown window: rows added and cleared while the view shows
// them, the rows given all at once with their colours and data, the cells and colours the view's
// renderers read, and the list of results hidden only while more than 100 rows go in.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "app/panels/result_list.h"
#include "regex/result_layout.h"
#include "tests/gui/result_test_fixture.h"
#include "tests/gui/shown_list_fixture.h"
#include "toolkit/gadget_kinds.h"
#include "toolkit/gadgets.h"
#include "toolkit/list_view.h"
#include "toolkit/toolkit.h"

namespace {

class ListRowsTest : public ShownListTest {
  protected:
    // What the view's model gives for a row: a text or background column.
    std::string ViewString(int row, int column) const {
        GtkTreeModel* model = tk::ListViewModel(View());
        GtkTreeIter iter;
        if (!gtk_tree_model_iter_nth_child(model, &iter, nullptr, row)) return "<no row>";
        gchar* text = nullptr;
        gtk_tree_model_get(model, &iter, column, &text, -1);
        std::string out = text ? text : "<none>";
        g_free(text);
        return out;
    }
};

TEST_F(ListRowsTest, RowsAddedAndClearedWhileShownReachTheView) {
    for (const char* text : {"one", "two", "three"}) tk::AddGadgetItem(list_, -1, text);
    EXPECT_EQ(tk::AddGadgetItem(list_, 1, "between"), 1);
    Pump();
    EXPECT_EQ(tk::CountGadgetItems(list_), 4);
    EXPECT_EQ(ViewString(1, 0), "between");
    EXPECT_EQ(ViewString(3, 0), "three");
    // The view knows every row: the last one can be selected and scrolled to.
    tk::SetGadgetState(list_, 3);
    EXPECT_EQ(tk::GetGadgetState(list_), 3);
    GdkRectangle area{};
    ASSERT_TRUE(tk::ListViewRowArea(View(), 3, &area));
    EXPECT_GT(area.y, 0);

    tk::ClearGadgetItems(list_);
    Pump();
    EXPECT_EQ(tk::CountGadgetItems(list_), 0);
    EXPECT_EQ(tk::GetGadgetState(list_), -1);
    EXPECT_EQ(tk::AddGadgetItem(list_, 5, "again"), 0);  // past the end: appended
    tk::SetGadgetState(list_, 0);
    EXPECT_EQ(tk::GetGadgetState(list_), 0);
    EXPECT_EQ(tk::GetGadgetItemText(list_, 0), "again");
}

TEST_F(ListRowsTest, ColoursAndDataSetOnShownRowsReadBack) {
    tk::AddGadgetColumn(list_, 1, "B", 80);
    tk::AddGadgetItem(list_, -1, "a\nb");
    tk::AddGadgetItem(list_, -1, "c");
    Pump();
    tk::SetGadgetItemColor(list_, 0, -1, 0x123456);
    tk::SetGadgetItemColor(list_, 0, 1, 0x0000FF);
    tk::SetGadgetItemColor(list_, 1, 0, 0x7F00FF00);  // a cell keeps the low 24 bits
    tk::SetGadgetItemData(list_, 1, -9);
    EXPECT_EQ(tk::GetGadgetItemColor(list_, 0, -1), 0x123456);
    EXPECT_EQ(tk::GetGadgetItemColor(list_, 0, 0), 0x123456);
    EXPECT_EQ(tk::GetGadgetItemColor(list_, 0, 1), 0x0000FF);
    EXPECT_EQ(tk::GetGadgetItemColor(list_, 1, 0), 0x00FF00);
    EXPECT_EQ(tk::GetGadgetItemColor(list_, 1, -1), tk::kNone);
    EXPECT_EQ(tk::GetGadgetItemColor(list_, 1, 1), tk::kNone);
    EXPECT_EQ(tk::GetGadgetItemColor(list_, 1, 2), tk::kNone);  // no such column
    EXPECT_EQ(tk::GetGadgetItemColor(list_, 2, 0), tk::kNone);  // no such row
    EXPECT_EQ(tk::GetGadgetItemData(list_, 1), -9);
    EXPECT_EQ(tk::GetGadgetItemData(list_, 0), 0);
    // The background columns the renderers read: 2 text columns, the data, then one per column.
    EXPECT_EQ(ViewString(0, 3), "#563412");
    EXPECT_EQ(ViewString(0, 4), "#ff0000");
    EXPECT_EQ(ViewString(1, 4), "<none>");
    EXPECT_EQ(ViewString(1, 1), "<none>");  // a cell the row's text never reached
    // A column put in front moves cells and colours along with it.
    tk::AddGadgetColumn(list_, 0, "First", 40);
    EXPECT_EQ(tk::GetGadgetItemText(list_, 0, 1), "a");
    EXPECT_EQ(tk::GetGadgetItemText(list_, 0, 2), "b");
    EXPECT_EQ(tk::GetGadgetItemColor(list_, 0, 0), tk::kNone);
    EXPECT_EQ(tk::GetGadgetItemColor(list_, 0, 2), 0x0000FF);
    EXPECT_EQ(tk::GetGadgetItemColor(list_, 0, -1), 0x123456);
    EXPECT_EQ(tk::GetGadgetItemData(list_, 1), -9);
}

TEST_F(ListRowsTest, RowsGivenAllAtOnceKeepTheirTextDataAndColours) {
    tk::AddGadgetColumn(list_, 1, "B", 80);
    std::vector<tk::GadgetItemRow> rows(3);
    rows[0] = {"x\ny\nnot shown", 7, 0x00AABBCC, 0x00010203};
    rows[1] = {"only", 8, tk::kNone, tk::kNone};
    rows[2] = {std::string("cut\0off\nz", 9), 9, tk::kNone, 0x00FFFFFF};
    tk::SetGadgetItems(list_, std::move(rows));
    Pump();
    ASSERT_EQ(tk::CountGadgetItems(list_), 3);
    EXPECT_EQ(tk::GetGadgetItemText(list_, 0, 0), "x");
    EXPECT_EQ(tk::GetGadgetItemText(list_, 0, 1), "y");
    EXPECT_EQ(tk::GetGadgetItemText(list_, 1, 1), "");
    EXPECT_EQ(tk::GetGadgetItemText(list_, 2, 0), "cut");  // a cell ends at a NUL
    EXPECT_EQ(tk::GetGadgetItemText(list_, 2, 1), "z");
    EXPECT_EQ(ViewString(2, 0), "cut");
    EXPECT_EQ(tk::GetGadgetItemData(list_, 2), 9);
    EXPECT_EQ(tk::GetGadgetItemColor(list_, 0, -1), 0x00AABBCC);
    EXPECT_EQ(tk::GetGadgetItemColor(list_, 0, 0), 0x00010203);
    EXPECT_EQ(tk::GetGadgetItemColor(list_, 0, 1), 0x00AABBCC);
    EXPECT_EQ(tk::GetGadgetItemColor(list_, 2, 0), 0x00FFFFFF);
    EXPECT_EQ(tk::GetGadgetItemColor(list_, 2, 1), tk::kNone);
    // The piece past the last column stays dropped when a column is added.
    tk::AddGadgetColumn(list_, 2, "C", 40);
    EXPECT_EQ(tk::GetGadgetItemText(list_, 0, 2), "");
    tk::SetGadgetState(list_, 2);
    EXPECT_EQ(tk::GetGadgetState(list_), 2);
}

TEST_F(ListRowsTest, ProvidedRowsAreMadeWhenAskedAndBecomeOwnRowsWhenOneChanges) {
    tk::AddGadgetColumn(list_, 1, "B", 80);
    int made = 0;
    tk::GadgetItemSource source;
    source.count = 100000;
    source.text = [&made](int row) {
        ++made;
        return "r" + std::to_string(row) + "\nc" + std::to_string(row) + "\nnot shown";
    };
    source.rowColor = 0x00AABBCC;
    source.firstCellColor = 0x00FFFFFF;
    tk::SetGadgetItemSource(list_, std::move(source));
    Pump();
    ASSERT_EQ(tk::CountGadgetItems(list_), 100000);
    // The view asked for the rows it shows, not for every row.
    EXPECT_LT(made, 1000);
    EXPECT_EQ(ViewString(3, 0), "r3");
    EXPECT_EQ(ViewString(3, 3), "#ffffff");  // first cell's background
    EXPECT_EQ(ViewString(3, 4), "#ccbbaa");
    EXPECT_EQ(tk::GetGadgetItemText(list_, 99999, 1), "c99999");
    EXPECT_EQ(tk::GetGadgetItemText(list_, 99999, 2), "");
    EXPECT_EQ(tk::GetGadgetItemData(list_, 4242), 4242);
    EXPECT_EQ(tk::GetGadgetItemColor(list_, 7, -1), 0x00AABBCC);
    EXPECT_EQ(tk::GetGadgetItemColor(list_, 7, 0), 0x00FFFFFF);
    EXPECT_EQ(tk::GetGadgetItemColor(list_, 7, 1), 0x00AABBCC);
    tk::SetGadgetState(list_, 99999);
    EXPECT_EQ(tk::GetGadgetState(list_), 99999);

    tk::SetGadgetItemSource(
        list_, tk::GadgetItemSource{3, [](int row) { return "s" + std::to_string(row); }});
    tk::SetGadgetItemData(list_, 1, -5);
    tk::SetGadgetItemColor(list_, 2, 0, 0x000000FF);
    EXPECT_EQ(tk::AddGadgetItem(list_, -1, "added"), 3);
    Pump();
    EXPECT_EQ(tk::CountGadgetItems(list_), 4);
    EXPECT_EQ(ViewString(0, 0), "s0");
    EXPECT_EQ(tk::GetGadgetItemText(list_, 2, 0), "s2");
    EXPECT_EQ(tk::GetGadgetItemData(list_, 0), 0);
    EXPECT_EQ(tk::GetGadgetItemData(list_, 1), -5);
    EXPECT_EQ(tk::GetGadgetItemColor(list_, 2, 0), 0x000000FF);
    EXPECT_EQ(tk::GetGadgetItemColor(list_, 1, 0), tk::kNone);
    EXPECT_EQ(tk::GetGadgetItemText(list_, 3, 0), "added");

    // A source without a text function gives no rows.
    tk::SetGadgetItemSource(list_, tk::GadgetItemSource{5, nullptr});
    EXPECT_EQ(tk::CountGadgetItems(list_), 0);
}

class ResultListHideTest : public ResultsTest {
  protected:
    // Hides of the widget that is the result list at the moment it hides.
    static gboolean CountListHide(GSignalInvocationHint*, guint, const GValue* params,
                                  gpointer data) {
        const tk::GadgetData* g = tk::FindGadget(gadget::ResultList);
        if (g && g_value_get_object(&params[0]) == static_cast<gpointer>(g->outer)) {
            ++*static_cast<int*>(data);
        }
        return TRUE;
    }
};

TEST_F(ResultListHideTest, TheListIsHiddenOnlyWhileMoreThanAHundredRowsGoIn) {
    const guint hide = g_signal_lookup("hide", GTK_TYPE_WIDGET);
    for (size_t rows : {kResultListHideAbove, kResultListHideAbove + 1}) {
        SetRegex("\\d");
        SetSample(std::string(rows, '7'));
        int hides = 0;
        const gulong hook = g_signal_add_emission_hook(hide, 0, CountListHide, &hides, nullptr);
        FillResultList();
        g_signal_remove_emission_hook(hide, hook);
        EXPECT_EQ(hides, rows > kResultListHideAbove ? 1 : 0) << rows;
        EXPECT_EQ(tk::CountGadgetItems(gadget::ResultList), static_cast<int>(rows));
        EXPECT_TRUE(gtk_widget_get_visible(tk::FindGadget(gadget::ResultList)->outer));
    }
}

}  // namespace
