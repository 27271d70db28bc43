// Desktop metrics through GDK monitors, and the settled normal geometry of windows.
#include "toolkit/desktop.h"

#include <gtk/gtk.h>

#include "platform/process_facts.h"
#include "toolkit/toolkit_internal.h"

namespace tk {
namespace {

// The window manager may report the new size of a window before its new state (or the other
// way round), so a geometry is taken as normal only when the window stayed normal with it for a
// moment. The rule is decided at the next change, by the elapsed-time clock (which tests set),
// never by a timer that a busy machine may run late.
constexpr int64_t kSettleMs = 250;

GdkMonitor* Monitor(int desktop) {
    if (!IsInitialised() || desktop < 0) return nullptr;
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return nullptr;
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    int count = gdk_display_get_n_monitors(display);
    if (!primary) return desktop < count ? gdk_display_get_monitor(display, desktop) : nullptr;
    if (desktop == 0) return primary;
    // The others in GDK's order, after the primary one.
    int seen = 0;
    for (int i = 0; i < count; ++i) {
        GdkMonitor* m = gdk_display_get_monitor(display, i);
        if (m == primary) continue;
        if (++seen == desktop) return m;
    }
    return nullptr;
}

GdkRectangle MonitorArea(int desktop) {
    GdkRectangle area{0, 0, 0, 0};
    if (GdkMonitor* m = Monitor(desktop)) gdk_monitor_get_geometry(m, &area);
    return area;
}

bool IsNormal(const WindowData& w) {
    if (w.state != WindowNormal) return false;
    GdkWindow* gdk = w.widget ? gtk_widget_get_window(w.widget) : nullptr;
    if (!gdk) return true;
    return (gdk_window_get_state(gdk) & (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_MAXIMIZED |
                                         GDK_WINDOW_STATE_FULLSCREEN)) == 0;
}

// Takes the geometry seen last while normal when it stayed so long enough.
void CommitSettledGeometry(WindowData& w) {
    if (w.pendingSince < 0 || ElapsedMilliseconds() - w.pendingSince < kSettleMs) return;
    w.normalX = w.pendingX;
    w.normalY = w.pendingY;
    w.normalWidth = w.pendingWidth;
    w.normalHeight = w.pendingHeight;
}

}  // namespace

int DesktopCount() {
    if (!IsInitialised()) return 0;
    GdkDisplay* display = gdk_display_get_default();
    return display ? gdk_display_get_n_monitors(display) : 0;
}

int DesktopWidth(int desktop) { return MonitorArea(desktop).width; }
int DesktopHeight(int desktop) { return MonitorArea(desktop).height; }
int DesktopX(int desktop) { return MonitorArea(desktop).x; }
int DesktopY(int desktop) { return MonitorArea(desktop).y; }

bool WindowNormalGeometry(int window, int& x, int& y, int& width, int& height) {
    WindowData* w = FindWindow(window);
    if (!w) return false;
    bool normal = IsNormal(*w);
    x = normal ? w->x : w->normalX;
    y = normal ? w->y : w->normalY;
    width = normal ? w->width : w->normalWidth;
    height = normal ? w->height : w->normalHeight;
    return true;
}

void NoteWindowPlacedNormal(int window, int x, int y, int width, int height) {
    WindowData* w = FindWindow(window);
    if (!w) return;
    // The window is normal, so a value the program keeps is the one it has now.
    w->normalX = x != kNone ? x : w->x;
    w->normalY = y != kNone ? y : w->y;
    w->normalWidth = width != kNone ? width : w->width;
    w->normalHeight = height != kNone ? height : w->height;
    w->pendingSince = -1;
}

void CentreWindowOnDesktop(int window) {
    WindowData* w = FindWindow(window);
    GdkMonitor* monitor = Monitor(0);
    if (!w || !monitor) return;
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(w->widget), &width, &height);
    const int x = area.x + (area.width - width) / 2, y = area.y + (area.height - height) / 2;
    gtk_window_move(GTK_WINDOW(w->widget), x, y);
    // GTK maps a window that was shown before where it was; its X window takes the place now.
    GdkWindow* gdk = gtk_widget_get_window(w->widget);
    if (gdk && !gtk_widget_get_mapped(w->widget)) gdk_window_move(gdk, x, y);
}

void NoteWindowGeometryChange(int window) {
    WindowData* w = FindWindow(window);
    if (!w) return;
    CommitSettledGeometry(*w);
    // A change towards maximized or minimized drops what has not settled yet.
    if (!IsNormal(*w)) {
        w->pendingSince = -1;
        return;
    }
    w->pendingX = w->x;
    w->pendingY = w->y;
    w->pendingWidth = w->width;
    w->pendingHeight = w->height;
    w->pendingSince = ElapsedMilliseconds();
}

}  // namespace tk
