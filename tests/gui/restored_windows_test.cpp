// Windows of the workbench that come back where they belong after a restart, as the X server
// shows them: the main window that was closed maximized restores to its saved normal size and
// place, and the cheat sheet opens centred on the screen at every showing.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>
#include <ostream>

#include "app/gadget_numbers.h"
#include "app/layout_setup.h"
#include "tests/gui/run_until.h"
#include "tests/gui/session_fixture.h"
#include "tests/support/x_input.h"
#include "toolkit/toolkit.h"
// Last: Xlib's macros (Bool, None, ...) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace {

using session_test::SessionTest;

Display* XDisplayOf() { return gdk_x11_display_get_xdisplay(gdk_display_get_default()); }

// None for a window that has no X window yet.
Window XidOf(int window) {
    GtkWidget* widget = tk::WindowWidget(window);
    GdkWindow* gdk = widget ? gtk_widget_get_window(widget) : nullptr;
    return gdk ? gdk_x11_window_get_xid(gdk) : None;
}

// The window's own rectangle in root coordinates, as the X server has it.
struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};
void PrintTo(const Rect& r, std::ostream* os) {
    *os << r.x << "," << r.y << " " << r.width << "x" << r.height;
}

Rect XRectOf(int window) {
    Display* d = XDisplayOf();
    XWindowAttributes attributes{};
    Rect r;
    Window child = None;
    if (XidOf(window) == None || !XGetWindowAttributes(d, XidOf(window), &attributes)) return r;
    XTranslateCoordinates(d, XidOf(window), DefaultRootWindow(d), 0, 0, &r.x, &r.y, &child);
    r.width = attributes.width;
    r.height = attributes.height;
    return r;
}

// Left and top width of the window manager's frame (0 without a manager).
void FrameExtents(int window, int& left, int& top) {
    left = top = 0;
    Display* d = XDisplayOf();
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XidOf(window) != None &&
        XGetWindowProperty(d, XidOf(window), XInternAtom(d, "_NET_FRAME_EXTENTS", False), 0, 4,
                           False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        type == XA_CARDINAL && format == 32 && count == 4) {
        const auto* values = reinterpret_cast<const long*>(data);
        left = static_cast<int>(values[0]);
        top = static_cast<int>(values[2]);
    }
    if (data) XFree(data);
}

// Height of the window's menu bar and status bar together.
int BarsHeight(int window) {
    return gtk_widget_get_allocated_height(tk::WindowWidget(window)) -
           gtk_widget_get_allocated_height(tk::WindowContent(window));
}

bool Viewable(int window) { return testsupport::XWindowViewable(tk::WindowWidget(window)); }

class RestoredWindowsTest : public SessionTest {
  protected:
    void StartWindowManager() {
        manager_ = std::make_unique<testsupport::WindowManager>();
        ASSERT_TRUE(manager_->Running()) << "openbox is needed (scripts/setup.sh installs it)";
    }
    void TearDown() override {
        SessionTest::TearDown();
        manager_.reset();
    }
    // The end of a run as the program ends (without its process exit).
    void End() {
        SaveWorkbenchLayout();
        CloseAll();
    }
    std::unique_ptr<testsupport::WindowManager> manager_;
};

TEST_F(RestoredWindowsTest, AWindowClosedMaximizedRestoresToItsSavedNormalGeometry) {
    ASSERT_TRUE(testsupport::XInputAvailable());
    StartWindowManager();
    const int W = gadget::MainWindow;
    Start();
    ASSERT_TRUE(testwait::RunPassesUntil([] { return Viewable(gadget::MainWindow); }));
    tk::ResizeWindow(W, 100, 80, 950, 700);
    ASSERT_TRUE(testwait::RunPassesUntil([W] {
        return tk::WindowX(W) == 100 && tk::WindowY(W) == 80 && tk::WindowWidth(W) == 950 &&
               tk::WindowHeight(W) == 700;
    }));
    tk::SetWindowState(W, tk::WindowMaximized);
    ASSERT_TRUE(
        testwait::RunPassesUntil([W] { return tk::GetWindowState(W) == tk::WindowMaximized; }));
    End();

    // Opened maximized and closed so: the normal geometry it was given stays on record.
    auto startMaximized = [this, W] {
        Start();
        ASSERT_TRUE(testwait::RunPassesUntil([W] {
            return Viewable(W) && tk::GetWindowState(W) == tk::WindowMaximized &&
                   tk::WindowWidth(W) > 950;
        }));
    };
    ASSERT_NO_FATAL_FAILURE(startMaximized());
    End();
    ASSERT_NO_FATAL_FAILURE(startMaximized());
    // Restore as a person does: a double click on the frame's title bar.
    int left = 0, top = 0;
    FrameExtents(W, left, top);
    ASSERT_GT(top, 0);
    const Rect maximized = XRectOf(W);
    testsupport::MovePointer(maximized.x + maximized.width / 2, maximized.y - top / 2);
    for (int click = 0; click < 2; ++click) {
        testsupport::PressButton(1);
        testsupport::ReleaseButton(1);
    }
    ASSERT_TRUE(testwait::RunPassesUntil([W] {
        return tk::GetWindowState(W) == tk::WindowNormal && tk::WindowWidth(W) == 950 &&
               tk::WindowHeight(W) == 700;
    })) << tk::WindowWidth(W)
        << "x" << tk::WindowHeight(W);
    EXPECT_EQ(tk::WindowX(W), 100);
    EXPECT_EQ(tk::WindowY(W), 80);
    FrameExtents(W, left, top);
    EXPECT_EQ(XRectOf(W), (Rect{100 + left, 80 + top, 950, 700 + BarsHeight(W)}));
}

// With and without a window manager: the hidden sheet's place from the last run's layout must
// not be where F1 shows it.
class CentredCheatSheet : public RestoredWindowsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CentredCheatSheet, F1ShowsItCentredAlsoAfterARestart) {
    ASSERT_TRUE(testsupport::XInputAvailable());
    if (GetParam()) StartWindowManager();
    const int sheet = gadget::CheatSheetWindow;
    Display* d = XDisplayOf();
    const int screenWidth = DisplayWidth(d, DefaultScreen(d));
    const int screenHeight = DisplayHeight(d, DefaultScreen(d));
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        Start();
        ASSERT_TRUE(testwait::RunPassesUntil([] { return Viewable(gadget::MainWindow); }));
        for (int showing = 1; showing <= 2; ++showing) {
            SCOPED_TRACE(showing);
            testsupport::GiveKeyboardTo(tk::WindowWidget(gadget::MainWindow));
            testsupport::TapKey(GDK_KEY_F1);
            ASSERT_TRUE(testwait::RunPassesUntil([sheet] { return Viewable(sheet); }));
            int left = 0, top = 0;
            FrameExtents(sheet, left, top);
            const int width = tk::WindowWidth(sheet), height = tk::WindowHeight(sheet);
            EXPECT_EQ(XRectOf(sheet), (Rect{(screenWidth - width) / 2 + left,
                                            (screenHeight - height) / 2 + top, width, height}));
            // Moved away by the user, then hidden with Escape: the next F1 centres it again.
            tk::ResizeWindow(sheet, 30, 40, static_cast<int>(tk::kNone),
                             static_cast<int>(tk::kNone));
            ASSERT_TRUE(testwait::RunPassesUntil([sheet] { return XRectOf(sheet).x < 100; }));
            testsupport::GiveKeyboardTo(tk::WindowWidget(sheet));
            testsupport::TapKey(GDK_KEY_Escape);
            ASSERT_TRUE(testwait::RunPassesUntil([sheet] {
                return testsupport::WithdrawnByWindowManager(tk::WindowWidget(sheet));
            }));
        }
        End();
    }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutAWindowManager, CentredCheatSheet,
                         ::testing::Values(false, true));

}  // namespace
