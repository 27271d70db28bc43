// What library procedures look up in the toolkit: an image by its native handle, a menu number
// of their own, and the pointer's place in a window.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "toolkit/images.h"
#include "toolkit/menus.h"
#include "toolkit/toolkit.h"

namespace {

// An image's native handle is never 0 and maps back to the image's number, while an arbitrary
// number, the handle plus one and 0 all map to -1, and a freed image has no handle (0).
TEST(LibraryLookups, ImageIsFoundByItsHandleAndNoOtherNumberIsOne) {
    const int image = tk::CreateImage(tk::kNone, 4, 4);
    const int64_t handle = tk::ImageID(image);
    EXPECT_NE(handle, 0);
    EXPECT_EQ(tk::ImageFromID(handle), image);
    EXPECT_EQ(tk::ImageFromID(12345), -1);
    EXPECT_EQ(tk::ImageFromID(handle + 1), -1);
    EXPECT_EQ(tk::ImageFromID(0), -1);
    tk::FreeImage(image);
    EXPECT_EQ(tk::ImageID(image), 0);
}

// Numbers handed out start at kFirstDynamicMenu, and once a popup menu takes the first, the next
// one handed out is a different number that names no menu yet.
TEST(LibraryLookups, MenuNumbersHandedOutAreFree) {
    const int first = tk::AllocateMenuNumber();
    EXPECT_GE(first, tk::kFirstDynamicMenu);
    ASSERT_TRUE(tk::CreatePopupMenu(first));
    const int second = tk::AllocateMenuNumber();
    EXPECT_NE(second, first);
    EXPECT_FALSE(tk::IsMenu(second));
    tk::FreeMenu(first);
}

TEST(LibraryLookups, PointerPositionIsCountedFromTheInnerArea) {
    constexpr int kWindow = 4600;
    ASSERT_TRUE(tk::OpenWindow(kWindow, 50, 60, 200, 100, "pointer"));
    // Waits at most ten seconds for the window to be mapped, then drains pending events so that
    // its origin and the content's allocation are settled before they are read.
    const int64_t end = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    GtkWidget* widget = tk::WindowWidget(kWindow);
    while (!gtk_widget_get_mapped(widget) && g_get_monotonic_time() < end)
        g_main_context_iteration(nullptr, FALSE);
    while (gtk_events_pending()) gtk_main_iteration();
    GdkWindow* gdkWindow = gtk_widget_get_window(widget);
    int originX = 0, originY = 0;
    gdk_window_get_origin(gdkWindow, &originX, &originY);
    GtkAllocation area;
    gtk_widget_get_allocation(tk::WindowContent(kWindow), &area);
    GdkDisplay* display = gdk_window_get_display(gdkWindow);
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    // The pointer goes 30,40 into the content area, and the window reports it relative to that
    // area, not to the window's frame; at 500 pixels right it is outside the 200-wide window and
    // both axes read -1.
    gdk_device_warp(pointer, gdk_screen_get_default(), originX + area.x + 30,
                    originY + area.y + 40);
    // Syncing makes the server move the pointer before the window is asked where it is.
    gdk_display_sync(display);
    EXPECT_EQ(tk::WindowMouseX(kWindow), 30);
    EXPECT_EQ(tk::WindowMouseY(kWindow), 40);
    gdk_device_warp(pointer, gdk_screen_get_default(), originX + area.x + 500,
                    originY + area.y + 40);
    gdk_display_sync(display);
    EXPECT_EQ(tk::WindowMouseX(kWindow), -1);
    EXPECT_EQ(tk::WindowMouseY(kWindow), -1);
    tk::CloseWindow(kWindow);
    tk::FlushEvents();
}

}  // namespace
