// Real input through the X server's test extension: the pointer, its buttons and the keyboard
// as a person's devices send them, so that the program's loop meets them in their real order.
#pragma once
#include <gtk/gtk.h>

namespace testsupport {

// False when the display has no test extension (the tests then cannot send input).
bool XInputAvailable();

// Each call has reached the X server when it returns; the program sees the events at its next
// loop pass.
void MovePointer(int rootX, int rootY);
// Moves the pointer over a point of the widget (widget coordinates); false when the widget is
// not on the screen.
bool MovePointerOver(GtkWidget* widget, int x, int y);
// Over the widget's centre.
bool MovePointerOverCentre(GtkWidget* widget);
void PressButton(unsigned button);
void ReleaseButton(unsigned button);
// A key by its key symbol (GDK_KEY_...), with Shift or Control held around it when asked.
void TapKey(unsigned keysym, bool shift = false, bool control = false);

// Gives the keyboard to the toplevel window of the widget, as a window manager does when the
// user activates a window, and waits until the X server and GTK both have it there.
void GiveKeyboardTo(GtkWidget* widget);

// The toplevel window of the widget is unmapped and no window manager holds it any more (its
// WM_STATE is gone or withdrawn), so the manager's own focus change for it is over.
bool WithdrawnByWindowManager(GtkWidget* widget);

// The window (an XID) that a window property of another one names, 0 without one.
unsigned long XWindowNamedBy(unsigned long window, const char* property);

// Whether the X window (an XID) has a frame: a parent other than the root window.
bool XWindowFramed(unsigned long window);

// The X server's view of the toplevel GDK window that shows the widget: whether it is mapped
// (viewable), not GTK's flag.
bool XWindowViewable(GtkWidget* widget);

// Counts the mouse buttons and keys GTK has handled while it lives, so that a test waits for the
// program to have taken an event rather than for a time span. One at a time.
struct HandledInput {
    HandledInput();
    ~HandledInput();
    HandledInput(const HandledInput&) = delete;
    HandledInput& operator=(const HandledInput&) = delete;
    void Reset() {
        for (int& n : presses) n = 0;
        for (int& n : releases) n = 0;
        keyReleases = 0;
    }
    int presses[6] = {};   // by button number
    int releases[6] = {};  // by button number
    int keyReleases = 0;
};

// Whether a window manager runs on the test's display and takes the windows mapped from now on:
// the root window's _NET_SUPPORTING_WM_CHECK names a window that exists and names itself (an
// ended manager may leave the root window's property behind).
bool WindowManagerOnDisplay();
// Whether a window manager holds the screen at all: the screen's WM_S selection has an owner (a
// manager takes it first when it starts and lets go of it last when it ends), or one runs.
bool ScreenHeldByWindowManager();

// A window manager (Openbox) on the test's display for the life of the object; Running() tells
// whether it came up and frames the windows mapped from then on. Windows mapped meanwhile get its
// frames and its focus handling; once the object is gone, so is the manager from the display.
class WindowManager {
  public:
    WindowManager();
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    bool Running() const;

  private:
    GPid pid_ = 0;
    bool framing_ = false;  // it has framed a window mapped after it announced itself
};

}  // namespace testsupport
