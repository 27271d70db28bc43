// Input through the X server's test extension for the GUI tests.
#include "tests/support/x_input.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <string>

#include "tests/support/test_support.h"

namespace testsupport {
namespace {

Display* XDisplayOf() { return gdk_x11_display_get_xdisplay(gdk_display_get_default()); }

// The request has been carried out by the server when this returns.
void Sent() { XSync(XDisplayOf(), False); }

void Key(unsigned keysym, bool press) {
    Display* d = XDisplayOf();
    const KeyCode code = XKeysymToKeycode(d, keysym);
    if (code) XTestFakeKeyEvent(d, code, press ? True : False, CurrentTime);
}

}  // namespace

bool XInputAvailable() {
    int event = 0, error = 0, major = 0, minor = 0;
    return XTestQueryExtension(XDisplayOf(), &event, &error, &major, &minor);
}

void MovePointer(int rootX, int rootY) {
    XTestFakeMotionEvent(XDisplayOf(), -1, rootX, rootY, CurrentTime);
    Sent();
}

bool MovePointerOver(GtkWidget* widget, int x, int y) {
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    GdkWindow* window = gtk_widget_get_window(top);
    int inTopX = 0, inTopY = 0, originX = 0, originY = 0;
    if (!window || !gtk_widget_get_mapped(widget) ||
        !gtk_widget_translate_coordinates(widget, top, x, y, &inTopX, &inTopY))
        return false;
    gdk_window_get_origin(window, &originX, &originY);
    MovePointer(originX + inTopX, originY + inTopY);
    return true;
}

bool MovePointerOverCentre(GtkWidget* widget) {
    return MovePointerOver(widget, gtk_widget_get_allocated_width(widget) / 2,
                           gtk_widget_get_allocated_height(widget) / 2);
}

void PressButton(unsigned button) {
    XTestFakeButtonEvent(XDisplayOf(), button, True, CurrentTime);
    Sent();
}

void ReleaseButton(unsigned button) {
    XTestFakeButtonEvent(XDisplayOf(), button, False, CurrentTime);
    Sent();
}

void TapKey(unsigned keysym, bool shift, bool control) {
    if (control) Key(XK_Control_L, true);
    if (shift) Key(XK_Shift_L, true);
    Key(keysym, true);
    Key(keysym, false);
    if (shift) Key(XK_Shift_L, false);
    if (control) Key(XK_Control_L, false);
    Sent();
}

namespace {
// The window's parent and its root, or false when the server does not know the window.
bool ParentOf(Window window, Window& parent, Window& root) {
    Window* children = nullptr;
    unsigned count = 0;
    const bool queried = XQueryTree(XDisplayOf(), window, &root, &parent, &children, &count);
    if (children) XFree(children);
    return queried;
}

// Whether the X server's keyboard focus is the window or one inside it. GTK's own flag follows
// focus events and may still be set while a window manager has already moved the focus away.
bool XFocusInside(Window top) {
    Display* d = XDisplayOf();
    Window focus = None;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    while (focus != None && focus != PointerRoot) {
        if (focus == top) return true;
        Window parent = None, root = None;
        if (!ParentOf(focus, parent, root) || parent == root) return false;
        focus = parent;
    }
    return false;
}
}  // namespace

void GiveKeyboardTo(GtkWidget* widget) {
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    GdkWindow* window = gtk_widget_get_window(top);
    if (!window) return;
    const Window xid = gdk_x11_window_get_xid(window);
    // A window manager that is still finishing an earlier change (another window withdrawn) may
    // take the focus back after it was given: it is given again until the server has it here.
    const int64_t guard = RealMilliseconds() + 10'000;
    do {
        if (!XFocusInside(xid)) {
            XSetInputFocus(XDisplayOf(), xid, RevertToParent, CurrentTime);
            Sent();
        }
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
    } while (!(gtk_window_has_toplevel_focus(GTK_WINDOW(top)) && XFocusInside(xid)) &&
             RealMilliseconds() < guard);
}

bool WithdrawnByWindowManager(GtkWidget* widget) {
    GdkWindow* window = gtk_widget_get_window(gtk_widget_get_toplevel(widget));
    if (!window) return true;
    Display* d = XDisplayOf();
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status =
        XGetWindowProperty(d, gdk_x11_window_get_xid(window), XInternAtom(d, "WM_STATE", False), 0,
                           2, False, AnyPropertyType, &type, &format, &count, &after, &data);
    // Withdrawn: the manager erased the property or set the state to 0 (WithdrawnState).
    const bool withdrawn = status != Success || type == None || count == 0 ||
                           (format == 32 && reinterpret_cast<long*>(data)[0] == 0);
    if (data) XFree(data);
    return withdrawn && !XWindowViewable(widget);
}

namespace {
HandledInput* g_handled = nullptr;

void CountAndHandle(GdkEvent* event, gpointer) {
    gtk_main_do_event(event);
    if (!g_handled) return;
    if (event->type == GDK_BUTTON_PRESS && event->button.button < 6)
        ++g_handled->presses[event->button.button];
    if (event->type == GDK_BUTTON_RELEASE && event->button.button < 6)
        ++g_handled->releases[event->button.button];
    if (event->type == GDK_KEY_RELEASE) ++g_handled->keyReleases;
}

void HandleOnly(GdkEvent* event, gpointer) { gtk_main_do_event(event); }
}  // namespace

HandledInput::HandledInput() {
    g_handled = this;
    gdk_event_handler_set(CountAndHandle, nullptr, nullptr);
}

HandledInput::~HandledInput() {
    gdk_event_handler_set(HandleOnly, nullptr, nullptr);
    g_handled = nullptr;
}

bool XWindowFramed(unsigned long window) {
    Window parent = None, root = None;
    return ParentOf(window, parent, root) && parent != root;
}

bool XWindowViewable(GtkWidget* widget) {
    GdkWindow* window = gtk_widget_get_window(gtk_widget_get_toplevel(widget));
    if (!window) return false;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(XDisplayOf(), gdk_x11_window_get_xid(window), &attributes))
        return false;
    return attributes.map_state == IsViewable;
}

namespace {

// The window a root-window property of one window names, or None.
Window WindowProperty(Display* d, Window on, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window named = None;
    if (XGetWindowProperty(d, on, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                           &data) == Success &&
        type == XA_WINDOW && format == 32 && count == 1)
        named = static_cast<Window>(*reinterpret_cast<const unsigned long*>(data));
    if (data) XFree(data);
    return named;
}

// Maps windows of its own, one at a time, until the manager frames one; each gets longer to be
// framed than the one before.
bool FramesANewWindow(int64_t guard) {
    Display* d = XDisplayOf();
    for (int64_t wait = 250; RealMilliseconds() < guard; wait *= 2) {
        const Window probe = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
        XMapWindow(d, probe);
        XSync(d, False);
        const int64_t until = std::min(guard, RealMilliseconds() + wait);
        bool framed = XWindowFramed(probe);
        while (!framed && RealMilliseconds() < until) {
            g_usleep(5'000);
            framed = XWindowFramed(probe);
        }
        XDestroyWindow(d, probe);
        XSync(d, False);
        if (framed) return true;
    }
    return false;
}

}  // namespace

unsigned long XWindowNamedBy(unsigned long window, const char* property) {
    Display* d = XDisplayOf();
    return WindowProperty(d, window, XInternAtom(d, property, False));
}

bool WindowManagerOnDisplay() {
    Display* d = XDisplayOf();
    // A manager that ended leaves the root window's property behind, naming a window that is
    // gone (or, its number given out again, one of the next manager's that is not yet ready):
    // only a window that exists and names itself vouches for a running manager. Openbox names
    // it once it takes the root window's events; the screen's selection it owns before that.
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    const Window named = WindowProperty(d, DefaultRootWindow(d), check);
    if (named == None) return false;
    GdkDisplay* display = gdk_display_get_default();
    gdk_x11_display_error_trap_push(display);
    const Window self = WindowProperty(d, named, check);
    const bool failed = gdk_x11_display_error_trap_pop(display) != 0;
    return !failed && self == named;
}

bool ScreenHeldByWindowManager() {
    Display* d = XDisplayOf();
    const std::string selection = "WM_S" + std::to_string(DefaultScreen(d));
    return XGetSelectionOwner(d, XInternAtom(d, selection.c_str(), False)) != None ||
           WindowManagerOnDisplay();
}

WindowManager::WindowManager() {
    gchar* argv[] = {const_cast<gchar*>("openbox"), nullptr};
    const auto flags =
        static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                 G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL);
    if (!g_spawn_async(nullptr, argv, nullptr, flags, nullptr, nullptr, &pid_, nullptr)) {
        pid_ = 0;
        return;
    }
    // The manager announces itself once it has taken over; one that gave up ends the wait.
    const int64_t guard = RealMilliseconds() + 20'000;
    while (!WindowManagerOnDisplay() && RealMilliseconds() < guard) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            g_spawn_close_pid(pid_);
            pid_ = 0;
            return;
        }
        g_usleep(10'000);
    }
    // Openbox announces itself a moment before it frames the windows mapped: a window of the
    // test mapped in that moment would stay without a frame for good.
    framing_ = WindowManagerOnDisplay() && FramesANewWindow(guard);
}

WindowManager::~WindowManager() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    g_spawn_close_pid(pid_);
    // The server lets go of its selection and its frames once it has read the ended connection,
    // which may come after our own requests: the next test's manager would find the screen taken
    // and give up, and its windows would still wear the old frames.
    const int64_t guard = RealMilliseconds() + 20'000;
    while (ScreenHeldByWindowManager() && RealMilliseconds() < guard) g_usleep(10'000);
    XSync(XDisplayOf(), False);
}

bool WindowManager::Running() const { return pid_ > 0 && framing_ && WindowManagerOnDisplay(); }

}  // namespace testsupport
