// The tests' own check for a running window manager: an ended Openbox leaves the root window's
// _NET_SUPPORTING_WM_CHECK behind, and a later test must not take it for the manager it started.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>

#include "tests/support/test_support.h"
#include "tests/support/x_input.h"
// Last: Xlib's macros (Bool, None, ...) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace {

Display* XDisplayOf() { return gdk_x11_display_get_xdisplay(gdk_display_get_default()); }

Atom CheckAtom() { return XInternAtom(XDisplayOf(), "_NET_SUPPORTING_WM_CHECK", False); }

Window NewWindow() {
    Display* d = XDisplayOf();
    return XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
}

void NameWindow(Window on, Window named) {
    XChangeProperty(XDisplayOf(), on, CheckAtom(), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&named), 1);
}

// The window the root window's property names, None without one.
Window NamedByRoot() {
    return testsupport::XWindowNamedBy(DefaultRootWindow(XDisplayOf()), "_NET_SUPPORTING_WM_CHECK");
}

bool Exists(Window window) {
    GdkDisplay* display = gdk_display_get_default();
    gdk_x11_display_error_trap_push(display);
    XWindowAttributes attributes{};
    const bool got = XGetWindowAttributes(XDisplayOf(), window, &attributes) != 0;
    return gdk_x11_display_error_trap_pop(display) == 0 && got;
}

// Whether a new toplevel gets a frame, that is, a parent other than the root window.
bool NewWindowIsFramed() {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 120, 80);
    gtk_widget_show(window);
    const Window xid = gdk_x11_window_get_xid(gtk_widget_get_window(window));
    bool framed = false;
    // A generous deadline for the manager to take the window.
    const int64_t guard = testsupport::RealMilliseconds() + 20'000;
    while (!framed && testsupport::RealMilliseconds() < guard) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        framed = testsupport::XWindowFramed(xid);
        if (!framed) g_usleep(10'000);
    }
    gtk_widget_destroy(window);
    return framed;
}

class WindowManagerCheck : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(testsupport::ScreenHeldByWindowManager()); }
    void TearDown() override {
        XDeleteProperty(XDisplayOf(), DefaultRootWindow(XDisplayOf()), CheckAtom());
        XSync(XDisplayOf(), False);
    }
};

TEST_F(WindowManagerCheck, OnlyAWindowThatExistsAndNamesItselfVouchesForAManager) {
    Display* d = XDisplayOf();
    const Window root = DefaultRootWindow(d);
    struct Case {
        const char* what;
        bool destroyed;  // the named window is gone
        bool namesItself;
        bool running;
    };
    const Case cases[] = {
        {"the window of an ended manager", true, true, false},
        {"a window without the property", false, false, false},
        {"a window that names itself", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Window support = NewWindow();
        if (c.namesItself) NameWindow(support, support);
        NameWindow(root, support);
        if (c.destroyed) XDestroyWindow(d, support);
        XSync(d, False);
        EXPECT_EQ(testsupport::WindowManagerOnDisplay(), c.running);
        if (!c.destroyed) XDestroyWindow(d, support);
    }
    // The screen's selection with an owner and no such window: a manager that is starting, not
    // yet taking the windows mapped.
    XDeleteProperty(d, root, CheckAtom());
    const Window owner = NewWindow();
    const Atom selection =
        XInternAtom(d, ("WM_S" + std::to_string(DefaultScreen(d))).c_str(), False);
    XSetSelectionOwner(d, selection, owner, CurrentTime);
    XSync(d, False);
    EXPECT_FALSE(testsupport::WindowManagerOnDisplay());
    EXPECT_TRUE(testsupport::ScreenHeldByWindowManager());
    XDestroyWindow(d, owner);
    XSync(d, False);
    EXPECT_FALSE(testsupport::ScreenHeldByWindowManager());
}

// As when one test ends its manager and a later one starts its own on the same display.
TEST_F(WindowManagerCheck, AManagerStartedAfterAnEndedOneFramesTheNextWindow) {
    {
        testsupport::WindowManager first;
        ASSERT_TRUE(first.Running()) << "openbox is needed (scripts/setup.sh installs it)";
    }
    EXPECT_FALSE(testsupport::ScreenHeldByWindowManager());
    // What the ended one left behind: the property, naming a window that is gone.
    const Window left = NamedByRoot();
    if (left != None) {
        EXPECT_FALSE(Exists(left));
    }

    testsupport::WindowManager second;
    ASSERT_TRUE(second.Running());
    EXPECT_TRUE(NewWindowIsFramed());
}

}  // namespace
