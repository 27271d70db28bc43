// The toolkit's container, canvas, scroll bar and multi-line text gadgets: ranges and clamping
// of scroll bars, what the program changes queues nothing, canvas input and its backing image.
#include "toolkit/canvas_gadgets.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "tests/gui/workbench_fixture.h"
#include "tests/support/pixels.h"
#include "toolkit/drawing.h"
#include "toolkit/gadget_kinds.h"
#include "toolkit/menus.h"
#include "toolkit/toolkit.h"

namespace {

// The window number used by every test in this suite.
constexpr int kWindow = 90;

class CanvasGadgetsTest : public ::testing::Test {
  protected:
    // Flushing after opening keeps the window's own events out of GadgetEvents.
    void SetUp() override {
        ASSERT_TRUE(tk::OpenWindow(kWindow, 10, 10, 300, 200, "gadgets"));
        tk::FlushEvents();
    }
    void TearDown() override { workbench_test::CloseAllWindows(); }
    // The gadget events queued so far, as (gadget, type) pairs; other events are dropped.
    static std::vector<std::pair<int64_t, int>> GadgetEvents() {
        std::vector<std::pair<int64_t, int>> events;
        // Drains the whole queue; non-gadget events are read and discarded, so later calls start
        // from an empty queue.
        while (tk::WindowEvent() != tk::EventNone) {
            if (tk::CurrentEvent().event == tk::EventGadget) {
                events.emplace_back(tk::EventGadgetNumber(), tk::EventKind());
            }
        }
        return events;
    }
};

// A scroll bar's minimum, maximum and page length, the state asked for, and the state expected
// after clamping.
struct RangeCase {
    int minimum, maximum, page;
    int64_t asked, state;
};

TEST_F(CanvasGadgetsTest, AScrollBarsStateStaysInItsRange) {
    // When the page is positive, the highest state is maximum - page + 1: 9 - 4 + 1 = 6 and 9 - 9
    // + 1 = 1. With page 0 it is the maximum, 9. A value below the minimum gives the minimum, 2. A
    // maximum under the minimum is read as the minimum and a negative page as 0, so the last case
    // holds at 0.
    for (const RangeCase& c :
         {RangeCase{0, 9, 4, 100, 6}, RangeCase{0, 9, 0, 100, 9}, RangeCase{2, 9, 4, -5, 2},
          RangeCase{0, -1, -1, 5, 0}, RangeCase{0, 9, 9, 3, 1}}) {
        const int bar = tk::ScrollBarGadget(static_cast<int>(tk::kNone), kWindow, 0, 0, 15, 100,
                                            c.minimum, c.maximum, c.page, true);
        tk::SetGadgetState(bar, c.asked);
        EXPECT_EQ(tk::GetGadgetState(bar), c.state) << c.maximum << " " << c.page;
        EXPECT_EQ(tk::GetGadgetAttribute(bar, tk::AttributeScrollBarMaximum),
                  c.maximum < c.minimum ? c.minimum : c.maximum);
        EXPECT_EQ(tk::GetGadgetAttribute(bar, tk::AttributeScrollBarPageLength),
                  c.page < 0 ? 0 : c.page);
        // Each case frees its bar before the next one is created.
        tk::FreeGadget(bar);
    }
}

TEST_F(CanvasGadgetsTest, OnlyTheUsersChangesQueueEvents) {
    // A horizontal bar, range 0 to 20, page 5.
    const int bar =
        tk::ScrollBarGadget(static_cast<int>(tk::kNone), kWindow, 0, 0, 100, 15, 0, 20, 5, false);
    const int text = tk::MultiLineTextGadget(static_cast<int>(tk::kNone), kWindow, 0, 20, 200, 60,
                                             "first\nsecond");
    EXPECT_EQ(tk::GetGadgetText(text), "first\nsecond");
    // Setting state, maximum, text and colour from the program queues no events.
    tk::SetGadgetState(bar, 7);
    tk::SetGadgetAttribute(bar, tk::AttributeScrollBarMaximum, 30);
    tk::SetGadgetText(text, "third");
    tk::SetGadgetColor(bar, tk::GadgetBackColor, 0x123456);
    EXPECT_TRUE(GadgetEvents().empty());
    EXPECT_EQ(tk::GetGadgetText(text), "third");
    EXPECT_EQ(tk::GetGadgetColor(bar, tk::GadgetBackColor), 0x123456);
    // SimulateScroll and an insertion into the GTK text buffer both count as user changes. Each
    // queues one change event, in that order.
    tk::testing::SimulateScroll(bar, 9);
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(tk::GadgetWidget(text)));
    gtk_text_buffer_insert_at_cursor(buffer, "x", 1);
    const std::vector<std::pair<int64_t, int>> expected = {{bar, tk::EventTypeChange},
                                                           {text, tk::EventTypeChange}};
    EXPECT_EQ(GadgetEvents(), expected);
    EXPECT_EQ(tk::GetGadgetState(bar), 9);
}

TEST_F(CanvasGadgetsTest, CanvasInputCarriesThePointerTheWheelAndTheKey) {
    // CanvasKeyboard makes this canvas take keys, as the last assertion of the test shows.
    const int canvas =
        tk::CanvasGadget(static_cast<int>(tk::kNone), kWindow, 0, 0, 100, 100, tk::CanvasKeyboard);
    using tk::testing::SimulateCanvasInput;
    // The pointer position is stored as gadget attributes and read after the event has been taken.
    SimulateCanvasInput(canvas, tk::testing::CanvasMotion, 12, 34);
    ASSERT_EQ(tk::WindowEvent(), tk::EventGadget);
    EXPECT_EQ(tk::EventKind(), tk::EventTypeMouseMove);
    EXPECT_EQ(tk::GetGadgetAttribute(canvas, tk::AttributeMouseX), 12);
    EXPECT_EQ(tk::GetGadgetAttribute(canvas, tk::AttributeMouseY), 34);
    // A wheel detail of -2 comes out as two events of -1 each.
    SimulateCanvasInput(canvas, tk::testing::CanvasScroll, 1, 1, -2);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(tk::WindowEvent(), tk::EventGadget);
        EXPECT_EQ(tk::EventKind(), tk::EventTypeMouseWheel);
        EXPECT_EQ(tk::GetGadgetAttribute(canvas, tk::AttributeWheelDelta), -1);
    }
    SimulateCanvasInput(canvas, tk::testing::CanvasKey, 0, 0, tk::KeyPageDown);
    ASSERT_EQ(tk::WindowEvent(), tk::EventGadget);
    EXPECT_EQ(tk::GetGadgetAttribute(canvas, tk::AttributeKey), tk::KeyPageDown);
    // Another gadget's attributes say nothing about this event.
    EXPECT_EQ(tk::GetGadgetAttribute(canvas + 1, tk::AttributeKey), 0);
    // GDK's double press after two presses queues nothing of its own.
    GdkEvent* ev = gdk_event_new(GDK_2BUTTON_PRESS);
    // gdk_event_free releases the event's reference to its window, so one is taken here first.
    ev->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(tk::GadgetWidget(canvas))));
    ev->button.button = 1;
    gtk_widget_event(tk::GadgetWidget(canvas), ev);
    gdk_event_free(ev);
    // The double press queues no event of its own.
    EXPECT_TRUE(GadgetEvents().empty());
    tk::SetActiveGadget(canvas);
    EXPECT_TRUE(gtk_widget_get_can_focus(tk::GadgetWidget(canvas)));
}

TEST_F(CanvasGadgetsTest, AResizedCanvasStartsWhiteAndDrawingQueuesNoEvent) {
    // A 50 by 40 canvas.
    const int canvas = tk::CanvasGadget(static_cast<int>(tk::kNone), kWindow, 0, 0, 50, 40);
    ASSERT_TRUE(tk::StartDrawing(tk::CanvasOutput(canvas)));
    EXPECT_EQ(tk::OutputWidth(), 50);
    // The colour given to Box and the value PixelAt returns list their channels in opposite order,
    // so 0x0000FF reads back as 0xFF0000.
    tk::Box(0, 0, 50, 40, 0x0000FF);
    tk::StopDrawing();
    EXPECT_EQ(testsupport::PixelAt(tk::CanvasImage(canvas), 49, 39), 0xFF0000u);
    // Passing kNone for x and y keeps the position and changes only the size.
    tk::ResizeGadget(canvas, static_cast<int>(tk::kNone), static_cast<int>(tk::kNone), 70, 30);
    cairo_surface_t* image = tk::CanvasImage(canvas);
    EXPECT_EQ(cairo_image_surface_get_width(image), 70);
    // (49, 29) was inside the blue box, but it is white after the resize, so the old drawing is
    // not carried over.
    EXPECT_EQ(testsupport::PixelAt(image, 49, 29), 0xFFFFFFu);
    EXPECT_TRUE(GadgetEvents().empty());
}

TEST_F(CanvasGadgetsTest, AContainerTakesGadgetsAndTheWindowsListCanBeUsedInsideIt) {
    // A container with a flat border.
    const int container = tk::ContainerGadget(static_cast<int>(tk::kNone), kWindow, 20, 20, 100,
                                              100, tk::ContainerFlatBorder);
    // New gadgets go into the container until the list is closed.
    tk::OpenGadgetList(container);
    const int inside = tk::CanvasGadget(static_cast<int>(tk::kNone), kWindow, 5, 5, 10, 10);
    // Switches the nested list back to the window's content, so the next canvas lands there; two
    // CloseGadgetList calls then undo both opens.
    tk::UseWindowGadgetList(kWindow);
    const int outside = tk::CanvasGadget(static_cast<int>(tk::kNone), kWindow, 5, 5, 10, 10);
    tk::CloseGadgetList();
    tk::CloseGadgetList();
    EXPECT_EQ(tk::FindGadget(inside)->container, tk::GadgetWidget(container));
    EXPECT_EQ(tk::FindGadget(outside)->container, tk::WindowContent(kWindow));
    EXPECT_EQ(tk::GetGadgetColor(container, tk::GadgetBackColor), tk::kNone);
    // Freeing the container also frees the gadget inside it, but not the one in the window.
    tk::FreeGadget(container);
    EXPECT_FALSE(tk::IsGadget(inside));
    EXPECT_TRUE(tk::IsGadget(outside));
}

}  // namespace
