// Toolkit gadget kinds on a window of their own: list and tree items, images shown by image
// gadgets, scroll areas that take gadgets, and the clean-up when a window closes.
#include "toolkit/gadget_kinds.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/pixels.h"
#include "tests/support/settle_windows.h"
#include "toolkit/images.h"
#include "toolkit/menus.h"
#include "toolkit/toolkit.h"

namespace {

constexpr int kWindow = 77;

class GadgetKindsTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(tk::OpenWindow(kWindow, 0, 0, 400, 300, "kinds")); }
    void TearDown() override {
        tk::CloseWindow(kWindow);
        tk::FlushEvents();
    }
    // Lets GTK lay out and paint the window; the toolkit events it caused are dropped.
    static void Pump() {
        testsupport::SettleWindows();
        tk::FlushEvents();
    }
};

TEST_F(GadgetKindsTest, ListRowsKeepTheirCellsAndDataWhenAColumnIsAdded) {
    int list = tk::ListIconGadget(tk::kNone, kWindow, 0, 0, 200, 100, "A", 50);
    ASSERT_GE(list, tk::kFirstDynamicGadget);
    tk::AddGadgetColumn(list, 1, "B", 50);
    EXPECT_EQ(tk::AddGadgetItem(list, -1, "a1\nb1"), 0);
    EXPECT_EQ(tk::AddGadgetItem(list, 0, "a0"), 0);  // inserted before the first row
    tk::SetGadgetItemData(list, 1, 42);
    tk::AddGadgetColumn(list, 0, "First", 30);
    EXPECT_EQ(tk::CountGadgetColumns(list), 3);
    EXPECT_EQ(tk::CountGadgetItems(list), 2);
    EXPECT_EQ(tk::GetGadgetItemText(list, 1, 0), "");
    EXPECT_EQ(tk::GetGadgetItemText(list, 1, 1), "a1");
    EXPECT_EQ(tk::GetGadgetItemText(list, 1, 2), "b1");
    EXPECT_EQ(tk::GetGadgetItemText(list, 0, 1), "a0");
    EXPECT_EQ(tk::GetGadgetItemData(list, 1), 42);
    EXPECT_EQ(tk::GetGadgetItemText(list, 5, 0), "");
    EXPECT_EQ(tk::GetGadgetState(list), -1);
    tk::SetGadgetState(list, 1);
    EXPECT_EQ(tk::GetGadgetState(list), 1);
    tk::ClearGadgetItems(list);
    EXPECT_EQ(tk::CountGadgetItems(list), 0);
    EXPECT_EQ(tk::GetGadgetState(list), -1);
}

TEST_F(GadgetKindsTest, ListDoubleAndRightClicksAreGadgetEvents) {
    int list = tk::ListIconGadget(5, kWindow, 0, 0, 200, 100, "A", 50);
    Pump();
    struct Row {
        int button;
        bool twice;
        int type;
    };
    for (Row r :
         {Row{1, true, tk::EventTypeLeftDoubleClick}, Row{3, false, tk::EventTypeRightClick}}) {
        tk::FlushEvents();
        tk::testing::SimulateClick(list, r.button, r.twice);
        bool seen = false;
        while (tk::WindowEvent() != tk::EventNone || tk::QueuedEventCount() > 0) {
            if (tk::CurrentEvent() == tk::EventRecord{tk::EventGadget, kWindow, list, r.type, 0})
                seen = true;
        }
        EXPECT_TRUE(seen) << r.type;
    }
}

TEST_F(GadgetKindsTest, TreeItemsNestBySublevelInDisplayOrder) {
    int tree = tk::TreeGadget(tk::kNone, kWindow, 0, 0, 200, 100);
    tk::AddGadgetItem(tree, -1, "root", 0);
    tk::AddGadgetItem(tree, -1, "child", 1);
    tk::AddGadgetItem(tree, -1, "grandchild", 2);
    tk::AddGadgetItem(tree, -1, "second root", 0);
    tk::AddGadgetItem(tree, -1, "too deep", 5);  // becomes a child of the last item
    EXPECT_EQ(tk::CountGadgetItems(tree), 5);
    const char* order[] = {"root", "child", "grandchild", "second root", "too deep"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(tk::GetGadgetItemText(tree, i), order[i]);
    tk::ClearGadgetItems(tree);
    EXPECT_EQ(tk::CountGadgetItems(tree), 0);
}

TEST_F(GadgetKindsTest, TreeItemsTakeTextColoursSelectionAndExpansionAskedBeforeTheirParents) {
    int tree = tk::TreeGadget(tk::kNone, kWindow, 0, 0, 200, 100);
    for (auto [text, level] :
         {std::pair{"a", 0}, {"b", 1}, {"c", 2}, {"d", 3}, {"e", 1}, {"f", 2}}) {
        tk::AddGadgetItem(tree, -1, text, level);
    }
    tk::SetGadgetItemText(tree, 1, "b2");
    EXPECT_EQ(tk::GetGadgetItemText(tree, 1), "b2");

    EXPECT_EQ(tk::GetGadgetItemColor(tree, 0, tk::ItemFrontColor), tk::kNone);
    tk::SetGadgetItemColor(tree, 0, tk::ItemFrontColor, 0x5DF5B8);
    tk::SetGadgetItemColor(tree, 0, tk::ItemBackColor, 0x0000A5);
    EXPECT_EQ(tk::GetGadgetItemColor(tree, 0, tk::ItemFrontColor), 0x5DF5B8);
    EXPECT_EQ(tk::GetGadgetItemColor(tree, 0, tk::ItemBackColor), 0x0000A5);
    tk::SetGadgetItemColor(tree, 0, tk::ItemBackColor, tk::kNone);
    EXPECT_EQ(tk::GetGadgetItemColor(tree, 0, tk::ItemBackColor), tk::kNone);

    // Inner items first, as a walk that finishes children before parents asks: GTK alone would
    // drop the expansion of rows that are still hidden.
    tk::SetGadgetItemState(tree, 2, tk::ItemExpanded);
    tk::SetGadgetItemState(tree, 1, tk::ItemExpanded);
    tk::SetGadgetItemState(tree, 4, tk::ItemCollapsed);
    EXPECT_EQ(tk::GetGadgetItemState(tree, 0), tk::ItemCollapsed);
    tk::SetGadgetItemState(tree, 0, tk::ItemExpanded);
    EXPECT_EQ(tk::GetGadgetItemState(tree, 0), tk::ItemExpanded);
    EXPECT_EQ(tk::GetGadgetItemState(tree, 1), tk::ItemExpanded);
    EXPECT_EQ(tk::GetGadgetItemState(tree, 2), tk::ItemExpanded);
    EXPECT_EQ(tk::GetGadgetItemState(tree, 3), 0);
    EXPECT_EQ(tk::GetGadgetItemState(tree, 4), tk::ItemCollapsed);
    tk::SetGadgetItemState(tree, 1, tk::ItemCollapsed);
    EXPECT_EQ(tk::GetGadgetItemState(tree, 1), tk::ItemCollapsed);

    tk::SetGadgetState(tree, 4);  // a shown item below the top level
    EXPECT_EQ(tk::GetGadgetState(tree), 4);
    tk::SetGadgetState(tree, -1);
    EXPECT_EQ(tk::GetGadgetState(tree), -1);
}

TEST_F(GadgetKindsTest, ItemsAddedWhileTheTreeViewIsSuspendedShowWhenItResumes) {
    int tree = tk::TreeGadget(tk::kNone, kWindow, 0, 0, 200, 100);
    for (bool startEmpty : {true, false}) {
        SCOPED_TRACE(startEmpty);
        tk::ClearGadgetItems(tree);
        if (!startEmpty) tk::AddGadgetItem(tree, -1, "first", 0);
        const int base = tk::CountGadgetItems(tree);
        tk::SuspendGadgetItemView(tree, true);
        for (auto [text, level] : {std::pair{"a", 0}, {"b", 1}, {"c", 2}, {"d", 1}, {"e", 0}}) {
            tk::AddGadgetItem(tree, -1, text, level);
        }
        tk::SetGadgetItemColor(tree, base + 3, tk::ItemBackColor, 0x123456);
        tk::SetGadgetItemText(tree, base + 4, "e2");
        tk::SetGadgetItemState(tree, base + 1, tk::ItemExpanded);
        tk::SetGadgetItemState(tree, base, tk::ItemExpanded);
        EXPECT_EQ(tk::CountGadgetItems(tree), base + 5);
        tk::SuspendGadgetItemView(tree, false);
        const char* order[] = {"a", "b", "c", "d", "e2"};
        for (int i = 0; i < 5; ++i) EXPECT_EQ(tk::GetGadgetItemText(tree, base + i), order[i]);
        EXPECT_EQ(tk::GetGadgetItemColor(tree, base + 3, tk::ItemBackColor), 0x123456);
        EXPECT_EQ(tk::GetGadgetItemState(tree, base), tk::ItemExpanded);
        EXPECT_EQ(tk::GetGadgetItemState(tree, base + 1), tk::ItemExpanded);
        // Items added after resuming go behind the others.
        tk::AddGadgetItem(tree, -1, "f", 1);
        EXPECT_EQ(tk::GetGadgetItemText(tree, base + 5), "f");
    }
}

// A tree filled while its view is detached opens every row it was asked to, however deep or
// wide it is: 10,000 levels, and 10,000 rows side by side.
TEST_F(GadgetKindsTest, ADeepAndAWideTreeOpenEveryRowAskedForWhenTheViewComesBack) {
    constexpr int kRows = 10'000;
    for (bool deep : {true, false}) {
        SCOPED_TRACE(deep ? "deep" : "wide");
        int tree = tk::TreeGadget(tk::kNone, kWindow, 0, 0, 300, 200);
        tk::SuspendGadgetItemView(tree, true);
        for (int i = 0; i < kRows; ++i) {
            // The wide tree: one parent row with all others beneath it, each with a child.
            const int level = deep ? i : (i == 0 ? 0 : 1 + (i % 2 == 0));
            tk::AddGadgetItem(tree, -1, "row " + std::to_string(i), level);
            tk::SetGadgetItemState(tree, i, tk::ItemExpanded);
        }
        // One row asked to stay closed hides what is beneath it.
        const int closed = deep ? kRows / 2 : 1;
        tk::SetGadgetItemState(tree, closed, tk::ItemCollapsed);
        tk::SuspendGadgetItemView(tree, false);
        EXPECT_EQ(tk::CountGadgetItems(tree), kRows);
        EXPECT_EQ(tk::GetGadgetItemState(tree, 0), tk::ItemExpanded);
        EXPECT_EQ(tk::GetGadgetItemState(tree, closed), tk::ItemCollapsed);
        if (deep) {
            EXPECT_EQ(tk::GetGadgetItemState(tree, closed - 1), tk::ItemExpanded);
            // Beneath the closed row nothing is shown, so nothing is open.
            EXPECT_EQ(tk::GetGadgetItemState(tree, kRows - 2), tk::ItemCollapsed);
        } else {
            EXPECT_EQ(tk::GetGadgetItemState(tree, kRows - 3), tk::ItemExpanded);
        }
        tk::FreeGadget(tree);
    }
}

// The texts of the tree's rows in sight, top to bottom, as its view lists them.
std::vector<std::string> RowsInSight(int tree) {
    std::vector<std::string> texts;
    GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(tk::GadgetWidget(tree)));
    gtk_tree_model_foreach(
        model,
        [](GtkTreeModel* m, GtkTreePath*, GtkTreeIter* iter, gpointer p) -> gboolean {
            gchar* text = nullptr;
            gtk_tree_model_get(m, iter, 0, &text, -1);
            static_cast<std::vector<std::string>*>(p)->push_back(text ? text : "");
            g_free(text);
            return FALSE;
        },
        &texts);
    return texts;
}

// The row in sight at the index: its cell area in the view's row coordinates.
GdkRectangle RowArea(int tree, int index) {
    GtkTreeView* view = GTK_TREE_VIEW(tk::GadgetWidget(tree));
    GtkTreePath* path = gtk_tree_path_new_from_indices(index, -1);
    GdkRectangle area{};
    gtk_tree_view_get_cell_area(view, path, gtk_tree_view_get_column(view, 0), &area);
    gtk_tree_path_free(path);
    return area;
}

int CursorRow(int tree) {
    GtkTreePath* path = nullptr;
    gtk_tree_view_get_cursor(GTK_TREE_VIEW(tk::GadgetWidget(tree)), &path, nullptr);
    const int row = path ? gtk_tree_path_get_indices(path)[0] : -1;
    if (path) gtk_tree_path_free(path);
    return row;
}

void SetCursorRow(int tree, int row) {
    GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
    gtk_tree_view_set_cursor(GTK_TREE_VIEW(tk::GadgetWidget(tree)), path, nullptr, FALSE);
    gtk_tree_path_free(path);
}

// a > (b > c, d), e: a tree whose items a and b are open.
int SmallOpenTree() {
    int tree = tk::TreeGadget(tk::kNone, kWindow, 0, 0, 300, 200);
    for (auto [text, level] : {std::pair{"a", 0}, {"b", 1}, {"c", 2}, {"d", 1}, {"e", 0}})
        tk::AddGadgetItem(tree, -1, text, level);
    tk::SetGadgetItemState(tree, 0, tk::ItemExpanded);
    tk::SetGadgetItemState(tree, 1, tk::ItemExpanded);
    return tree;
}

using Texts = std::vector<std::string>;

// A press on an item's arrow opens or closes it, as on GtkTreeView's own arrows: the gadget
// hears the click, nothing is selected, and what was open inside stays open. With Shift the
// descendants open too; a press on the text selects the item.
TEST_F(GadgetKindsTest, APressOnAnItemsArrowOpensAndClosesIt) {
    int tree = SmallOpenTree();
    Pump();
    ASSERT_EQ(RowsInSight(tree), (Texts{"a", "b", "c", "d", "e"}));
    const GdkRectangle top = RowArea(tree, 0);
    const double arrowX = top.x + 4, arrowY = top.y + top.height / 2.0;
    tk::testing::SimulateClickAt(tree, 1, arrowX, arrowY);
    EXPECT_EQ(RowsInSight(tree), (Texts{"a", "e"}));
    EXPECT_EQ(tk::GetGadgetItemState(tree, 0), tk::ItemCollapsed);
    EXPECT_EQ(tk::GetGadgetItemState(tree, 1), tk::ItemCollapsed);  // out of sight
    EXPECT_EQ(tk::GetGadgetState(tree), -1);
    bool clicked = false;
    while (tk::WindowEvent() != tk::EventNone || tk::QueuedEventCount() > 0) {
        clicked |= tk::CurrentEvent() ==
                   tk::EventRecord{tk::EventGadget, kWindow, tree, tk::EventTypeLeftClick, 0};
    }
    EXPECT_TRUE(clicked);

    tk::testing::SimulateClickAt(tree, 1, arrowX, arrowY);
    EXPECT_EQ(RowsInSight(tree), (Texts{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(tk::GetGadgetItemState(tree, 1), tk::ItemExpanded);

    // b closed, then a Shift+press on a's arrow: a closes; another opens a with everything in it.
    tk::SetGadgetItemState(tree, 1, tk::ItemCollapsed);
    EXPECT_EQ(RowsInSight(tree), (Texts{"a", "b", "d", "e"}));
    tk::testing::SimulateClickAt(tree, 1, arrowX, arrowY, GDK_SHIFT_MASK);
    tk::testing::SimulateClickAt(tree, 1, arrowX, arrowY, GDK_SHIFT_MASK);
    EXPECT_EQ(RowsInSight(tree), (Texts{"a", "b", "c", "d", "e"}));

    // A press on the text of d, a row without children, selects it and changes nothing else.
    Pump();  // the rows that came into sight get their heights
    const GdkRectangle d = RowArea(tree, 3);
    tk::testing::SimulateClickAt(tree, 1, d.x + d.width - 4, d.y + d.height / 2.0);
    EXPECT_EQ(tk::GetGadgetState(tree), 3);
    EXPECT_EQ(RowsInSight(tree), (Texts{"a", "b", "c", "d", "e"}));
    tk::FlushEvents();
}

// The tree's keys act on the cursor's item: keypad minus closes it, plus opens it, times opens
// everything in it, Shift+Left closes it with everything in it; Backspace goes to the parent. A
// cursor inside a subtree that its arrow closes moves to the item that closed it.
TEST_F(GadgetKindsTest, TheTreeKeysOpenAndCloseTheCursorsItem) {
    int tree = SmallOpenTree();
    Pump();
    // The window gets the keyboard, as a window manager gives it, and the tree the focus.
    GdkEvent* focus = gdk_event_new(GDK_FOCUS_CHANGE);
    focus->focus_change.window =
        GDK_WINDOW(g_object_ref(gtk_widget_get_window(tk::WindowWidget(kWindow))));
    focus->focus_change.send_event = TRUE;
    focus->focus_change.in = TRUE;
    gdk_event_set_device(
        focus, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_main_do_event(focus);
    gdk_event_free(focus);
    gtk_widget_grab_focus(tk::GadgetWidget(tree));
    ASSERT_TRUE(gtk_widget_has_focus(tk::GadgetWidget(tree)));
    SetCursorRow(tree, 2);  // c
    tk::testing::SimulateKey(kWindow, GDK_KEY_BackSpace);
    EXPECT_EQ(CursorRow(tree), 1);  // b
    tk::testing::SimulateKey(kWindow, GDK_KEY_BackSpace);
    EXPECT_EQ(CursorRow(tree), 0);                         // a
    tk::testing::SimulateKey(kWindow, GDK_KEY_BackSpace);  // a has no parent
    EXPECT_EQ(CursorRow(tree), 0);

    SetCursorRow(tree, 1);  // b
    tk::testing::SimulateKey(kWindow, GDK_KEY_KP_Subtract);
    EXPECT_EQ(RowsInSight(tree), (Texts{"a", "b", "d", "e"}));
    tk::testing::SimulateKey(kWindow, GDK_KEY_KP_Add);
    EXPECT_EQ(RowsInSight(tree), (Texts{"a", "b", "c", "d", "e"}));

    SetCursorRow(tree, 0);
    tk::testing::SimulateKey(kWindow, GDK_KEY_Left | tk::ShortcutShift);
    EXPECT_EQ(RowsInSight(tree), (Texts{"a", "e"}));
    EXPECT_EQ(CursorRow(tree), 0);
    tk::testing::SimulateKey(kWindow, GDK_KEY_KP_Add);  // b closed with everything in a
    EXPECT_EQ(RowsInSight(tree), (Texts{"a", "b", "d", "e"}));
    tk::testing::SimulateKey(kWindow, GDK_KEY_KP_Multiply);
    EXPECT_EQ(RowsInSight(tree), (Texts{"a", "b", "c", "d", "e"}));
    // The keys were handled: none went on to start a search for its character.
    GtkEntry* search = gtk_tree_view_get_search_entry(GTK_TREE_VIEW(tk::GadgetWidget(tree)));
    EXPECT_STREQ(search ? gtk_entry_get_text(search) : "", "");

    SetCursorRow(tree, 2);  // c: closing a by its arrow moves the cursor up to a
    const GdkRectangle top = RowArea(tree, 0);
    tk::testing::SimulateClickAt(tree, 1, top.x + 4, top.y + top.height / 2.0);
    EXPECT_EQ(RowsInSight(tree), (Texts{"a", "e"}));
    EXPECT_EQ(CursorRow(tree), 0);
    tk::FlushEvents();
}

// Screen readers hear which rows can open and which are open, and open or close a row by the
// cell's "expand or contract" action.
TEST_F(GadgetKindsTest, ScreenReadersReadAndChangeWhichItemsAreOpen) {
    int tree = SmallOpenTree();
    tk::SetGadgetItemState(tree, 1, tk::ItemCollapsed);
    Pump();
    AtkObject* table = gtk_widget_get_accessible(tk::GadgetWidget(tree));
    ASSERT_TRUE(ATK_IS_TABLE(table));
    auto states = [&](int row) {
        AtkObject* cell = atk_table_ref_at(ATK_TABLE(table), row, 0);
        AtkStateSet* set = atk_object_ref_state_set(cell);
        std::pair<bool, bool> result{atk_state_set_contains_state(set, ATK_STATE_EXPANDABLE),
                                     atk_state_set_contains_state(set, ATK_STATE_EXPANDED)};
        g_object_unref(set);
        g_object_unref(cell);
        return result;
    };
    ASSERT_EQ(RowsInSight(tree), (Texts{"a", "b", "d", "e"}));
    EXPECT_EQ(states(0), std::pair(true, true));    // a: open
    EXPECT_EQ(states(1), std::pair(true, false));   // b: closed
    EXPECT_EQ(states(2), std::pair(false, false));  // d: no children

    AtkObject* cell = atk_table_ref_at(ATK_TABLE(table), 1, 0);
    ASSERT_TRUE(ATK_IS_ACTION(cell));
    ASSERT_STREQ(atk_action_get_name(ATK_ACTION(cell), 0), "expand or contract");
    EXPECT_TRUE(atk_action_do_action(ATK_ACTION(cell), 0));
    g_object_unref(cell);
    EXPECT_EQ(RowsInSight(tree), (Texts{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(states(1), std::pair(true, true));
}

TEST_F(GadgetKindsTest, ImageGadgetKeepsItsPictureWhenTheImageIsFreed) {
    int image = tk::CreateImage(tk::kNone, 30, 20, 0x336699);
    ASSERT_GE(image, 0);
    int area = tk::ScrollAreaGadget(tk::kNone, kWindow, 0, 0, 100, 100, 300, 200, 10);
    tk::OpenGadgetList(area);
    int shown = tk::ImageGadget(tk::kNone, kWindow, 0, 0, 30, 20, image);
    tk::CloseGadgetList();
    EXPECT_EQ(tk::GetGadgetState(shown), image);
    tk::FreeImage(image);
    EXPECT_FALSE(tk::IsImage(image));
    Pump();  // drawing the freed image would be caught by the address checker
    EXPECT_EQ(tk::GetGadgetState(shown), image);
    // Freeing the area forgets the gadget inside it.
    tk::FreeGadget(area);
    EXPECT_FALSE(tk::IsGadget(shown));
}

TEST_F(GadgetKindsTest, DataThatIsNoPictureMakesNoImage) {
    const unsigned char junk[] = {0x89, 'P', 'N', 'G', 0, 1, 2, 3};
    EXPECT_EQ(tk::CatchImage(tk::kNone, junk, sizeof junk), -1);
    EXPECT_EQ(tk::CatchImage(tk::kNone, nullptr, 0), -1);
    EXPECT_EQ(tk::CreateImage(tk::kNone, 0, 10), -1);
}

TEST_F(GadgetKindsTest, ClosingTheWindowForgetsItsGadgetsSoTheirNumbersCanBeUsedAgain) {
    tk::CheckBoxGadget(900, kWindow, 0, 0, 100, 20, "box");
    tk::CloseWindow(kWindow);
    EXPECT_FALSE(tk::IsGadget(900));
    ASSERT_TRUE(tk::OpenWindow(kWindow, 0, 0, 400, 300, "kinds"));
    EXPECT_EQ(tk::CheckBoxGadget(900, kWindow, 0, 0, 100, 20, "again"), 900);
    EXPECT_EQ(tk::GetGadgetText(900), "again");
}

TEST_F(GadgetKindsTest, TheMousePositionIsCountedFromTheGadgetsTopLeftCorner) {
    int button = tk::ButtonGadget(tk::kNone, kWindow, 30, 40, 100, 50, "b");
    GtkWidget* widget = tk::FindGadget(button)->outer;
    GtkWidget* top = tk::WindowWidget(kWindow);
    int gx = -1, gy = -1;
    auto placed = [&] {
        return gtk_widget_get_mapped(widget) &&
               gtk_widget_translate_coordinates(widget, top, 0, 0, &gx, &gy) && gx >= 30;
    };
    int64_t end = tk::ElapsedMilliseconds() + 5000;
    while (!placed() && tk::ElapsedMilliseconds() < end) tk::WindowEvent();
    ASSERT_TRUE(placed());
    int rootX = 0, rootY = 0;
    gdk_window_get_origin(gtk_widget_get_window(top), &rootX, &rootY);
    GdkDevice* pointer =
        gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
    gdk_device_warp(pointer, gdk_screen_get_default(), rootX + gx + 7, rootY + gy + 9);
    int x = -1, y = -1;
    end = tk::ElapsedMilliseconds() + 5000;
    while (!(tk::GadgetMousePosition(button, x, y) && x == 7 && y == 9) &&
           tk::ElapsedMilliseconds() < end) {
        tk::WindowEvent();
    }
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 9);
    EXPECT_FALSE(tk::GadgetMousePosition(-5, x, y));
    EXPECT_EQ(x, 0);
}

TEST_F(GadgetKindsTest, StringGadgetsReportFocusAndTypingAndShowATextColour) {
    const int a = tk::StringGadget(tk::kNone, kWindow, 0, 0, 100, 20, "");
    const int b = tk::StringGadget(tk::kNone, kWindow, 0, 30, 100, 20, "");
    tk::SetActiveWindow(kWindow);
    Pump();
    // The gadget events of string gadget a and b, in order, as "a:type".
    auto events = [&] {
        std::vector<std::string> seen;
        while (int e = tk::WindowEvent()) {
            if (e != tk::EventGadget) continue;
            const int64_t g = tk::EventGadgetNumber();
            if (g == a || g == b)
                seen.push_back((g == a ? "a:" : "b:") + std::to_string(tk::EventKind()));
        }
        return seen;
    };
    const std::string focus = std::to_string(tk::EventTypeFocus);
    const std::string lost = std::to_string(tk::EventTypeLostFocus);
    const std::string change = std::to_string(tk::EventTypeChange);
    tk::SetActiveGadget(a);
    EXPECT_EQ(events(), (std::vector<std::string>{"a:" + focus}));
    tk::SetActiveGadget(b);
    EXPECT_EQ(events(), (std::vector<std::string>{"a:" + lost, "b:" + focus}));
    // Typing is the user's edit (the queue merges its changes in a row into one); the program's
    // own text queues nothing.
    tk::testing::TypeGadgetText(b, "xy");
    EXPECT_EQ(events(), (std::vector<std::string>{"b:" + change}));
    EXPECT_EQ(tk::GetGadgetText(b), "xy");
    tk::SetGadgetText(b, "z");
    EXPECT_TRUE(events().empty());

    EXPECT_EQ(tk::GetGadgetTextColor(a), tk::kNone);
    tk::SetGadgetTextColor(a, 0x808080);
    EXPECT_EQ(tk::GetGadgetTextColor(a), 0x808080);
    PangoAttrList* attributes = gtk_entry_get_attributes(GTK_ENTRY(tk::GadgetWidget(a)));
    ASSERT_NE(attributes, nullptr);
    PangoAttrIterator* it = pango_attr_list_get_iterator(attributes);
    auto* color =
        reinterpret_cast<PangoAttrColor*>(pango_attr_iterator_get(it, PANGO_ATTR_FOREGROUND));
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->color.red, 0x8080);
    pango_attr_iterator_destroy(it);
    tk::SetGadgetTextColor(a, tk::kNone);
    EXPECT_EQ(tk::GetGadgetTextColor(a), tk::kNone);
}

}  // namespace
