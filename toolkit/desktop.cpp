// Desktop metrics through GDK monitors, and the settled normal geometry of windows.
#include "toolkit/desktop.h"

#include <gtk/gtk.h>

#include "toolkit/toolkit_internal.h"

namespace tk {
namespace {

// The window manager may report the new size of a window before its new state (or the other
// way round), so a geometry is taken as normal only when the window is still normal a moment
// later.
constexpr guint kSettleMs = 250;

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

gboolean CommitNormalGeometry(gpointer data) {
    WindowData* w = FindWindow(GPOINTER_TO_INT(data));
    if (w) {
        w->normalCommit = 0;
        if (IsNormal(*w)) {
            w->normalX = w->x;
            w->normalY = w->y;
            w->normalWidth = w->width;
            w->normalHeight = w->height;
        }
    }
    return G_SOURCE_REMOVE;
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

void NoteWindowGeometryChange(int window) {
    WindowData* w = FindWindow(window);
    if (!w) return;
    if (w->normalCommit) g_source_remove(w->normalCommit);
    w->normalCommit = 0;
    // A change towards maximized or minimized drops what has not settled yet.
    if (!IsNormal(*w)) return;
    w->normalCommit = g_timeout_add(kSettleMs, CommitNormalGeometry, GINT_TO_POINTER(window));
}

}  // namespace tk
