// Toolbars over GtkToolbar, packed into the window's vertical box below its menu bar.
#include "toolkit/toolbar.h"

#include <gtk/gtk.h>

#include <cstdint>
#include <map>
#include <vector>

#include "toolkit/images.h"
#include "toolkit/toolkit_internal.h"

namespace tk {
namespace {

// One entry per button of a toolbar. number is the object of the EventMenu a click posts, and
// FindButton matches on it. Forget releases picture with cairo_surface_destroy.
struct ToolButton {
    int number;
    GtkToolItem* item;
    cairo_surface_t* picture;  // the button's own reference
};

// window is the number of the window the bar is packed into. buttons keeps insertion order, so
// when a button number is added twice, FindButton finds the earlier entry.
struct ToolBarRecord {
    int window = -1;
    GtkWidget* bar = nullptr;
    std::vector<ToolButton> buttons;
};

// Keyed by toolbar number. g_current names the toolbar that ToolBarImageButton, ToolBarSeparator
// and the testing helpers act on; it is -1 when there is none.
std::map<int, ToolBarRecord> g_toolBars;
int g_current = -1;
// Numbers handed out for kNone start at 1 << 20, which is 1048576, and only grow. CreateToolBar
// skips any of them that is already taken.
constexpr int kFirstDynamicToolBar = 1 << 20;
int g_nextDynamic = kFirstDynamicToolBar;

struct ClickKey {
    int window, button;
};

// The ClickKey belongs to the signal connection and is deleted by its destroy notify, so it lives
// as long as the button. It holds the window the toolbar had when the button was added.
void OnClicked(GtkToolButton*, gpointer data) {
    auto* key = static_cast<ClickKey*>(data);
    PostEvent(EventMenu, key->window, key->button);
}

// Drops the record; the widget is destroyed only when the window stays.
void Forget(int toolbar, bool destroyWidget) {
    auto it = g_toolBars.find(toolbar);
    if (it == g_toolBars.end()) return;
    // The record is moved out and erased before anything is released, so g_toolBars no longer
    // lists the toolbar while its pictures and widget go.
    ToolBarRecord record = std::move(it->second);
    g_toolBars.erase(it);
    if (g_current == toolbar) g_current = -1;
    for (ToolButton& b : record.buttons) cairo_surface_destroy(b.picture);
    WindowData* w = FindWindow(record.window);
    // The window's pointer is cleared only when it still points at this bar.
    if (w && w->toolBar == record.bar) w->toolBar = nullptr;
    if (destroyWidget) {
        gtk_widget_destroy(record.bar);
        // The window shrinks by the bar's height, so its gadget area keeps its size.
        if (w) KeepInnerSize(*w);
    }
}

// Looks only in the current toolbar. Returns null when there is no current toolbar or no button
// with that number.
ToolButton* FindButton(int button) {
    auto it = g_toolBars.find(g_current);
    if (it == g_toolBars.end()) return nullptr;
    for (ToolButton& b : it->second.buttons) {
        if (b.number == button) return &b;
    }
    return nullptr;
}

}  // namespace

int CreateToolBar(int toolbar, int window, unsigned flags) {
    WindowData* w = FindWindow(window);
    if (!w) return -1;
    // kNone takes the next free dynamic number. With 1048576 taken and 1048577 free, the loop
    // stops at 1048577, which is returned, and g_nextDynamic becomes 1048578.
    if (toolbar == static_cast<int>(kNone)) {
        while (g_toolBars.count(g_nextDynamic)) ++g_nextDynamic;
        toolbar = g_nextDynamic++;
    }
    // A toolbar that already has this number is removed first, widget included, whichever window
    // holds it.
    FreeToolBar(toolbar);
    // One toolbar per window: a new one takes the place of the old.
    for (auto& [n, t] : g_toolBars) {
        if (t.window == window) {
            // Forget erases from the map being iterated, so the loop must stop right after it.
            Forget(n, true);
            break;
        }
    }
    GtkWidget* bar = gtk_toolbar_new();
    // When both text bits are set, ToolBarInlineText wins.
    gtk_toolbar_set_style(GTK_TOOLBAR(bar), (flags & ToolBarInlineText) ? GTK_TOOLBAR_BOTH_HORIZ
                                            : (flags & ToolBarText)     ? GTK_TOOLBAR_BOTH
                                                                        : GTK_TOOLBAR_ICONS);
    gtk_box_pack_start(GTK_BOX(w->box), bar, FALSE, FALSE, 0);
    // Index 1 puts the bar right after the menu bar when the window has one; otherwise the bar
    // goes to the top of the box.
    gtk_box_reorder_child(GTK_BOX(w->box), bar, w->menuBar ? 1 : 0);
    gtk_widget_show_all(bar);
    w->toolBar = bar;
    // operator[] creates the record with an empty button list.
    ToolBarRecord& record = g_toolBars[toolbar];
    record.window = window;
    record.bar = bar;
    g_current = toolbar;
    KeepInnerSize(*w);
    return toolbar;
}

bool IsToolBar(int toolbar) { return g_toolBars.count(toolbar) != 0; }

int64_t ToolBarID(int toolbar) {
    auto it = g_toolBars.find(toolbar);
    // An unknown number gives 0, so 0 never names a toolbar.
    return it == g_toolBars.end()
               ? 0
               : static_cast<int64_t>(reinterpret_cast<uintptr_t>(it->second.bar));
}

void FreeToolBar(int toolbar) { Forget(toolbar, true); }

bool ToolBarImageButton(int button, int image, int mode, const std::string& text) {
    auto it = g_toolBars.find(g_current);
    cairo_surface_t* surface = ImageSurface(image);
    // The image is looked up first, but nothing is created or changed when either check fails.
    if (it == g_toolBars.end() || !surface) return false;
    ToolBarRecord& record = it->second;
    GtkWidget* picture = gtk_image_new_from_surface(surface);
    GtkToolItem* item = nullptr;
    // Only ToolBarButtonToggle makes a toggle button. Every other mode value, including unknown
    // ones, makes a plain button.
    if (mode == ToolBarButtonToggle) {
        item = gtk_toggle_tool_button_new();
        gtk_tool_button_set_icon_widget(GTK_TOOL_BUTTON(item), picture);
    } else {
        item = gtk_tool_button_new(picture, nullptr);
    }
    if (!text.empty()) gtk_tool_button_set_label(GTK_TOOL_BUTTON(item), text.c_str());
    auto* key = new ClickKey{record.window, button};
    g_signal_connect_data(
        item, "clicked", G_CALLBACK(OnClicked), key,
        [](gpointer p, GClosure*) { delete static_cast<ClickKey*>(p); }, GConnectFlags(0));
    gtk_toolbar_insert(GTK_TOOLBAR(record.bar), item, -1);
    gtk_widget_show_all(GTK_WIDGET(item));
    // This reference is the button's own, released in Forget, so the image itself may be freed
    // afterwards.
    record.buttons.push_back({button, item, cairo_surface_reference(surface)});
    if (WindowData* w = FindWindow(record.window)) KeepInnerSize(*w);
    return true;
}

// Separators are not recorded in buttons. Without a current toolbar this does nothing.
void ToolBarSeparator() {
    auto it = g_toolBars.find(g_current);
    if (it == g_toolBars.end()) return;
    GtkToolItem* separator = gtk_separator_tool_item_new();
    gtk_toolbar_insert(GTK_TOOLBAR(it->second.bar), separator, -1);
    gtk_widget_show(GTK_WIDGET(separator));
}

int ToolBarHeight(int toolbar) {
    auto it = g_toolBars.find(toolbar);
    if (it == g_toolBars.end()) return 0;
    int min = 0, nat = 0;
    gtk_widget_get_preferred_height(it->second.bar, &min, &nat);
    // The natural height, which is what ChromeHeight also counts for the bar.
    return nat;
}

// Only the first match is dropped; CreateToolBar leaves at most one toolbar per window.
void FreeWindowToolBar(int window) {
    for (auto& [n, t] : g_toolBars) {
        if (t.window == window) {
            // The widget goes with the window.
            Forget(n, false);
            return;
        }
    }
}

namespace testing {

cairo_surface_t* ToolBarButtonPicture(int button) {
    ToolButton* b = FindButton(button);
    return b ? b->picture : nullptr;
}

void ClickToolBarButton(int button) {
    if (ToolButton* b = FindButton(button)) {
        // The tool item's child is its inner GtkButton. Clicking that emits the tool button's
        // "clicked", so OnClicked posts the event as a pointer click would.
        gtk_button_clicked(GTK_BUTTON(gtk_bin_get_child(GTK_BIN(b->item))));
    }
}

}  // namespace testing

}  // namespace tk
