// The list gadget's view on a shown window: ten million rows scroll to their end while only the
// rows in sight are made, the pointer and the keys select the row they point to, rows added
// above keep the selection on its row, a title edge dragged changes the column's width, and the
// painted pixels show cell colours and the selection.
#include "toolkit/list_view.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/gui/shown_list_fixture.h"
#include "tests/support/pixels.h"
#include "toolkit/fonts.h"
#include "toolkit/gadget_kinds.h"
#include "toolkit/gadgets.h"
#include "toolkit/images.h"
#include "toolkit/toolkit.h"

namespace {

class ListViewTest : public ShownListTest {
  protected:
    void SetUp() override {
        ShownListTest::SetUp();
        tk::AddGadgetColumn(list_, 1, "B", 80);
        Pump();
    }
    GtkAdjustment* Vertical() const {
        return gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(View()));
    }
    // Delivers an event to the view as the pointer or the keyboard would.
    void Deliver(GdkEvent* ev) {
        GdkWindow* window = gtk_widget_get_window(View());
        ASSERT_NE(window, nullptr);
        ev->any.window = GDK_WINDOW(g_object_ref(window));
        ev->any.send_event = TRUE;
        if (ev->type != GDK_KEY_PRESS) {
            GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
            gdk_event_set_device(ev, gdk_seat_get_pointer(seat));
        }
        gtk_widget_event(View(), ev);
        gdk_event_free(ev);
    }
    void Button(GdkEventType type, guint button, double x, double y) {
        GdkEvent* ev = gdk_event_new(type);
        ev->button.button = button;
        ev->button.x = x;
        ev->button.y = y;
        Deliver(ev);
    }
    void Motion(double x, double y) {
        GdkEvent* ev = gdk_event_new(GDK_MOTION_NOTIFY);
        ev->motion.x = x;
        ev->motion.y = y;
        Deliver(ev);
    }
    void Key(guint keyval, guint state = 0) {
        GdkEvent* ev = gdk_event_new(GDK_KEY_PRESS);
        ev->key.keyval = keyval;
        ev->key.state = state;
        Deliver(ev);
    }
    // The view painted into a picture of its size.
    testsupport::WidgetPicture Paint() { return testsupport::WidgetPicture(View()); }
};

TEST_F(ListViewTest, TenMillionRowsScrollToTheEndMakingOnlyTheRowsInSight) {
    int made = 0;
    tk::GadgetItemSource source;
    source.count = 10'000'000;
    source.text = [&made](int row) {
        ++made;
        return "r" + std::to_string(row) + "\nc" + std::to_string(row);
    };
    tk::SetGadgetItemSource(list_, std::move(source));
    Pump();
    GtkAdjustment* v = Vertical();
    GdkRectangle first{};
    ASSERT_TRUE(tk::ListViewRowArea(View(), 0, &first));
    EXPECT_DOUBLE_EQ(gtk_adjustment_get_upper(v), 10'000'000.0 * first.height);

    gtk_adjustment_set_value(v, gtk_adjustment_get_upper(v));
    Pump();
    (void)Paint();
    EXPECT_LT(made, 1000);
    // The last row sits at the bottom of the view, and a click there selects it.
    GdkRectangle last{};
    ASSERT_TRUE(tk::ListViewRowArea(View(), 9'999'999, &last));
    EXPECT_EQ(last.y + last.height, gtk_widget_get_allocated_height(View()));
    EXPECT_EQ(tk::ListViewRowAt(View(), 10, last.y + 1), 9'999'999);
    Button(GDK_BUTTON_PRESS, 1, 10, last.y + 1);
    Button(GDK_BUTTON_RELEASE, 1, 10, last.y + 1);
    EXPECT_EQ(tk::GetGadgetState(list_), 9'999'999);
    EXPECT_EQ(tk::GetGadgetItemText(list_, 9'999'999, 1), "c9999999");
}

TEST_F(ListViewTest, PointerAndKeysSelectAndKeepTheSelectionInSight) {
    for (int i = 0; i < 100; ++i) tk::AddGadgetItem(list_, -1, "row " + std::to_string(i));
    Pump();
    const int top = tk::ListViewHeaderHeight(View());
    EXPECT_GT(top, 0);
    // A press on the titles or below the last row selects nothing.
    Button(GDK_BUTTON_PRESS, 1, 10, top / 2.0);
    EXPECT_EQ(tk::GetGadgetState(list_), -1);
    GdkRectangle area{};
    ASSERT_TRUE(tk::ListViewRowArea(View(), 2, &area));
    Button(GDK_BUTTON_PRESS, 3, 10, area.y + 2);  // a right press selects as well
    EXPECT_EQ(tk::GetGadgetState(list_), 2);

    struct Step {
        guint key;
        int row;
    };
    for (Step s : {Step{GDK_KEY_Down, 3}, Step{GDK_KEY_Up, 2}, Step{GDK_KEY_End, 99},
                   Step{GDK_KEY_Home, 0}, Step{GDK_KEY_Up, 0}, Step{GDK_KEY_Page_Down, -1},
                   Step{GDK_KEY_End, 99}, Step{GDK_KEY_Down, 99}}) {
        Key(s.key);
        const int row = tk::GetGadgetState(list_);
        if (s.row >= 0)
            EXPECT_EQ(row, s.row) << s.key;
        else
            EXPECT_GT(row, 1) << s.key;
        // The selected row is whole in sight below the titles.
        ASSERT_TRUE(tk::ListViewRowArea(View(), row, &area));
        EXPECT_GE(area.y, top) << s.key;
        EXPECT_LE(area.y + area.height, gtk_widget_get_allocated_height(View())) << s.key;
    }
}

TEST_F(ListViewTest, TheWheelScrollsTheRows) {
    for (int i = 0; i < 100; ++i) tk::AddGadgetItem(list_, -1, "row " + std::to_string(i));
    Pump();
    ASSERT_EQ(gtk_adjustment_get_value(Vertical()), 0.0);
    // As the pointer delivers it: to the view's window, passed on to the scrolled window.
    GdkEvent* ev = gdk_event_new(GDK_SCROLL);
    GdkWindow* window = gtk_widget_get_window(View());
    ev->scroll.window = GDK_WINDOW(g_object_ref(window));
    ev->scroll.send_event = TRUE;
    ev->scroll.direction = GDK_SCROLL_DOWN;
    ev->scroll.x = 10;
    ev->scroll.y = 50;
    gdk_event_set_device(
        ev, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(window))));
    gtk_main_do_event(ev);
    gdk_event_free(ev);
    Pump();
    EXPECT_GT(gtk_adjustment_get_value(Vertical()), 0.0);
    EXPECT_GT(tk::ListViewRowAt(View(), 10, tk::ListViewHeaderHeight(View()) + 1), 0);
}

TEST_F(ListViewTest, RowsAddedAboveKeepTheSelectionOnItsRow) {
    for (const char* text : {"a", "b", "c"}) tk::AddGadgetItem(list_, -1, text);
    tk::SetGadgetState(list_, 1);
    tk::AddGadgetItem(list_, 0, "front");
    EXPECT_EQ(tk::GetGadgetState(list_), 2);
    EXPECT_EQ(tk::GetGadgetItemText(list_, 2), "b");
    tk::AddGadgetItem(list_, -1, "back");
    EXPECT_EQ(tk::GetGadgetState(list_), 2);
    tk::SetGadgetState(list_, 99);  // out of range: none
    EXPECT_EQ(tk::GetGadgetState(list_), -1);
}

TEST_F(ListViewTest, DraggingATitleEdgeChangesTheColumnWidth) {
    const double y = tk::ListViewHeaderHeight(View()) / 2.0;
    Button(GDK_BUTTON_PRESS, 1, 100, y);  // the right edge of the first column
    Motion(140, y);
    Button(GDK_BUTTON_RELEASE, 1, 140, y);
    EXPECT_EQ(tk::ListViewColumns(View())[0].width, 140);
    EXPECT_EQ(tk::ListViewColumns(View())[1].width, 80);
    // Never narrower than a pixel.
    Button(GDK_BUTTON_PRESS, 1, 140, y);
    Motion(-500, y);
    Button(GDK_BUTTON_RELEASE, 1, -500, y);
    EXPECT_EQ(tk::ListViewColumns(View())[0].width, 1);
    // Away from an edge, a press on the titles changes nothing.
    Button(GDK_BUTTON_PRESS, 1, 40, y);
    Motion(90, y);
    Button(GDK_BUTTON_RELEASE, 1, 90, y);
    EXPECT_EQ(tk::ListViewColumns(View())[1].width, 80);
}

TEST_F(ListViewTest, WithoutTitlesTheRowsBeginAtTheTop) {
    tk::AddGadgetItem(list_, -1, "a");
    tk::AddGadgetItem(list_, -1, "b");
    tk::ListViewSetHeadersVisible(View(), false);
    EXPECT_EQ(tk::ListViewHeaderHeight(View()), 0);
    GdkRectangle area{};
    ASSERT_TRUE(tk::ListViewRowArea(View(), 0, &area));
    EXPECT_EQ(area.y, 0);
    // Where a title edge was, a press selects the first row and resizes nothing.
    Button(GDK_BUTTON_PRESS, 1, 100, 1);
    Motion(150, 1);
    Button(GDK_BUTTON_RELEASE, 1, 150, 1);
    EXPECT_EQ(tk::GetGadgetState(list_), 0);
    EXPECT_EQ(tk::ListViewColumns(View())[0].width, 100);
}

TEST_F(ListViewTest, PaintShowsCellColoursAndTheSelectionOverThem) {
    tk::AddGadgetItem(list_, -1, "\n");
    tk::AddGadgetItem(list_, -1, "\n");
    tk::SetGadgetItemColor(list_, 0, 1, 0x0000FF);   // red, as 0x00BBGGRR
    tk::SetGadgetItemColor(list_, 1, -1, 0xFF0000);  // blue row
    Pump();
    GdkRectangle r0{}, r1{};
    ASSERT_TRUE(tk::ListViewRowArea(View(), 0, &r0));
    ASSERT_TRUE(tk::ListViewRowArea(View(), 1, &r1));
    {
        testsupport::WidgetPicture p = Paint();
        const uint32_t plain = p.At(50, r0.y + 2);
        EXPECT_EQ(p.At(150, r0.y + 2), 0xFF0000u);
        EXPECT_EQ(p.At(50, r1.y + 2), 0x0000FFu);
        EXPECT_EQ(p.At(150, r1.y + 2), 0x0000FFu);
        EXPECT_NE(plain, 0xFF0000u);
    }
    tk::SetGadgetState(list_, 1);
    testsupport::WidgetPicture p = Paint();
    EXPECT_NE(p.At(50, r1.y + 2), 0x0000FFu);  // the selection shows instead of the row colour
    EXPECT_EQ(p.At(50, r1.y + 2), p.At(150, r1.y + 2));
    EXPECT_EQ(p.At(150, r0.y + 2), 0xFF0000u);
}

// A list of six rows with the flags, in place of the fixture's, and its events read one by one.
class MarkedListTest : public ListViewTest {
  protected:
    void Make(unsigned flags) {
        marked_ = tk::ListIconGadget(tk::kNone, kWindow, 0, 0, 300, 200, "A", 100, flags);
        ASSERT_GE(marked_, tk::kFirstDynamicGadget);
        for (int i = 0; i < 6; ++i) tk::AddGadgetItem(marked_, -1, "row " + std::to_string(i));
        Pump();
        tk::FlushEvents();
    }
    // The middle of the row, x pixels from the left.
    void Click(int row, double x, unsigned modifiers = 0) {
        GdkRectangle area{};
        ASSERT_TRUE(tk::ListViewRowArea(tk::GadgetWidget(marked_), row, &area));
        tk::testing::SimulateClickAt(marked_, 1, x, area.y + area.height / 2.0, modifiers);
    }
    void Press(guint keyval, guint state = 0) {
        GdkEvent* ev = gdk_event_new(GDK_KEY_PRESS);
        ev->key.keyval = keyval;
        ev->key.state = state;
        ev->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(tk::GadgetWidget(marked_))));
        ev->any.send_event = TRUE;
        gtk_widget_event(tk::GadgetWidget(marked_), ev);
        gdk_event_free(ev);
    }
    // The event types the list queued since the last call.
    std::vector<int> Events() {
        std::vector<int> types;
        while (int e = tk::WindowEvent()) {
            if (e == tk::EventGadget && tk::EventGadgetNumber() == marked_)
                types.push_back(tk::EventKind());
        }
        return types;
    }
    // The rows whose state has the flag.
    std::vector<int> With(int flag) {
        std::vector<int> rows;
        for (int i = 0; i < tk::CountGadgetItems(marked_); ++i) {
            if (tk::GetGadgetItemState(marked_, i) & flag) rows.push_back(i);
        }
        return rows;
    }
    int marked_ = 0;
};

TEST_F(MarkedListTest, MultiSelectByCtrlAndShiftClicksAndKeysQueuesOneEventPerChange) {
    Make(tk::ListMultiSelect);
    using Rows = std::vector<int>;
    struct Step {
        int row;
        unsigned modifiers;
        Rows selected;
    };
    // Shift selects from the row last pressed without Shift (plainly or with Ctrl) and no more.
    for (const Step& s :
         {Step{1, 0, {1}}, Step{3, GDK_CONTROL_MASK, {1, 3}}, Step{5, GDK_SHIFT_MASK, {3, 4, 5}},
          Step{4, GDK_CONTROL_MASK, {3, 5}}, Step{2, GDK_SHIFT_MASK, {2, 3, 4}}, Step{0, 0, {0}}}) {
        Click(s.row, 60, s.modifiers);
        EXPECT_EQ(With(tk::ItemSelected), s.selected) << s.row << " " << s.modifiers;
        EXPECT_EQ(Events(), std::vector<int>{tk::EventTypeLeftClick}) << s.row;
        EXPECT_EQ(tk::GetGadgetState(marked_), s.row);
    }
    Press(GDK_KEY_Down);
    EXPECT_EQ(With(tk::ItemSelected), Rows{1});
    EXPECT_EQ(Events(), std::vector<int>{tk::EventTypeChange});
    Press(GDK_KEY_Down, GDK_SHIFT_MASK);
    EXPECT_EQ(With(tk::ItemSelected), (Rows{1, 2}));
    EXPECT_EQ(Events(), std::vector<int>{tk::EventTypeChange});
    // Set by the program: marks only, no event; a row's check mark stays apart from its selection.
    tk::SetGadgetItemState(marked_, 4, tk::ItemSelected | tk::ItemChecked);
    tk::SetGadgetItemState(marked_, 1, 0);
    EXPECT_EQ(With(tk::ItemSelected), (Rows{2, 4}));
    EXPECT_EQ(tk::GetGadgetItemState(marked_, 4), tk::ItemSelected | tk::ItemChecked);
    EXPECT_TRUE(Events().empty());
}

TEST_F(MarkedListTest, CheckBoxesToggleByClickOnTheBoxAndBySpaceWithOneEventEach) {
    Make(tk::ListCheckBoxes);
    using Rows = std::vector<int>;
    Click(1, 8);  // on the box
    EXPECT_EQ(With(tk::ItemChecked), Rows{1});
    EXPECT_EQ(Events(), std::vector<int>{tk::EventTypeLeftClick});
    Click(2, 60);  // on the text: selects, checks nothing
    EXPECT_EQ(With(tk::ItemChecked), Rows{1});
    EXPECT_EQ(tk::GetGadgetItemState(marked_, 2), tk::ItemSelected);
    EXPECT_EQ(Events(), std::vector<int>{tk::EventTypeLeftClick});
    Press(GDK_KEY_space);
    EXPECT_EQ(With(tk::ItemChecked), (Rows{1, 2}));
    EXPECT_EQ(tk::GetGadgetItemState(marked_, 2), tk::ItemSelected | tk::ItemChecked);
    EXPECT_EQ(Events(), std::vector<int>{tk::EventTypeChange});
    Press(GDK_KEY_space);
    Click(1, 8);
    EXPECT_TRUE(With(tk::ItemChecked).empty());
    EXPECT_EQ(Events(), (std::vector<int>{tk::EventTypeChange, tk::EventTypeLeftClick}));
    // Single-select: setting ItemSelected makes the row the selected one, and only it.
    tk::SetGadgetItemState(marked_, 4, tk::ItemSelected | tk::ItemChecked);
    EXPECT_EQ(tk::GetGadgetState(marked_), 4);
    EXPECT_EQ(With(tk::ItemSelected), Rows{4});
    EXPECT_EQ(With(tk::ItemChecked), Rows{4});
    // Rows added above carry the marks along.
    tk::AddGadgetItem(marked_, 0, "front");
    EXPECT_EQ(With(tk::ItemChecked), Rows{5});
}

// The boxes show: an unchecked row's box is drawn (not the row's plain background), and a
// checked row's box differs from it.
TEST_F(MarkedListTest, CheckBoxesAreDrawnAndShowTheirState) {
    Make(tk::ListCheckBoxes);
    tk::SetGadgetItemState(marked_, 1, tk::ItemChecked);
    Pump();
    GdkRectangle r0{}, r1{}, r3{};
    ASSERT_TRUE(tk::ListViewRowArea(tk::GadgetWidget(marked_), 0, &r0));
    ASSERT_TRUE(tk::ListViewRowArea(tk::GadgetWidget(marked_), 1, &r1));
    ASSERT_TRUE(tk::ListViewRowArea(tk::GadgetWidget(marked_), 3, &r3));
    testsupport::WidgetPicture p(tk::GadgetWidget(marked_));
    // The columns of pixels across a row's box, from its left edge into its middle.
    auto boxPixels = [&](const GdkRectangle& row) {
        std::vector<uint32_t> pixels;
        for (int x = 0; x < 14; ++x) pixels.push_back(p.At(x, row.y + row.height / 2));
        return pixels;
    };
    const uint32_t background = p.At(r3.width - 3, r3.y + r3.height / 2);
    const std::vector<uint32_t> unchecked = boxPixels(r0);
    EXPECT_NE(std::count(unchecked.begin(), unchecked.end(), background),
              static_cast<long>(unchecked.size()));
    EXPECT_NE(boxPixels(r1), unchecked);
    EXPECT_EQ(boxPixels(r3), unchecked);
}

TEST_F(ListViewTest, TextColourOfACellWinsOverItsRows) {
    tk::AddGadgetItem(list_, -1, "\u2588\u2588\u2588\u2588\n\u2588\u2588\u2588\u2588");
    tk::SetGadgetItemTextColor(list_, 0, 1, 0x0000FF);   // red cell
    tk::SetGadgetItemTextColor(list_, 0, -1, 0xFF0000);  // blue row, set after it
    EXPECT_EQ(tk::GetGadgetItemTextColor(list_, 0, -1), 0xFF0000);
    EXPECT_EQ(tk::GetGadgetItemTextColor(list_, 0, 0), 0xFF0000);
    EXPECT_EQ(tk::GetGadgetItemTextColor(list_, 0, 1), 0x0000FF);
    EXPECT_EQ(tk::GetGadgetItemTextColor(list_, 1, 0), tk::kNone);  // no such row
    Pump();
    GdkRectangle r0{};
    ASSERT_TRUE(tk::ListViewRowArea(View(), 0, &r0));
    testsupport::WidgetPicture p = Paint();
    // Some pixel of each cell's blocks is wholly in the cell's text colour.
    auto shows = [&](int from, int to, uint32_t rgb) {
        for (int x = from; x < to; ++x) {
            for (int y = r0.y; y < r0.y + r0.height; ++y) {
                if (p.At(x, y) == rgb) return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(shows(0, 100, 0x0000FFu));
    EXPECT_FALSE(shows(0, 100, 0xFF0000u));
    EXPECT_TRUE(shows(100, 180, 0xFF0000u));
    EXPECT_FALSE(shows(100, 180, 0x0000FFu));
}

TEST_F(ListViewTest, ARowPictureIsDrawnAndSurvivesFreeingItsImage) {
    tk::AddGadgetItem(list_, -1, "x\ny");
    tk::AddGadgetItem(list_, -1, "x\ny");
    const int image = tk::CreateImage(tk::kNone, 12, 12, 0x00FF00);
    ASSERT_GE(image, 0);
    tk::SetGadgetItemImage(list_, 1, image);
    cairo_surface_t* kept = tk::GetGadgetItemImage(list_, 1);
    EXPECT_EQ(kept, tk::ImageSurface(image));
    tk::FreeImage(image);
    EXPECT_FALSE(tk::IsImage(image));
    ASSERT_EQ(tk::GetGadgetItemImage(list_, 1), kept);
    EXPECT_EQ(testsupport::PixelAt(kept, 5, 5), 0x00FF00u);
    EXPECT_EQ(tk::GetGadgetItemImage(list_, 0), nullptr);
    Pump();
    GdkRectangle r0{}, r1{};
    ASSERT_TRUE(tk::ListViewRowArea(View(), 0, &r0));
    ASSERT_TRUE(tk::ListViewRowArea(View(), 1, &r1));
    testsupport::WidgetPicture p = Paint();
    EXPECT_EQ(p.At(10, r1.y + r1.height / 2), 0x00FF00u);
    EXPECT_NE(p.At(10, r0.y + r0.height / 2), 0x00FF00u);
    // Rows filled anew have no pictures.
    tk::SetGadgetItems(list_, {{"a"}, {"b"}});
    EXPECT_EQ(tk::GetGadgetItemImage(list_, 1), nullptr);
}

TEST_F(ListViewTest, AListFontFromAFontNumberSetsTheRowHeight) {
    tk::AddGadgetItem(list_, -1, "x\ny");
    tk::AddGadgetItem(list_, -1, "x\ny");
    Pump();
    GdkRectangle before{}, after{};
    ASSERT_TRUE(tk::ListViewRowArea(View(), 1, &before));
    const int font = tk::AllocateFontNumber();
    ASSERT_TRUE(tk::LoadFont(font, "Liberation Sans", 30));
    tk::SetGadgetFont(list_, font);
    // The view keeps its own copy of the font.
    tk::FreeFont(font);
    Pump();
    ASSERT_TRUE(tk::ListViewRowArea(View(), 1, &after));
    EXPECT_GT(after.height, before.height * 2);
    EXPECT_EQ(after.y - tk::ListViewHeaderHeight(View()), after.height);
}

TEST_F(ListViewTest, GettingEveryRowStateAtOnceMatchesEachRowsState) {
    for (int i = 0; i < 4; ++i) tk::AddGadgetItem(list_, -1, "r");
    tk::SetGadgetItemState(list_, 1, tk::ItemChecked);
    tk::SetGadgetState(list_, 2);
    EXPECT_EQ(tk::GetGadgetItemStates(list_),
              (std::vector<uint8_t>{0, tk::ItemChecked, tk::ItemSelected, 0}));
    EXPECT_TRUE(tk::GetGadgetItemStates(tk::kNone).empty());
}

TEST_F(ListViewTest, ColumnWidthsAreReadAndSet) {
    EXPECT_EQ(tk::GetGadgetColumnWidth(list_, 1), 80);
    tk::SetGadgetColumnWidth(list_, 1, 120);
    EXPECT_EQ(tk::GetGadgetColumnWidth(list_, 1), 120);
    EXPECT_EQ(tk::ListViewColumns(View())[1].width, 120);
    EXPECT_EQ(tk::GetGadgetColumnWidth(list_, 2), 0);
}

}  // namespace
