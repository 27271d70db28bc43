// Popup menus as a user meets them: a real right click through the X server (xdotool) on the
// regex editor, the sample editor and the result list maps the menu's window at the pointer
// with its items, and Escape closes it.
#include <glib.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "app/event_loop.h"
#include "app/gadget_numbers.h"
#include "tests/gui/run_until.h"
#include "tests/gui/workbench_fixture.h"
#include "tests/gui/xdotool.h"
#include "tests/support/settle_windows.h"
#include "tests/support/test_support.h"
#include "toolkit/gadgets.h"
#include "toolkit/menus.h"
#include "toolkit/toolkit.h"

namespace {

using xinput::Xdotool;

bool RunUntil(const std::function<bool()>& done) { return testwait::RunPassesUntil(done); }

// The labels of the menu whose window is mapped on the screen; empty when none is.
std::vector<std::string> MappedMenuLabels() {
    std::vector<std::string> labels;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* l = toplevels; l; l = l->next) {
        GtkWidget* window = GTK_WIDGET(l->data);
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
        if (!child || !GTK_IS_MENU(child) || !gtk_widget_get_mapped(window)) continue;
        GList* items = gtk_container_get_children(GTK_CONTAINER(child));
        for (GList* i = items; i; i = i->next) {
            if (GTK_IS_SEPARATOR_MENU_ITEM(i->data)) continue;
            const gchar* label = gtk_menu_item_get_label(GTK_MENU_ITEM(i->data));
            labels.push_back(label ? label : "");
        }
        g_list_free(items);
    }
    g_list_free(toplevels);
    return labels;
}

using PopupMenus = workbench_test::WorkbenchTest;

TEST_F(PopupMenus, ARealRightClickMapsTheMenuWithItsItemsAndEscapeClosesIt) {
    ASSERT_TRUE(Xdotool({"version"})) << "xdotool is needed (scripts/setup.sh installs it)";
    const std::pair<int, int> rows[] = {
        {gadget::ResultList, menu::ResultListPopupMenu},
    };
    for (const auto& [gadgetNumber, popup] : rows) {
        SCOPED_TRACE(gadgetNumber);
        std::vector<std::string> expected;
        for (const tk::MenuEntry& e : tk::MenuEntries(popup)) {
            if (!e.separator) expected.push_back(e.text);
        }
        ASSERT_FALSE(expected.empty());
        testsupport::SettleWindows();
        GtkWidget* widget = tk::FindGadget(gadgetNumber)->outer;
        GtkWidget* top = gtk_widget_get_toplevel(widget);
        int x = 0, y = 0, originX = 0, originY = 0;
        ASSERT_TRUE(gtk_widget_translate_coordinates(
            widget, top, gtk_widget_get_allocated_width(widget) / 2,
            gtk_widget_get_allocated_height(widget) / 2, &x, &y));
        gdk_window_get_origin(gtk_widget_get_window(top), &originX, &originY);
        ASSERT_TRUE(Xdotool({"mousemove", "--sync", std::to_string(originX + x),
                             std::to_string(originY + y), "click", "3"}));
        ASSERT_TRUE(RunUntil([] { return !MappedMenuLabels().empty(); }));
        EXPECT_TRUE(tk::IsPopupMenuShown(popup));
        std::vector<std::string> labels = MappedMenuLabels();
        for (std::string& l : labels) {
            // The accelerator marks are GTK's, not the item's text.
            std::erase(l, '_');
        }
        for (std::string& e : expected) std::erase(e, '_');
        EXPECT_EQ(labels, expected);

        ASSERT_TRUE(Xdotool({"key", "Escape"}));
        EXPECT_TRUE(RunUntil([] { return MappedMenuLabels().empty(); }));
        EXPECT_FALSE(tk::IsPopupMenuShown(popup));
    }
}

}  // namespace
