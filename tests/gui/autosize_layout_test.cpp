// The auto-size layout on real windows: gadgets follow a resized window by their shares, and a
// layout saved at the end of one run is restored at the start of the next.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "app/gadget_numbers.h"
#include "app/layout_setup.h"
#include "gui/autosize.h"
#include "tests/support/logger_stub.h"
#include "tests/support/test_support.h"
#include "tests/unit/autosize_design.h"
#include "toolkit/desktop.h"
#include "toolkit/gadgets.h"
#include "toolkit/toolkit.h"

namespace {

constexpr int W = gadget::MainWindow;

// Runs the toolkit and hands every event to a layout pass, as the workbench's loop does, until
// the condition holds or a few seconds of real time have passed.
bool LoopUntil(const std::function<bool()>& done) {
    int64_t end = testsupport::RealMilliseconds() + 5000;
    while (!done() && testsupport::RealMilliseconds() < end) {
        int event = tk::WindowEvent();
        if (event != tk::EventNone) {
            asgUpdate(event, 0);
        } else {
            usleep(2000);
        }
    }
    return done();
}

class AutosizeWindows : public testsupport::LoggerStubTest {
  protected:
    void SetUp() override {
        LoggerStubTest::SetUp();
        InitAutosize();
        unlink(LayoutFilePath().c_str());
    }
    void TearDown() override {
        CloseWorkbench();
        InitAutosize();
        unlink(LayoutFilePath().c_str());
        tk::testing::SetElapsedMillisecondsOverride(-1);
        LoggerStubTest::TearDown();
    }
    // Window 0 with its 24 gadgets at the design geometry, and the hidden cheat-sheet window.
    void OpenWorkbench() {
        tk::OpenWindow(W, 392, 141, 800, 600, "Tekavo",
                       tk::WindowSystemMenu | tk::WindowSizeGadget | tk::WindowMaximizeGadget);
        for (const auto& g : autosize_test::MainWindowDesign()) {
            GtkWidget* label = gtk_label_new("");
            tk::AddGadget(W, g.gadget, tk::GadgetText, label, label, static_cast<int>(g.x),
                          static_cast<int>(g.y), static_cast<int>(g.width),
                          static_cast<int>(g.height));
        }
        tk::OpenWindow(gadget::CheatSheetWindow, 228, 105, 400, 300, "Cheatsheet",
                       tk::WindowSystemMenu | tk::WindowSizeGadget | tk::WindowInvisible);
        GtkWidget* area = gtk_label_new("");
        tk::AddGadget(gadget::CheatSheetWindow, 1015, tk::GadgetScrollArea, area, area, 0, 0, 400,
                      300);
    }
    void CloseWorkbench() {
        for (const auto& g : autosize_test::MainWindowDesign()) tk::FreeGadget(g.gadget);
        tk::FreeGadget(1015);
        tk::CloseWindow(gadget::CheatSheetWindow);
        tk::CloseWindow(W);
        tk::FlushEvents();
    }
    bool WindowIs(int width, int height) {
        return LoopUntil(
            [&] { return tk::WindowWidth(W) == width && tk::WindowHeight(W) == height; });
    }
    // A run of the workbench over the layout file: started (window 0 at the design's size, until
    // the layout passes apply the file), window 0 resized, ended with the layout saved and the
    // windows closed.
    bool RunResizedTo(int width, int height) {
        LoadWorkbenchLayout();
        OpenWorkbench();
        const bool opened = WindowIs(800, 600);
        RegisterMainWindowLayout();
        RunStartUpLayoutPasses();
        tk::ResizeWindow(W, static_cast<int>(tk::kNone), static_cast<int>(tk::kNone), width,
                         height);
        const bool resized = WindowIs(width, height);
        SaveWorkbenchLayout();
        CloseWorkbench();
        InitAutosize();
        return opened && resized;
    }
    // What a window manager sends when it has maximized the window.
    static void ReportMaximized() {
        GdkEvent* event = gdk_event_new(GDK_WINDOW_STATE);
        event->window_state.window =
            GDK_WINDOW(g_object_ref(gtk_widget_get_window(tk::WindowWidget(W))));
        event->window_state.changed_mask = GDK_WINDOW_STATE_MAXIMIZED;
        event->window_state.new_window_state = GDK_WINDOW_STATE_MAXIMIZED;
        gboolean handled = FALSE;
        g_signal_emit_by_name(tk::WindowWidget(W), "window-state-event", event, &handled);
        gdk_event_free(event);
    }
    // The place GTK really gave the gadget.
    static GtkAllocation Allocation(int gadget) {
        GtkAllocation a{};
        gtk_widget_get_allocation(tk::FindGadget(gadget)->outer, &a);
        return a;
    }
};

TEST_F(AutosizeWindows, ResizingWindowZeroMovesAndSizesTheGadgetsByTheirShares) {
    OpenWorkbench();
    ASSERT_TRUE(WindowIs(800, 600));
    RegisterMainWindowLayout();
    RunStartUpLayoutPasses();
    tk::ResizeWindow(W, static_cast<int>(tk::kNone), static_cast<int>(tk::kNone), 900, 700);
    ASSERT_TRUE(WindowIs(900, 700));
    struct {
        int gadget, x, y, width, height;
    } expected[] = {
        {3, 10, 385, 415, 260}, {13, 455, 385, 415, 260}, {8, 795, 10, 100, 15},
        {0, 10, 30, 770, 55},   {21, 870, 385, 20, 260},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE("gadget " + std::to_string(e.gadget));
        EXPECT_EQ(tk::GadgetX(e.gadget), e.x);
        EXPECT_EQ(tk::GadgetY(e.gadget), e.y);
        EXPECT_EQ(tk::GadgetWidth(e.gadget), e.width);
        EXPECT_EQ(tk::GadgetHeight(e.gadget), e.height);
    }
    ASSERT_TRUE(LoopUntil([] { return Allocation(3).y == 385 && Allocation(3).height == 260; }));
    EXPECT_EQ(Allocation(3).x, 10);
    EXPECT_EQ(Allocation(3).width, 415);

    tk::ResizeWindow(W, static_cast<int>(tk::kNone), static_cast<int>(tk::kNone), 800, 600);
    ASSERT_TRUE(WindowIs(800, 600));
    for (const auto& g : autosize_test::MainWindowDesign()) {
        EXPECT_EQ(tk::GadgetY(g.gadget), g.y) << g.gadget;
        EXPECT_EQ(tk::GadgetWidth(g.gadget), g.width) << g.gadget;
    }
}

TEST_F(AutosizeWindows, ALayoutSavedAtTheEndIsRestoredAtTheNextStart) {
    ASSERT_TRUE(RunResizedTo(950, 720));

    LoadWorkbenchLayout();
    EXPECT_EQ(SavedLayoutRecords.size(), 25u);
    OpenWorkbench();
    RegisterMainWindowLayout();
    RunStartUpLayoutPasses();
    ASSERT_TRUE(WindowIs(950, 720));
    ASSERT_TRUE(LoopUntil([] { return tk::GadgetHeight(3) == 270; }));
    EXPECT_EQ(tk::GadgetY(3), 395);
    EXPECT_EQ(tk::GadgetWidth(3), 440);
    EXPECT_EQ(tk::GadgetX(21), 920);
}

// A layout file the user made read-only, or took every permission from, is theirs: a run that
// resizes the window and ends leaves it as it was, and the log says why.
TEST_F(AutosizeWindows, ALayoutFileTheUserMayNotWriteIsLeftAsItIs) {
    for (mode_t mode : {0444, 0000}) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(RunResizedTo(900, 700));
        ASSERT_EQ(chmod(LayoutFilePath().c_str(), mode), 0);
        struct stat before;
        ASSERT_EQ(stat(LayoutFilePath().c_str(), &before), 0);
        const std::string bytes = testsupport::ReadFile(LayoutFilePath());
        const size_t logged = LoggerCalls().size();

        ASSERT_TRUE(RunResizedTo(950, 720));

        struct stat after;
        ASSERT_EQ(stat(LayoutFilePath().c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(testsupport::ReadFile(LayoutFilePath()), bytes);
        EXPECT_FALSE(access((LayoutFilePath() + ".wrk").c_str(), F_OK) == 0);
        const auto calls = LoggerCalls();
        ASSERT_EQ(calls.size(), logged + 1);
        // The system log shows double quotes as single ones.
        EXPECT_EQ(calls.back().back(),
                  "Warning: Couldn't save '" + LayoutFilePath() + "': the file is read-only");
        unlink(LayoutFilePath().c_str());
    }
}

// A window manager may send the maximized size before the maximized state: that size must not
// become the normal geometry the layout file keeps.
TEST_F(AutosizeWindows, TheNormalGeometryIgnoresASizeReportedJustBeforeMaximizing) {
    // The toolkit's clock stands still while GTK delivers a change, and moves only between
    // steps, so the window's "moment" is the same however busy the machine is.
    int64_t clock = 100'000;
    tk::testing::SetElapsedMillisecondsOverride(clock);
    OpenWorkbench();
    ASSERT_TRUE(WindowIs(800, 600));
    int x, y, width, height;
    ASSERT_TRUE(tk::WindowNormalGeometry(W, x, y, width, height));
    EXPECT_EQ(width, 800);
    tk::testing::SetElapsedMillisecondsOverride(clock += 400);

    // The manager's size, set on the X window past the program (its own placements are normal
    // geometry by definition).
    gdk_window_resize(gtk_widget_get_window(tk::WindowWidget(W)), 1100, 900);
    ASSERT_TRUE(WindowIs(1100, 900));
    // The state follows a moment later.
    tk::testing::SetElapsedMillisecondsOverride(clock += 50);
    ReportMaximized();
    ASSERT_EQ(tk::GetWindowState(W), tk::WindowMaximized);

    tk::testing::SetElapsedMillisecondsOverride(clock += 400);
    LoopUntil([] { return tk::WindowEvent() == tk::EventNone; });
    ASSERT_TRUE(tk::WindowNormalGeometry(W, x, y, width, height));
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
}

// A size the window kept for a while before it was maximized is its normal geometry.
TEST_F(AutosizeWindows, TheNormalGeometryKeepsASizeThatSettledBeforeMaximizing) {
    int64_t clock = 100'000;
    tk::testing::SetElapsedMillisecondsOverride(clock);
    OpenWorkbench();
    ASSERT_TRUE(WindowIs(800, 600));
    tk::ResizeWindow(W, static_cast<int>(tk::kNone), static_cast<int>(tk::kNone), 1000, 700);
    ASSERT_TRUE(WindowIs(1000, 700));
    tk::testing::SetElapsedMillisecondsOverride(clock += 300);
    ReportMaximized();
    ASSERT_EQ(tk::GetWindowState(W), tk::WindowMaximized);
    int x, y, width, height;
    ASSERT_TRUE(tk::WindowNormalGeometry(W, x, y, width, height));
    EXPECT_EQ(width, 1000);
    EXPECT_EQ(height, 700);
}

}  // namespace
