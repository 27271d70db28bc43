// The result list of the main window: its form and columns by the Group-ID at a known width,
// its rows and their data with and without line-feed normalisation, the double click that
// selects a row's match in the visualizer, and the re-created gadget keeping its place, events
// and layout entry.
#include "app/panels/result_list.h"

#include <string>
#include <vector>

#include "app/panels/result_visualizer.h"
#include "gui/autosize.h"
#include "tests/gui/result_test_fixture.h"
#include "tests/gui/run_until.h"
#include "toolkit/gadgets.h"
#include "toolkit/list_view.h"

namespace {

// Pairs a column's title with its pixel width, and the defaulted equality lets a whole list of
// columns be checked in one comparison.
struct Column {
    std::string title;
    int width;
    bool operator==(const Column&) const = default;
};

// Reads the columns from the list view widget behind the result list gadget and keeps only each
// title and width, so the result compares directly with a case's expected columns.
std::vector<Column> ListColumns() {
    std::vector<Column> columns;
    for (const auto& c : tk::ListViewColumns(tk::GadgetWidget(gadget::ResultList))) {
        columns.push_back({c.title, c.width});
    }
    return columns;
}

bool HeadersShown() { return tk::ListViewHeadersVisible(tk::GadgetWidget(gadget::ResultList)); }

// One layout case: the expression and Group-ID to fill with, the columns expected afterwards, the
// expected ResultListExtraColumns, and the list width set before the fill.
struct LayoutCase {
    const char* pattern;
    int groupId;
    std::vector<Column> columns;  // empty: the plain single-column list
    // In every case here this is the number of columns minus one: with three groups, -1 gives four
    // columns and 3, while -2 gives three columns and 2.
    int64_t extraColumns;
    int listWidth = 400;
};

class ResultListLayoutTest : public ResultsTest,
                             public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(ResultListLayoutTest, ColumnsFollowTheGroupIdAndTheListWidth) {
    const LayoutCase& c = GetParam();
    // Only the width takes the case's value; the other three arguments are tk::kNone. The resize
    // comes before the fill so the fill sees the width under test.
    tk::ResizeGadget(gadget::ResultList, static_cast<int>(tk::kNone), static_cast<int>(tk::kNone),
                     c.listWidth, static_cast<int>(tk::kNone));
    SetRegex(c.pattern);
    SetSample("abc ab a");
    SetGroupId(c.groupId);
    FillResultList();
    EXPECT_EQ(ResultListExtraColumns, c.extraColumns);
    // The fill must leave the gadget at the width it was given, whatever form of list it builds.
    EXPECT_EQ(tk::GadgetWidth(gadget::ResultList), c.listWidth);
    // An empty expected column list means the plain form: one column and no header row.
    if (c.columns.empty()) {
        EXPECT_FALSE(HeadersShown());
        EXPECT_EQ(tk::CountGadgetColumns(gadget::ResultList), 1);
    } else {
        EXPECT_TRUE(HeadersShown());
        EXPECT_EQ(ListColumns(), c.columns);
    }
}

// With three groups, -1 gives "Whole match" plus one column per group, and -2 gives only the group
// columns. Group-ID 0, a Group-ID larger than the group count such as 5, and an expression without
// groups all give the single-column list.
INSTANTIATE_TEST_SUITE_P(
    GroupIds, ResultListLayoutTest,
    ::testing::Values(
        LayoutCase{"a(b)?", -1, {{"Whole match", 180}, {"Group 1", 155}}, 1},
        LayoutCase{"(a)(b)(c)",
                   -1,
                   {{"Whole match", 130}, {"Group 1", 81}, {"Group 2", 81}, {"Group 3", 81}},
                   3},
        LayoutCase{"(a)(b)(c)", -2, {{"Group 1", 113}, {"Group 2", 127}, {"Group 3", 127}}, 2},
        // Too narrow for its group columns: they keep one pixel rather than a negative width.
        LayoutCase{"(a)(b)(c)",
                   -1,
                   {{"Whole match", 37}, {"Group 1", 1}, {"Group 2", 1}, {"Group 3", 1}},
                   3,
                   30},
        LayoutCase{"(a)(b)", 0, {}, 0}, LayoutCase{"(a)(b)", 5, {}, 0}, LayoutCase{"ab", -1, {}, 0},
        LayoutCase{"ab", -2, {}, 0}));

// In "ab a", the second match "a" has no group 1, so its cell is the empty string. Every row is
// grey except its first cell, which is white.
TEST_F(ResultsTest, GroupTableRowsAreGreyWithAWhiteFirstCellAndEmptyMissingGroups) {
    SetRegex("a(b)?");
    SetSample("ab a");
    SetGroupId(-1);
    FillResultList();
    EXPECT_EQ(ItemTexts(0), (std::vector<std::string>{"ab", "a"}));
    EXPECT_EQ(ItemTexts(1), (std::vector<std::string>{"b", ""}));
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(tk::GetGadgetItemColor(gadget::ResultList, row, -1), 0xDCDCDC);
        EXPECT_EQ(tk::GetGadgetItemColor(gadget::ResultList, row, 0), 0xFFFFFF);
        EXPECT_EQ(tk::GetGadgetItemColor(gadget::ResultList, row, 1), 0xDCDCDC);
    }
}

// With "(\w)(\d)", Group-ID 2 lists the digit of each match. Group-ID 5 is beyond the two groups,
// so the list falls back to the whole matches and the rows carry no colour.
TEST_F(ResultsTest, SingleColumnListShowsTheChosenGroupOrTheWholeMatch) {
    SetRegex("(\\w)(\\d)");
    SetSample("a1 b2");
    SetGroupId(2);
    FillResultList();
    EXPECT_EQ(ItemTexts(), (std::vector<std::string>{"1", "2"}));
    SetGroupId(5);
    FillResultList();
    EXPECT_EQ(ItemTexts(), (std::vector<std::string>{"a1", "b2"}));
    EXPECT_EQ(tk::GetGadgetItemColor(gadget::ResultList, 0, 0), tk::kNone);
}

struct LineEndCase {
    bool normalize;
    std::string item;
    int64_t position;
    int64_t length;
};

class ResultListLineEndTest : public ResultsTest,
                              public ::testing::WithParamInterface<LineEndCase> {};

// The row text shows the line feed and carriage return as {LF} and {CR}, but the row data keeps
// the raw bytes of the searched text. In "x\ny\nab\tc" the "y" starts at zero-based offset 2, and
// in "x\r\ny\r\nab\tc" at offset 3; each expected position is one more than that offset.
TEST_P(ResultListLineEndTest, CrLfShowsEscapedAndRowDataCountsTheSearchedText) {
    const LineEndCase& c = GetParam();
    SetRegex("y\\s+a");
    SetSample("x\r\ny\r\nab\tc");
    SetNormalize(c.normalize);
    FillResultList();
    ASSERT_EQ(ItemTexts(), std::vector<std::string>{c.item});
    const ResultRowData* data = ResultRowDataOfRow(0);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->position, c.position);
    EXPECT_EQ(data->length, c.length);
    EXPECT_EQ(data->text, c.normalize ? "y\na" : "y\r\na");
    ASSERT_NE(ResultListMatches, nullptr);
    // There is exactly one match, because \s+ takes the whole line end between "y" and "a".
    EXPECT_EQ(ResultListMatches->size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(NormalizeLfs, ResultListLineEndTest,
                         ::testing::Values(LineEndCase{true, "y{LF}a", 3, 3},
                                           LineEndCase{false, "y{CR}{LF}a", 4, 4}));

// The first fill builds the Group-ID -1 form for two groups, which has three columns.
TEST_F(ResultsTest, InvalidExpressionLeavesTheListEmptyInItsForm) {
    SetRegex("(a)(b)");
    SetSample("ab ab");
    SetGroupId(-1);
    FillResultList();
    ASSERT_EQ(tk::CountGadgetItems(gadget::ResultList), 2);
    SetRegex("a(");
    // "a(" fails to compile, so CompiledRegex is 0 when the list is filled.
    ASSERT_EQ(CompiledRegex, 0);
    FillResultList();
    EXPECT_EQ(tk::CountGadgetItems(gadget::ResultList), 0);
    EXPECT_EQ(ResultListExtraColumns, 0);
    // After the failed fill the items and matches are cleared and there are no extra columns, but
    // the three columns of the earlier form stay.
    EXPECT_EQ(tk::CountGadgetColumns(gadget::ResultList), 3);
    EXPECT_EQ(ResultListMatches, nullptr);
}

// One hundred and one single-digit matches: each is a row, and the outer widget is visible once
// the fill ends.
TEST_F(ResultsTest, ManyMatchesAreAllListedAndTheListIsShownAfterwards) {
    SetRegex("\\d");
    SetSample(std::string(101, '7'));
    FillResultList();
    EXPECT_EQ(tk::CountGadgetItems(gadget::ResultList), 101);
    EXPECT_TRUE(gtk_widget_get_visible(tk::FindGadget(gadget::ResultList)->outer));
}

TEST_F(ResultsTest, DoubleClickSelectsTheRowsMatchAfterMultiByteCharacters) {
    SetRegex("\\d+");
    SetSample("äö 1\r\nü€ 22 x");
    SetNormalize(true);
    FillResultList();
    RefreshResultVisualizer();
    ASSERT_EQ(tk::CountGadgetItems(gadget::ResultList), 2);
    // Row 1 is the "22" match. The double click is posted as a loop event, and one pass handles
    // it.
    tk::SetGadgetState(gadget::ResultList, 1);
    tk::PostEvent(tk::EventGadget, gadget::MainWindow, gadget::ResultList,
                  tk::EventTypeLeftDoubleClick);
    RunEventLoopPass();
    const int64_t v = gadget::ResultVisualizer;
    const int64_t start = Send(v, SCI_GETSELECTIONSTART);
    const int64_t end = Send(v, SCI_GETSELECTIONEND);
    // "äö 1\nü€ " is 2+2+1+1+1+2+3+1 bytes.
    EXPECT_EQ(start, 13);
    EXPECT_EQ(end, 15);
    EXPECT_EQ(RawText(v).substr(static_cast<size_t>(start), static_cast<size_t>(end - start)),
              "22");
    ASSERT_NE(ClickedResultRow, nullptr);
    EXPECT_EQ(ClickedResultRow->text, "22");
}

TEST_F(ResultsTest, SampleThatIsNotValidUtf8ListsTheMatchesOfItsValidForm) {
    // The byte 0xFF is searched as U+FFFD (three bytes): the rows are taken from that text.
    SetRegex("\\d+|\\x{FFFD}");
    SetSample("a\xFF 22 333");
    FillResultList();
    EXPECT_EQ(ItemTexts(), (std::vector<std::string>{"\xEF\xBF\xBD", "22", "333"}));
    const ResultRowData* data = ResultRowDataOfRow(2);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text, "333");
    EXPECT_EQ(data->position, 7);
    EXPECT_EQ(data->length, 3);
}

// The event sequence press, release, press, 2-button press, release is what GDK delivers for a
// real double click. x = 5 lies inside the first column, and y is the middle of row 1.
TEST_F(ResultsTest, APointerDoubleClickOnARowSelectsThatRowsMatch) {
    SetRegex("\\d+");
    SetSample("a 1 b 22 c 333");
    FillResultList();
    RefreshResultVisualizer();
    ASSERT_EQ(tk::CountGadgetItems(gadget::ResultList), 3);
    GtkWidget* view = tk::GadgetWidget(gadget::ResultList);
    // The list may show a single row: the second one is scrolled to the top first.
    GdkRectangle area{};
    ASSERT_TRUE(tk::ListViewRowArea(view, 1, &area));
    GtkAdjustment* v = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(view));
    // Scrolls so the top of row 1 meets the bottom of the header. The row area is then read again
    // because scrolling has moved it.
    gtk_adjustment_set_value(v,
                             gtk_adjustment_get_value(v) + area.y - tk::ListViewHeaderHeight(view));
    ASSERT_TRUE(tk::ListViewRowArea(view, 1, &area));
    GdkWindow* window = gtk_widget_get_window(view);
    ASSERT_NE(window, nullptr);
    // Events already queued are cleared first, so the passes below handle only what the click
    // posts.
    tk::FlushEvents();
    for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE, GDK_BUTTON_PRESS,
                              GDK_2BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
        GdkEvent* ev = gdk_event_new(type);
        // gdk_event_free drops a reference to the event's window, so the event takes its own
        // reference here.
        ev->button.window = GDK_WINDOW(g_object_ref(window));
        ev->button.send_event = TRUE;
        ev->button.button = 1;
        ev->button.x = 5;
        ev->button.y = area.y + area.height / 2.0;
        gdk_event_set_device(
            ev, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(window))));
        gtk_main_do_event(ev);
        gdk_event_free(ev);
    }
    // The press has already selected row 1 before the loop runs. Up to ten passes then drain the
    // queued events.
    EXPECT_EQ(tk::GetGadgetState(gadget::ResultList), 1);
    for (int pass = 0; pass < 10 && tk::QueuedEventCount() > 0; ++pass) RunEventLoopPass();
    const int64_t vis = gadget::ResultVisualizer;
    // In "a 1 b 22 c 333", "22" covers bytes 6 and 7, so the selection runs from 6 to 8.
    EXPECT_EQ(Send(vis, SCI_GETSELECTIONSTART), 6);
    EXPECT_EQ(Send(vis, SCI_GETSELECTIONEND), 8);
}

TEST_F(ResultsTest, DoubleClickWithoutASelectedRowSelectsNothing) {
    SetRegex("\\d+");
    SetSample("a 1 b 22");
    FillResultList();
    RefreshResultVisualizer();
    // A state of -1 means no row is selected. The call returns false and the visualizer's
    // selection does not move.
    tk::SetGadgetState(gadget::ResultList, -1);
    const int64_t v = gadget::ResultVisualizer;
    const int64_t before = Send(v, SCI_GETSELECTIONEND);
    EXPECT_FALSE(SelectResultRowMatch());
    EXPECT_EQ(Send(v, SCI_GETSELECTIONEND), before);
}

TEST_F(ResultsTest, RecreatedListKeepsItsPlaceItsEventsAndItsLayoutEntry) {
    const int list = gadget::ResultList;
    // The geometry is recorded before the fill re-creates the list in the Group-ID -1 form, and
    // every value is compared after it.
    const int x = tk::GadgetX(list), y = tk::GadgetY(list);
    const int w = tk::GadgetWidth(list), h = tk::GadgetHeight(list);
    SetRegex("(a)(b)");
    SetSample("ab");
    SetGroupId(-1);
    FillResultList();
    EXPECT_EQ(tk::GadgetX(list), x);
    EXPECT_EQ(tk::GadgetY(list), y);
    EXPECT_EQ(tk::GadgetWidth(list), w);
    EXPECT_EQ(tk::GadgetHeight(list), h);
    EXPECT_EQ(tk::FindGadget(list)->window, gadget::MainWindow);
    ASSERT_TRUE(AutosizeByGadget.count(list));

    // The layout still moves it: half of the window's growth in x, width and height.
    tk::ResizeWindow(gadget::MainWindow, static_cast<int>(tk::kNone), static_cast<int>(tk::kNone),
                     tk::WindowWidth(gadget::MainWindow) + 100,
                     tk::WindowHeight(gadget::MainWindow) + 100);
    // Both window dimensions grow by 100, so the layout gives the list 50 more. The passes run
    // until the width shows it, because the resize takes effect through the loop.
    testwait::RunPassesUntil([&] { return tk::GadgetWidth(list) == w + 50; });
    EXPECT_EQ(tk::GadgetX(list), x + 50);
    EXPECT_EQ(tk::GadgetWidth(list), w + 50);
    EXPECT_EQ(tk::GadgetHeight(list), h + 50);

    // A right click on the new gadget opens the list's popup menu through the loop.
    tk::FlushEvents();
    // Button 3 is the right button. The event read back must come from this click, since the queue
    // was flushed just before it.
    tk::testing::SimulateClick(list, 3);
    ASSERT_EQ(tk::WindowEvent(), tk::EventGadget);
    EXPECT_EQ(tk::EventGadgetNumber(), list);
    EXPECT_EQ(tk::EventKind(), tk::EventTypeRightClick);
}

}  // namespace
