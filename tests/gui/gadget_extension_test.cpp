// The extension-object dispatcher with a kind whose methods count their calls, and timer 4 of
// the main window through the workbench's own loop.
#include "gui/gadget_extension.h"

#include <gtest/gtest.h>

#include "gui/canvas_list.h"
#include "gui/canvas_text.h"
#include "tests/gui/run_until.h"
#include "tests/gui/workbench_fixture.h"
#include "toolkit/canvas_gadgets.h"
#include "toolkit/gadgets.h"
#include "toolkit/toolkit.h"

namespace {

// Two windows, so a size event on one can be shown to leave the other window's objects alone.
constexpr int kWindow = 60, kOtherWindow = 61;

// Calls to the counting kind's event, draw and free methods, per object.
struct Counts {
    int events = 0, draws = 0, frees = 0;
};
// Keyed by object pointer rather than number, so a test that saved the pointer can still read the
// free count after the object is gone from GadgetExtensions.
std::map<GadgetExtension*, Counts> g_counts;
std::vector<int64_t> g_toQueue;  // what onEvent queues
// When set, CountEvent marks its object for redraw; the tests use this to show that an event
// causes a second draw only when the object marks itself.
bool g_markOnEvent = false;

// The object's own data: the numbers of the inner canvases that Make registered, freed again by
// CountFree.
struct CountingData {
    std::vector<int64_t> inner;
};

// Whatever this appends to pending, the dispatcher later posts as gadget events of the container,
// in order; the test at the queued-entries case relies on that.
int64_t CountEvent(GadgetExtension* object, std::vector<int64_t>& pending) {
    ++g_counts[object].events;
    pending.insert(pending.end(), g_toQueue.begin(), g_toQueue.end());
    if (g_markOnEvent) object->needsRedraw = 1;
    return 0;
}
int64_t CountDraw(GadgetExtension* object) {
    ++g_counts[object].draws;
    return 0;
}
// Frees each inner canvas and then the data, so the data must be freed through this method and
// only once, as the free-count checks expect.
int64_t CountFree(GadgetExtension* object) {
    ++g_counts[object].frees;
    auto* data = static_cast<CountingData*>(object->data);
    for (int64_t gadget : data->inner) FreeExtensionGadget(gadget);
    delete data;
    return 0;
}
// Ignores the attribute and its value and only sets changed, so setting any attribute marks the
// object without drawing it.
int64_t StoreNothing(GadgetExtension* object, int8_t, int64_t) {
    object->changed = 1;
    return 0;
}

// The method table in the order the dispatcher takes it: event, draw and free count calls,
// StoreNothing sets attributes, and the remaining slots use the library's no-op defaults.
const GadgetExtensionMethods kCounting = {CountEvent,
                                          CountDraw,
                                          CountFree,
                                          extension_methods::NoByte,
                                          extension_methods::NoItemText,
                                          extension_methods::NoState,
                                          StoreNothing,
                                          extension_methods::NoSetItemText,
                                          extension_methods::NoValue,
                                          extension_methods::NoAddItem};

class GadgetExtensionTest : public ::testing::Test {
  protected:
    // GadgetExtensions is a global registry, so it is reset before each test; flushing drops
    // window events from opening, which would otherwise reach the first Dispatch.
    void SetUp() override {
        ResetGadgetExtensions();
        g_counts.clear();
        g_toQueue.clear();
        g_markOnEvent = false;
        ASSERT_TRUE(tk::OpenWindow(kWindow, 10, 10, 300, 200, "extensions"));
        ASSERT_TRUE(tk::OpenWindow(kOtherWindow, 400, 10, 300, 200, "other"));
        tk::FlushEvents();
    }
    void TearDown() override {
        ResetGadgetExtensions();
        workbench_test::CloseAllWindows();
    }
    // An object under its container and `inner` inner canvases.
    static int64_t Make(int window, int inner = 2) {
        // Arguments 0 and 99 give the object type 99 (the last test reads it back); a window that
        // is not open yields 0 and no object.
        return CreateGadgetExtension(
            window, -1, 0, 0, 100, 50, 0, 99, kCounting, [&](GadgetExtension& object) -> void* {
                auto* data = new CountingData;
                for (int i = 0; i < inner; ++i) {
                    int g = tk::CanvasGadget(static_cast<int>(tk::kNone), window, 0, 0, 10, 10);
                    data->inner.push_back(g);
                    RegisterExtensionGadget(object, g);
                }
                return data;
            });
    }
    // at() throws for a number with no registered object, so this only works on live containers.
    static Counts& Of(int64_t container) { return g_counts[GadgetExtensions.at(container)]; }
    static int64_t Inner(int64_t container, size_t i) {
        return static_cast<CountingData*>(GadgetExtensions.at(container)->data)->inner[i];
    }
    // With the defaults the record is an empty event with no window or object; such a call still
    // draws objects that are new or marked.
    static void Dispatch(int event = tk::EventNone, int window = -1, int64_t object = -1,
                         int type = 0) {
        DispatchGadgetExtensionEventRecord(tk::EventRecord{event, window, object, type, 0});
    }
};

TEST_F(GadgetExtensionTest, ANewObjectIsDrawnOnceAtTheFirstCall) {
    const int64_t a = Make(kWindow, 2);
    const int64_t b = Make(kWindow, 3);
    // One entry per container plus one per registered inner canvas: (1 + 2) + (1 + 3) = 7, which
    // is how an inner number finds its object.
    EXPECT_EQ(GadgetExtensions.size(), 3u + 4u);
    EXPECT_EQ(Of(a).draws, 0);
    // The first dispatch of any kind draws every new object once; later calls draw only objects
    // that are marked.
    Dispatch();
    EXPECT_EQ(Of(a).draws, 1);
    EXPECT_EQ(Of(b).draws, 1);
    Dispatch();
    EXPECT_EQ(Of(a).draws, 1);
}

TEST_F(GadgetExtensionTest, AGadgetEventOfAnyNumberReachesTheObjectOnce) {
    const int64_t a = Make(kWindow, 3);
    Dispatch();
    Dispatch(tk::EventGadget, kWindow, Inner(a, 2), tk::EventTypeLeftClick);
    EXPECT_EQ(Of(a).events, 1);
    EXPECT_EQ(Of(a).draws, 1);  // not marked: not drawn again
    g_markOnEvent = true;
    Dispatch(tk::EventGadget, kWindow, a, tk::EventTypeLeftClick);
    EXPECT_EQ(Of(a).events, 2);
    EXPECT_EQ(Of(a).draws, 2);
    // A gadget number with no object behind it reaches no object, so the count stays at 2.
    Dispatch(tk::EventGadget, kWindow, 424242, tk::EventTypeLeftClick);
    EXPECT_EQ(Of(a).events, 2);
}

TEST_F(GadgetExtensionTest, ASizeEventMarksTheWindowsObjectsAndArmsTimerFour) {
    const int64_t a = Make(kWindow);
    const int64_t b = Make(kOtherWindow);
    Dispatch();
    // A size event marks the window's objects changed and arms the redraw timer on that window
    // only; drawing waits for the timer event, which disarms it.
    Dispatch(tk::EventSizeWindow, kWindow);
    EXPECT_TRUE(tk::HasWindowTimer(kWindow, ExtensionRedrawTimer));
    EXPECT_FALSE(tk::HasWindowTimer(kOtherWindow, ExtensionRedrawTimer));
    EXPECT_EQ(Of(a).draws, 1);
    EXPECT_TRUE(GadgetExtensions.at(a)->changed);
    Dispatch(tk::EventTimer, kWindow, ExtensionRedrawTimer);
    EXPECT_FALSE(tk::HasWindowTimer(kWindow, ExtensionRedrawTimer));
    EXPECT_EQ(Of(a).draws, 2);
    EXPECT_EQ(Of(b).draws, 1);
    EXPECT_FALSE(GadgetExtensions.at(a)->changed);
    // A restore event marks too; the next call of any kind draws.
    Dispatch(tk::EventRestoreWindow, kWindow);
    // A repaint of the other window still draws a, because a marked object is drawn on any call,
    // whatever its window.
    Dispatch(tk::EventRepaint, kOtherWindow);
    EXPECT_EQ(Of(a).draws, 3);
    EXPECT_EQ(Of(b).draws, 1);
}

TEST_F(GadgetExtensionTest, QueuedEntriesArePostedInOrderAsEventsOfTheContainer) {
    const int64_t a = Make(kWindow);
    Dispatch();
    g_toQueue = {tk::EventTypeLeftClick, tk::EventTypeLeftDoubleClick};
    // The event on the inner canvas reaches CountEvent, which queues two entries; the dispatcher
    // empties PendingExtensionEvents into the toolkit queue.
    Dispatch(tk::EventGadget, kWindow, Inner(a, 0), tk::EventTypeLeftClick);
    EXPECT_TRUE(PendingExtensionEvents.empty());
    ASSERT_EQ(tk::QueuedEventCount(), 2u);
    for (int type : {tk::EventTypeLeftClick, tk::EventTypeLeftDoubleClick}) {
        // Each WindowEvent takes the next queued event, so the order of the types shows the order
        // of queueing.
        ASSERT_EQ(tk::WindowEvent(), tk::EventGadget);
        EXPECT_EQ(tk::EventWindow(), kWindow);
        EXPECT_EQ(tk::EventGadgetNumber(), a);
        EXPECT_EQ(tk::EventKind(), type);
    }
}

TEST_F(GadgetExtensionTest, FreeingByAnInnerNumberFreesTheWholeObject) {
    const int64_t a = Make(kWindow, 2);
    const int64_t inner = Inner(a, 1);
    GadgetExtension* object = GadgetExtensions.at(a);
    // An inner number leads to the container, so the whole object is freed: one free call, and
    // both container and inner canvases stop being gadgets.
    FreeGadgetExtension(inner);
    EXPECT_EQ(g_counts[object].frees, 1);
    EXPECT_TRUE(GadgetExtensions.empty());
    EXPECT_FALSE(tk::IsGadget(static_cast<int>(a)));
    EXPECT_FALSE(tk::IsGadget(static_cast<int>(inner)));
}

TEST_F(GadgetExtensionTest, AnObjectOfAClosedWindowIsDropped) {
    const int64_t a = Make(kOtherWindow);
    GadgetExtension* object = GadgetExtensions.at(a);
    tk::CloseWindow(kOtherWindow);
    // The object was never drawn before its window closed; the dispatch drops it and frees it
    // without a draw.
    Dispatch();
    EXPECT_TRUE(GadgetExtensions.empty());
    EXPECT_EQ(g_counts[object].frees, 1);
    EXPECT_EQ(g_counts[object].draws, 0);
}

TEST_F(GadgetExtensionTest, NoWindowNoObject) {
    EXPECT_EQ(Make(4242), 0);
    EXPECT_EQ(CanvasTextGadget(4242, -1, 0, 0, 10, 10, "x", 0), 0);
    EXPECT_TRUE(GadgetExtensions.empty());
}

TEST_F(GadgetExtensionTest, AttributesAndFreeingOfNumbersThatHoldNoObject) {
    const int plain = tk::CanvasGadget(static_cast<int>(tk::kNone), kWindow, 0, 0, 5, 5);
    // A plain canvas has no object: the attribute changes nothing, yet FreeGadgetExtension still
    // frees the gadget itself.
    SetGadgetExtensionAttribute(plain, 1, 5);
    FreeGadgetExtension(plain);
    EXPECT_FALSE(tk::IsGadget(plain));
    FreeGadgetExtension(98765);  // neither: nothing happens
    const int64_t text = CanvasTextGadget(kWindow, -1, 0, 0, 100, 50, "x", 0);
    Dispatch();
    // An unknown attribute number on a rich-text canvas marks it changed but does not mark it for
    // redraw.
    SetGadgetExtensionAttribute(text, 99, 5);
    EXPECT_TRUE(GadgetExtensions.at(text)->changed);
    EXPECT_FALSE(GadgetExtensions.at(text)->needsRedraw);
}

TEST_F(GadgetExtensionTest, AConstructorGivenAnExistingNumberTakesItsPlace) {
    ASSERT_EQ(tk::CanvasGadget(700, kWindow, 5, 6, 70, 40), 700);
    const int64_t result = CanvasTextGadget(kWindow, 700, 0, 0, 10, 10, "x", 0);
    // The container takes over number 700 and keeps its position and size, 5 and 70, rather than
    // the 0,0 and 10 passed in.
    EXPECT_EQ(result, tk::GadgetID(700));
    EXPECT_EQ(tk::GadgetType(700), tk::GadgetContainer);
    EXPECT_EQ(tk::GadgetX(700), 5);
    EXPECT_EQ(tk::GadgetWidth(700), 70);
}

// A given number tells success by the container's handle, which is never 0, also for the number
// 0; -1 gives the new number.
TEST_F(GadgetExtensionTest, EveryConstructorReportsSuccessAsNonZeroAlsoForTheNumberZero) {
    using Constructor = int64_t (*)(int64_t gadget);
    // Each constructor, with the object type it must record: 2 for rich text, 5 for lists, 99 for
    // the counting kind.
    const struct {
        const char* kind;
        int32_t type;
        Constructor make;
    } kinds[] = {
        {"rich-text canvas", 2,
         [](int64_t g) { return CanvasTextGadget(kWindow, g, 0, 0, 100, 50, "x", 0); }},
        {"list canvas", 5,
         [](int64_t g) {
             return CanvasListGadget(kWindow, g, 0, 0, 100, 50, {"a", "b"}, 0);
         }},
        {"own kind", 99,
         [](int64_t g) {
             return CreateGadgetExtension(
                 kWindow, g, 0, 0, 100, 50, 0, 99, kCounting,
                 [](GadgetExtension&) -> void* { return new CountingData; });
         }},
    };
    for (const auto& k : kinds) {
        // Number 0 is included because success is read from the container's handle, which GadgetID
        // gives as non-zero, not from the number.
        for (int64_t number : {0, 1, 700}) {
            SCOPED_TRACE(std::string(k.kind) + " " + std::to_string(number));
            const int64_t result = k.make(number);
            EXPECT_NE(result, 0);
            EXPECT_EQ(result, tk::GadgetID(static_cast<int>(number)));
            ASSERT_EQ(IsGadgetExtension(number), 1);
            EXPECT_EQ(GadgetExtensions.at(number)->type, k.type);
            EXPECT_EQ(tk::GadgetType(static_cast<int>(number)), tk::GadgetContainer);
        }
        // -1 asks for a new number, which comes from the dynamic range.
        const int64_t fresh = k.make(-1);
        EXPECT_GE(fresh, tk::kFirstDynamicGadget) << k.kind;
        EXPECT_EQ(IsGadgetExtension(fresh), 1) << k.kind;
    }
}

// Runs against the workbench's real main window and event loop instead of the bare dispatcher.
class ExtensionLoopTest : public workbench_test::WorkbenchTest {};

TEST_F(ExtensionLoopTest, TimerFourComesWithASizeEventAndGoesWithItsExpiry) {
    tk::FlushEvents();
    tk::PostEvent(tk::EventSizeWindow, gadget::MainWindow, -1);
    // A single loop pass dispatches the posted size event and arms the timer on the main window.
    RunEventLoopPass();
    EXPECT_TRUE(tk::HasWindowTimer(gadget::MainWindow, ExtensionRedrawTimer));
    // Keeps running passes until the timer has fired; its expiry removes it again.
    testwait::RunPassesUntil(
        [] { return !tk::HasWindowTimer(gadget::MainWindow, ExtensionRedrawTimer); });
    EXPECT_FALSE(tk::HasWindowTimer(gadget::MainWindow, ExtensionRedrawTimer));
}

}  // namespace
