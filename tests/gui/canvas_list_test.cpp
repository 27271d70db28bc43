// The list canvas in a window under Xvfb, driven by real GDK events on its canvas: geometry and
// layout, click timing on the test clock, the selection, the wheel and the keys, added items and
// empty lists.
#include "gui/canvas_list.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "gui/canvas_text.h"
#include "gui/gadget_extension.h"
#include "tests/gui/workbench_fixture.h"
#include "tests/support/pixels.h"
#include "toolkit/canvas_gadgets.h"
#include "toolkit/gadget_kinds.h"
#include "toolkit/menus.h"
#include "toolkit/toolkit.h"

namespace {

using tk::testing::SimulateCanvasInput;
// The window number used by every test in this suite.
constexpr int kWindow = 80;

// Ten items, so both scroll bars start with a maximum of 9.
std::vector<std::string> TenItems() {
    std::vector<std::string> items;
    for (int i = 0; i < 10; ++i) items.push_back("Item " + std::to_string(i));
    return items;
}

class CanvasListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The canvas library is initialised before any list is created.
        InitCanvasLibrary();
        ASSERT_TRUE(tk::OpenWindow(kWindow, 10, 10, 400, 300, "list"));
        // A 200 by 100 list at the window's corner.
        list_ = CanvasListGadget(kWindow, -1, 0, 0, 200, 100, TenItems(), 0);
        ASSERT_NE(list_, 0);
        // Click timing starts from a known millisecond.
        Clock(1000);
    }
    void TearDown() override {
        tk::testing::SetElapsedMillisecondsOverride(-1);
        ResetGadgetExtensions();
        workbench_test::CloseAllWindows();
    }
    static void Clock(int64_t ms) { tk::testing::SetElapsedMillisecondsOverride(ms); }
    // Reads the list's extension data; GadgetExtensions.at throws if list_ has been freed.
    CanvasListData& Data() const {
        return *static_cast<CanvasListData*>(GadgetExtensions.at(list_)->data);
    }
    int Canvas() const { return static_cast<int>(Data().canvas); }
    int VBar() const { return static_cast<int>(Data().verticalScrollBar); }
    int HBar() const { return static_cast<int>(Data().horizontalScrollBar); }
    // Line height 20 and a first drawing, which lays the list out.
    void TwentyPixelLines() {
        // Attribute 14 sets the line height.
        SetGadgetExtensionAttribute(list_, 14, 20);
        Pump();
    }
    // Every queued event through the dispatcher, as the loop would; the event types that reach
    // the application as events of the list are kept.
    void Pump() {
        // One empty record is dispatched before the queue is read, so Pump reaches the dispatcher
        // even when nothing is queued.
        DispatchGadgetExtensionEventRecord(tk::EventRecord{});
        while (tk::WindowEvent() != tk::EventNone) {
            // Only gadget events of list_ itself are recorded; every event, the canvas's included,
            // still goes to the dispatcher.
            if (tk::CurrentEvent().event == tk::EventGadget && tk::EventGadgetNumber() == list_) {
                delivered_.push_back(tk::EventKind());
            }
            DispatchGadgetExtensionEvents(tk::CurrentEvent().event);
        }
    }
    // Simulates raw input on the list's canvas, then pumps so the extension can turn it into list
    // events and a redraw.
    void Input(tk::testing::CanvasInput input, int x, int y, int detail = 0) {
        SimulateCanvasInput(Canvas(), input, x, y, detail);
        Pump();
    }
    int64_t Attribute(int gadget, tk::GadgetAttribute attribute) const {
        return tk::GetGadgetAttribute(gadget, attribute);
    }
    // Reads the canvas's backing image, which is what the list draws into.
    uint32_t Pixel(int x, int y) const {
        return testsupport::PixelAt(tk::CanvasImage(Canvas()), x, y);
    }
    int64_t list_ = 0;
    // The kinds of list_'s events in the order Pump saw them.
    std::vector<int> delivered_;
};

TEST_F(CanvasListTest, ANewListHasItsCanvasAndBothScrollBars) {
    // Creating one list leaves four entries in GadgetExtensions.
    EXPECT_EQ(GadgetExtensions.size(), 4u);
    // Each bar takes 17 pixels from the container: 200 - 17 = 183 wide and 100 - 17 = 83 high.
    EXPECT_EQ(tk::GadgetWidth(Canvas()), 183);
    EXPECT_EQ(tk::GadgetHeight(Canvas()), 83);
    EXPECT_EQ(tk::GadgetX(VBar()), 183);
    EXPECT_EQ(tk::GadgetWidth(VBar()), 15);
    EXPECT_EQ(tk::GadgetHeight(VBar()), 84);
    EXPECT_EQ(tk::GadgetY(HBar()), 83);
    EXPECT_EQ(tk::GadgetWidth(HBar()), 184);
    EXPECT_EQ(tk::GadgetHeight(HBar()), 15);
    for (int bar : {VBar(), HBar()}) {
        EXPECT_EQ(Attribute(bar, tk::AttributeScrollBarMinimum), 0);
        // Before the first drawing, both bars have a maximum of 9 and a page length of 9.
        EXPECT_EQ(Attribute(bar, tk::AttributeScrollBarMaximum), 9);
        EXPECT_EQ(Attribute(bar, tk::AttributeScrollBarPageLength), 9);
    }
    EXPECT_EQ(GetGadgetExtensionItemText(list_, 0), "Item 0");
    // An index past the last item reads as an empty string.
    EXPECT_EQ(GetGadgetExtensionItemText(list_, 10), "");
}

TEST_F(CanvasListTest, ShortItemsHideTheHorizontalBarAndSeparatorsFollowAColourChange) {
    // Attribute 6 takes the colour 0xEEEEEE.
    SetGadgetExtensionAttribute(list_, 6, 0xEEEEEE);
    TwentyPixelLines();
    // The short items need no horizontal bar, so the canvas and the vertical bar take the full
    // height of 100.
    EXPECT_FALSE(gtk_widget_get_visible(tk::GadgetWidget(HBar())));
    EXPECT_EQ(tk::GadgetWidth(Canvas()), 183);
    EXPECT_EQ(tk::GadgetHeight(Canvas()), 100);
    EXPECT_EQ(tk::GadgetX(VBar()), 183);
    EXPECT_EQ(tk::GadgetY(VBar()), 0);
    EXPECT_EQ(tk::GadgetWidth(VBar()), 15);
    EXPECT_EQ(tk::GadgetHeight(VBar()), 100);
    // Five 20-pixel lines fit in 100 pixels, but the page length is 4.
    EXPECT_EQ(Attribute(VBar(), tk::AttributeScrollBarPageLength), 4);
    // The last row of each 20-pixel line stays white across the canvas, while the inside of a line
    // takes the new colour.
    for (int y : {19, 39, 59, 79, 99}) {
        for (int x = 0; x < 183; ++x) ASSERT_EQ(Pixel(x, y), 0xFFFFFFu) << x << "," << y;
    }
    EXPECT_EQ(Pixel(150, 10), 0xEEEEEEu);
}

// The button pressed (1 gives left-click events, 3 right-click events), the time of the second
// click, and the list events expected.
struct ClickCase {
    int button;
    int64_t second;
    std::vector<int> delivered;
};

class CanvasListClicks : public CanvasListTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(CanvasListClicks, AReleaseWithin250MillisecondsAddsADoubleClick) {
    const ClickCase& c = GetParam();
    // The first click is at 1000, the second at c.second. Each press and its release share one
    // clock value.
    for (int64_t at : {int64_t{1000}, c.second}) {
        Clock(at);
        Input(tk::testing::CanvasPress, 10, 10, c.button);
        Input(tk::testing::CanvasRelease, 10, 10, c.button);
    }
    EXPECT_EQ(delivered_, c.delivered);
}

// At 1250 the second click is 250 ms after the first and adds a double click. At 1251 it is too
// late and adds none.
INSTANTIATE_TEST_SUITE_P(
    Timing, CanvasListClicks,
    ::testing::Values(ClickCase{1,
                                1250,
                                {tk::EventTypeLeftClick, tk::EventTypeLeftClick,
                                 tk::EventTypeLeftDoubleClick}},
                      ClickCase{1, 1251, {tk::EventTypeLeftClick, tk::EventTypeLeftClick}},
                      ClickCase{3,
                                1250,
                                {tk::EventTypeRightClick, tk::EventTypeRightClick,
                                 tk::EventTypeRightDoubleClick}},
                      ClickCase{3, 1251, {tk::EventTypeRightClick, tk::EventTypeRightClick}}));

TEST_F(CanvasListTest, DraggingSelectsTheLastItemInModeElevenAndTheRangeOtherwise) {
    for (int mode : {11, 12}) {
        // Attribute 9 picks the selection mode.
        SetGadgetExtensionAttribute(list_, 9, mode);
        TwentyPixelLines();
        // Each mode gets its own clock value, 11000 or 12000, so the two runs' presses are 1000 ms
        // apart.
        Clock(mode * 1000);
        // With 20-pixel lines, y 30 is in item 1, y 50 in item 2 and y 70 in item 3.
        Input(tk::testing::CanvasMotion, 150, 30);
        Input(tk::testing::CanvasPress, 150, 30, 1);
        Input(tk::testing::CanvasMotion, 150, 50);
        Input(tk::testing::CanvasMotion, 150, 70);
        const uint32_t selected = 0xAEC9E6;
        EXPECT_EQ(Pixel(150, 10), 0xFFFFFFu) << mode;
        // Mode 11 keeps only the item under the pointer, item 3, selected. Mode 12 keeps the whole
        // range from item 1 to item 3, with the state at the anchor, item 1.
        EXPECT_EQ(Pixel(150, 30), mode == 11 ? 0xFFFFFFu : selected) << mode;
        EXPECT_EQ(Pixel(150, 50), mode == 11 ? 0xFFFFFFu : selected) << mode;
        EXPECT_EQ(Pixel(150, 60), selected) << mode;
        EXPECT_EQ(Pixel(150, 78), selected) << mode;
        EXPECT_EQ(Pixel(150, 90), 0xFFFFFFu) << mode;
        EXPECT_EQ(GetGadgetExtensionState(list_), mode == 11 ? 3 : 1);
        // Releasing the button lets the next mode start with it up.
        Input(tk::testing::CanvasRelease, 150, 70, 1);
    }
}

TEST_F(CanvasListTest, APressAndItsReleaseAtTheSameMillisecondHoldNothing) {
    SetGadgetExtensionAttribute(list_, 9, 12);
    TwentyPixelLines();
    // The press and the release both happen at 1000 ms, the clock set in SetUp.
    Input(tk::testing::CanvasPress, 150, 30, 1);
    Input(tk::testing::CanvasRelease, 150, 30, 1);
    Input(tk::testing::CanvasMotion, 150, 50);
    // A size event brings a drawing: the button does not count as held.
    DispatchGadgetExtensionEventRecord(tk::EventRecord{tk::EventSizeWindow, kWindow, -1, 0, 0});
    Pump();
    // The motion after the release selects nothing, and the state -1 shows that no item is
    // selected.
    EXPECT_EQ(Pixel(150, 50), 0xFFFFFFu);
    EXPECT_EQ(GetGadgetExtensionState(list_), -1);
}

// The input kind, its detail (a wheel delta or a key), how many times it is repeated, the starting
// state and the state expected.
struct ScrollCase {
    const char* name;
    tk::testing::CanvasInput input;
    int detail;
    int times;
    int64_t start, expected;
};

class CanvasListScrolling : public CanvasListTest,
                            public ::testing::WithParamInterface<ScrollCase> {};

// Ten items, four lines in sight: the state runs from 0 to 6.
TEST_P(CanvasListScrolling, WheelAndKeysStayInTheRange) {
    const ScrollCase& c = GetParam();
    TwentyPixelLines();
    // The start state is set on the bar directly, as the program would.
    tk::SetGadgetState(VBar(), c.start);
    for (int i = 0; i < c.times; ++i) Input(c.input, 10, 10, c.detail);
    EXPECT_EQ(tk::GetGadgetState(VBar()), c.expected);
}

// PageDown moves by the page length of 4: 0 to 4, then 8, which is clamped to 6. PageUp from 5
// gives 1, two wheel notches up from 5 give 3, and Left is ignored.
INSTANTIATE_TEST_SUITE_P(
    Inputs, CanvasListScrolling,
    ::testing::Values(ScrollCase{"WheelDown", tk::testing::CanvasScroll, -1, 1, 0, 1},
                      ScrollCase{"TwoNotchesAtOnce", tk::testing::CanvasScroll, -2, 1, 0, 2},
                      ScrollCase{"WheelUpAtTheTop", tk::testing::CanvasScroll, 1, 1, 0, 0},
                      ScrollCase{"WheelUp", tk::testing::CanvasScroll, 1, 2, 5, 3},
                      ScrollCase{"Down", tk::testing::CanvasKey, tk::KeyDown, 1, 0, 1},
                      ScrollCase{"UpAtTheTop", tk::testing::CanvasKey, tk::KeyUp, 1, 0, 0},
                      ScrollCase{"PageDown", tk::testing::CanvasKey, tk::KeyPageDown, 1, 0, 4},
                      ScrollCase{"PageDownStops", tk::testing::CanvasKey, tk::KeyPageDown, 3, 0, 6},
                      ScrollCase{"PageUp", tk::testing::CanvasKey, tk::KeyPageUp, 1, 5, 1},
                      ScrollCase{"OtherKey", tk::testing::CanvasKey, tk::KeyLeft, 1, 2, 2}),
    [](const ::testing::TestParamInfo<ScrollCase>& info) { return info.param.name; });

TEST_F(CanvasListTest, AddedItemsCanBeScrolledIntoViewAndAWideOneBringsTheHorizontalBar) {
    TwentyPixelLines();
    // An index of -1 appends.
    for (int i = 10; i < 15; ++i) AddGadgetExtensionItem(list_, -1, "Item " + std::to_string(i));
    Pump();
    // Fifteen items give a maximum of 14, with the page still 4.
    EXPECT_EQ(Attribute(VBar(), tk::AttributeScrollBarMaximum), 14);
    EXPECT_EQ(Attribute(VBar(), tk::AttributeScrollBarPageLength), 4);
    for (int i = 0; i < 20; ++i) Input(tk::testing::CanvasKey, 10, 10, tk::KeyDown);
    // Twenty Downs stop at 14 - 4 + 1 = 11.
    EXPECT_EQ(tk::GetGadgetState(VBar()), 11);
    EXPECT_FALSE(gtk_widget_get_visible(tk::GadgetWidget(HBar())));
    // The 80-character item goes in at index 0, ahead of the others.
    AddGadgetExtensionItem(list_, 0, std::string(80, 'W'));
    Pump();
    EXPECT_EQ(GetGadgetExtensionItemText(list_, 0), std::string(80, 'W'));
    EXPECT_TRUE(gtk_widget_get_visible(tk::GadgetWidget(HBar())));
    // The horizontal bar takes its 17 pixels back from the canvas height.
    EXPECT_EQ(tk::GadgetHeight(Canvas()), 100 - 17);
    EXPECT_GT(Attribute(HBar(), tk::AttributeScrollBarMaximum),
              Attribute(HBar(), tk::AttributeScrollBarPageLength));
}

TEST_F(CanvasListTest, ItemMethodsOutsideTheListChangeNothing) {
    // Index 42 is past the ten items and changes nothing.
    SetGadgetExtensionItemText(list_, 42, "x");
    SetGadgetExtensionItemText(list_, 1, "one");
    EXPECT_EQ(GetGadgetExtensionItemText(list_, 1), "one");
    // The valid text change still leaves needsRedraw false.
    EXPECT_FALSE(GadgetExtensions.at(list_)->needsRedraw);
    // An index past the end (99) and a negative one (-5) both append, giving items 10 and 11.
    AddGadgetExtensionItem(list_, 99, "last");
    AddGadgetExtensionItem(list_, -5, "after it");
    EXPECT_EQ(GetGadgetExtensionItemText(list_, 10), "last");
    EXPECT_EQ(GetGadgetExtensionItemText(list_, 11), "after it");
}

TEST_F(CanvasListTest, EmptyListsAndItemsThatMeasureNothingDraw) {
    for (const std::vector<std::string>& items :
         {std::vector<std::string>{}, std::vector<std::string>{"", R"(\fgc255\)", ""}}) {
        const int64_t list = CanvasListGadget(kWindow, -1, 0, 150, 120, 60, items, 0);
        // Attribute 1, the margins, is set to 0 for both cases.
        SetGadgetExtensionAttribute(list, 1, 0);
        Pump();
        const auto& d = *static_cast<CanvasListData*>(GadgetExtensions.at(list)->data);
        EXPECT_EQ(d.widestItem, 0);
        const int vbar = static_cast<int>(d.verticalScrollBar);
        // An empty list gets a maximum of 0, not -1; otherwise the maximum is the last index.
        EXPECT_EQ(Attribute(vbar, tk::AttributeScrollBarMaximum),
                  items.empty() ? 0 : static_cast<int64_t>(items.size()) - 1);
        EXPECT_GE(Attribute(vbar, tk::AttributeScrollBarPageLength), 0);
        // Each list is freed so the next case starts with none of its extensions.
        FreeGadgetExtension(list);
    }
    // A container too small for its canvas still draws and lays out.
    const int64_t tiny = CanvasListGadget(kWindow, -1, 0, 150, 10, 10, TenItems(), 0);
    SetGadgetExtensionAttribute(tiny, 1, 0);
    Pump();
    const auto& d = *static_cast<CanvasListData*>(GadgetExtensions.at(tiny)->data);
    // 10 - 17 is negative, so the canvas gets width 0.
    EXPECT_EQ(tk::GadgetWidth(static_cast<int>(d.canvas)), 0);
    EXPECT_GT(Attribute(static_cast<int>(d.horizontalScrollBar), tk::AttributeScrollBarMaximum), 0);
}

// Margins and line heights at the ends of their range: the layout stays inside an int, the
// canvas inside its container, and the lines in sight are drawn.
TEST_F(CanvasListTest, MarginsAndLineHeightsAtTheEndsOfTheirRangeLayTheListOut) {
    // The attributes set for a case, the canvas position and size expected, and the page length
    // expected.
    struct Case {
        const char* what;
        std::vector<std::pair<int8_t, int64_t>> attributes;
        int x, y, width, height;
        int64_t pageLength;  // -1: the font's to decide
    } cases[] = {
        {"margins INT_MAX", {{1, INT32_MAX}}, 32767, 32767, 0, 0, 0},
        {"margins INT_MIN", {{1, INT32_MIN}}, 0, 0, 183, 100, -1},
        {"left and right INT_MAX", {{2, INT32_MAX}, {4, INT32_MAX}}, 32767, 0, 0, 83, -1},
        // One line taller than the canvas fits no line; a height below 1 counts as 1.
        {"line height INT_MAX", {{1, 0}, {14, INT32_MAX}}, 0, 0, 183, 100, 0},
        {"line height INT_MIN", {{1, 0}, {14, INT32_MIN}}, 0, 0, 183, 100, 9},
        // Narrowed to 32 bits: a margin of 0 and a line height of -1.
        {"64-bit ends", {{1, 0}, {2, INT64_MIN}, {14, INT64_MAX}}, 0, 0, 183, 100, 9},
    };
    // All cases share the list from SetUp. As the case names show, attribute 1 sets all margins, 2
    // and 4 the left and right ones, and 14 the line height.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [attribute, value] : c.attributes) {
            SetGadgetExtensionAttribute(list_, attribute, value);
        }
        // A size event of the window lays the list out again at the next drawing.
        DispatchGadgetExtensionEventRecord(tk::EventRecord{tk::EventSizeWindow, kWindow, -1, 0, 0});
        Pump();
        EXPECT_EQ(tk::GadgetX(Canvas()), c.x);
        EXPECT_EQ(tk::GadgetY(Canvas()), c.y);
        EXPECT_EQ(tk::GadgetWidth(Canvas()), c.width);
        EXPECT_EQ(tk::GadgetHeight(Canvas()), c.height);
        const int64_t page = Attribute(VBar(), tk::AttributeScrollBarPageLength);
        EXPECT_GE(page, 0);
        if (c.pageLength >= 0) {
            EXPECT_EQ(page, c.pageLength);
        }
        // Margins and line height go back to 0 so the next case starts from the same layout.
        SetGadgetExtensionAttribute(list_, 1, 0);
        SetGadgetExtensionAttribute(list_, 14, 0);
    }
}

// A container given a width or height at the low end of an int is read as 0: the canvas is laid
// out at no size, the scroll bars beside it, and no difference of the layout leaves an int.
TEST_F(CanvasListTest, ContainerSizesAtTheLowEndOfAnIntLayTheListOutAtNoSize) {
    // INT32_MIN + 16 is the largest size whose difference with 17 leaves the int range: INT32_MIN
    // + 16 - 17 = INT32_MIN - 1. INT32_MIN + 17 is the first size where it stays inside.
    for (const int size : {INT32_MIN, INT32_MIN + 1, INT32_MIN + 16, INT32_MIN + 17, -17, -1, 0}) {
        SCOPED_TRACE(size);
        const int64_t list = CanvasListGadget(kWindow, -1, 0, 150, size, size, TenItems(), 0);
        ASSERT_NE(list, 0);
        SetGadgetExtensionAttribute(list, 1, 0);
        DispatchGadgetExtensionEventRecord(tk::EventRecord{tk::EventSizeWindow, kWindow, -1, 0, 0});
        Pump();
        const auto& d = *static_cast<CanvasListData*>(GadgetExtensions.at(list)->data);
        EXPECT_EQ(tk::GadgetWidth(static_cast<int>(d.canvas)), 0);
        EXPECT_EQ(tk::GadgetHeight(static_cast<int>(d.canvas)), 0);
        // With a size of 0 the vertical bar sits at 0 - 17.
        EXPECT_EQ(tk::GadgetX(static_cast<int>(d.verticalScrollBar)), -17);
        FreeGadgetExtension(list);
    }
}

TEST_F(CanvasListTest, AScrollBarMovedByTheUserRedrawsTheList) {
    TwentyPixelLines();
    // Moving the bar to 3 counts as a user change; Pump lets the list redraw from the new state.
    tk::testing::SimulateScroll(VBar(), 3);
    Pump();
    // Item 3 is now the first line.
    EXPECT_EQ(tk::GetGadgetState(VBar()), 3);
    // Mode 11, so the press selects only the item under the pointer.
    SetGadgetExtensionAttribute(list_, 9, 11);
    Input(tk::testing::CanvasMotion, 150, 10);
    Input(tk::testing::CanvasPress, 150, 10, 1);
    // y 10 is in the first line, now item 3.
    EXPECT_EQ(GetGadgetExtensionState(list_), 3);
}

TEST_F(CanvasListTest, LeavingTheCanvasRestoresTheDefaultCursor) {
    // The hand cursor is set so that the reset on leaving can be seen.
    tk::SetGadgetCursor(Canvas(), tk::CursorHand);
    Input(tk::testing::CanvasEnter, 5, 5);
    // Entering the canvas sets inside, and leaving clears it.
    EXPECT_TRUE(Data().inside);
    Input(tk::testing::CanvasLeave, 5, 5);
    EXPECT_FALSE(Data().inside);
    EXPECT_EQ(tk::GetGadgetCursor(Canvas()), tk::CursorDefault);
}

}  // namespace
