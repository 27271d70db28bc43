// Menu items whose text carries the item's keys after a TAB: the keys show at the right, apart
// from the label, while the item is still reported with the text as given.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <string>
#include <vector>

#include "toolkit/menus.h"
#include "toolkit/toolkit.h"

namespace {

// The texts of every label in the widget, its children and the drop-downs of its menu items.
void CollectLabels(GtkWidget* widget, std::vector<std::string>& out) {
    if (GTK_IS_LABEL(widget)) out.emplace_back(gtk_label_get_text(GTK_LABEL(widget)));
    if (GTK_IS_MENU_ITEM(widget)) {
        if (GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(widget))) {
            CollectLabels(sub, out);
        }
    }
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* l = children; l; l = l->next) CollectLabels(GTK_WIDGET(l->data), out);
        g_list_free(children);
    }
}

TEST(MenuKeyText, TheKeysShowApartAndTheEntryKeepsTheGivenText) {
    const int window = tk::AllocateWindowNumber();
    ASSERT_TRUE(tk::OpenWindow(window, 0, 0, 300, 200, "M", tk::WindowSystemMenu, -1));
    const int menu = tk::AllocateMenuNumber();
    ASSERT_TRUE(tk::CreateMenu(menu, window));
    tk::MenuTitle(menu, "Edit");
    tk::MenuItem(menu, 5, "Copy\tCtrl+C");
    tk::MenuItem(menu, 6, "None");
    tk::MenuItem(menu, 7, "Styles\tAlt+S", true);
    tk::SetMenuItemState(menu, 7, true);

    std::vector<tk::MenuEntry> entries = tk::MenuEntries(menu);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].text, "Copy\tCtrl+C");
    EXPECT_EQ(entries[1].text, "None");
    EXPECT_EQ(entries[2].text, "Styles\tAlt+S");
    EXPECT_TRUE(entries[2].checked);
    EXPECT_TRUE(tk::GetMenuItemState(menu, 7));

    std::vector<std::string> labels;
    CollectLabels(tk::WindowWidget(window), labels);
    for (const char* shown : {"Copy", "Ctrl+C", "None", "Styles", "Alt+S"}) {
        EXPECT_NE(std::find(labels.begin(), labels.end(), shown), labels.end()) << shown;
    }
    for (const std::string& l : labels) EXPECT_EQ(l.find('\t'), std::string::npos) << l;

    tk::FlushEvents();
    tk::testing::ActivateMenuItem(menu, 5);
    EXPECT_EQ(tk::WindowEvent(), tk::EventMenu);
    EXPECT_EQ(tk::EventMenuNumber(), 5);
    tk::CloseWindow(window);
    tk::FlushEvents();
}

}  // namespace
