// Menus over GtkMenuBar and GtkMenu, and window shortcuts through the window's key presses.
#include "toolkit/menus.h"

#include <gtk/gtk.h>

#include <map>

#include "toolkit/toolkit_internal.h"

namespace tk {
namespace {

struct ItemRecord {
    int menu;
    int item;
    GtkWidget* widget;
    bool checkable;
    bool checked;
    std::string text;  // as given, with the key text after a TAB
};

struct MenuRecord {
    int number = -1;
    int window = -1;  // the menu bar's window, or the window a popup was shown on
    bool popup = false;
    GtkWidget* shell = nullptr;    // GtkMenuBar or GtkMenu
    GtkWidget* current = nullptr;  // the shell new items go into
    std::vector<ItemRecord*> items;
};

std::map<int, MenuRecord> g_menus;
std::map<int, std::map<int, int>> g_shortcuts;  // window -> shortcut -> item
int g_lastPopup = -1;
int g_silent = 0;  // the program's own changes of a check mark deliver nothing

const char kItemKey[] = "tk-menu-item";
const char kTitleKey[] = "tk-menu-title";

MenuRecord* FindMenu(int menu) {
    auto it = g_menus.find(menu);
    return it == g_menus.end() ? nullptr : &it->second;
}

ItemRecord* FindItem(int menu, int item) {
    MenuRecord* m = FindMenu(menu);
    if (!m) return nullptr;
    for (ItemRecord* r : m->items) {
        if (r->item == item) return r;
    }
    return nullptr;
}

void OnActivate(GtkMenuItem*, gpointer data) {
    auto* r = static_cast<ItemRecord*>(data);
    if (g_silent > 0) return;
    if (r->checkable) {
        // GTK flipped the mark already; it stays as the program last set it.
        ++g_silent;
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(r->widget), r->checked);
        --g_silent;
    }
    MenuRecord* m = FindMenu(r->menu);
    if (m) PostEvent(EventMenu, m->window, r->item);
}

bool MakeMenu(int menu, int window, bool popup) {
    FreeMenu(menu);
    MenuRecord& m = g_menus[menu];
    m.number = menu;
    m.window = window;
    m.popup = popup;
    m.shell = popup ? gtk_menu_new() : gtk_menu_bar_new();
    g_object_ref_sink(m.shell);
    m.current = popup ? m.shell : nullptr;
    return true;
}

unsigned ModifierMask(int shortcut) {
    unsigned mask = 0;
    if (shortcut & ShortcutShift) mask |= GDK_SHIFT_MASK;
    if (shortcut & ShortcutControl) mask |= GDK_CONTROL_MASK;
    if (shortcut & ShortcutAlt) mask |= GDK_MOD1_MASK;
    return mask;
}

int KeyOf(int shortcut) {
    return static_cast<int>(gdk_keyval_to_upper(static_cast<guint>(shortcut & 0x0FFFFFFF)));
}

// Shows the shortcut beside a menu item as GTK menus do (shortcut 0: none); the key press itself
// is handled by OnWindowKey, and the item's text stays as it is.
void LabelShortcut(GtkWidget* widget, int shortcut) {
    GtkWidget* label = gtk_bin_get_child(GTK_BIN(widget));
    if (!GTK_IS_ACCEL_LABEL(label)) return;
    const guint key = shortcut ? gdk_keyval_to_lower(static_cast<guint>(KeyOf(shortcut))) : 0;
    gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), key,
                              static_cast<GdkModifierType>(ModifierMask(shortcut)));
}

// The menu-bar items of the window with this number show the shortcut.
void LabelWindowShortcut(int window, int shortcut, int item) {
    for (auto& [n, m] : g_menus) {
        if (m.popup || m.window != window) continue;
        for (ItemRecord* r : m.items) {
            if (r->item == item) LabelShortcut(r->widget, shortcut);
        }
    }
}

gboolean OnWindowKey(GtkWidget*, GdkEventKey* ev, gpointer data) {
    int window = GPOINTER_TO_INT(data);
    auto w = g_shortcuts.find(window);
    if (w == g_shortcuts.end()) return FALSE;
    unsigned mods = ev->state & (GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK);
    int key = static_cast<int>(gdk_keyval_to_upper(ev->keyval));
    // The keypad's Enter is the Return key to every shortcut.
    if (key == GDK_KEY_KP_Enter) key = KeyReturn;
    for (auto& [shortcut, item] : w->second) {
        if (KeyOf(shortcut) == key && ModifierMask(shortcut) == mods) {
            PostEvent(EventMenu, window, item);
            return TRUE;
        }
    }
    return FALSE;
}

}  // namespace

bool CreateMenu(int menu, int window) {
    WindowData* w = FindWindow(window);
    if (!w) return false;
    // One menu bar per window: a new one takes the place of the old.
    for (auto& [n, m] : g_menus) {
        if (!m.popup && m.window == window) {
            FreeMenu(n);
            break;
        }
    }
    MakeMenu(menu, window, false);
    MenuRecord& m = g_menus[menu];
    w->menuBar = m.shell;
    gtk_box_pack_start(GTK_BOX(w->box), m.shell, FALSE, FALSE, 0);
    gtk_box_reorder_child(GTK_BOX(w->box), m.shell, 0);
    gtk_widget_show_all(m.shell);
    KeepInnerSize(*w);
    return true;
}

bool CreatePopupMenu(int menu) { return MakeMenu(menu, -1, true); }

int AllocateMenuNumber() {
    int menu = kFirstDynamicMenu;
    while (FindMenu(menu)) ++menu;
    return menu;
}

bool IsMenu(int menu) { return FindMenu(menu) != nullptr; }

void FreeMenu(int menu) {
    auto it = g_menus.find(menu);
    if (it == g_menus.end()) return;
    MenuRecord m = it->second;
    g_menus.erase(it);
    if (!m.popup) {
        if (WindowData* w = FindWindow(m.window); w && w->menuBar == m.shell) {
            gtk_container_remove(GTK_CONTAINER(w->box), m.shell);
            w->menuBar = nullptr;
        }
    }
    gtk_widget_destroy(m.shell);
    g_object_unref(m.shell);
    for (ItemRecord* r : m.items) delete r;
    if (g_lastPopup == menu) g_lastPopup = -1;
}

void MenuTitle(int menu, const std::string& title) {
    MenuRecord* m = FindMenu(menu);
    if (!m || m->popup) return;
    GtkWidget* top = gtk_menu_item_new_with_label(title.c_str());
    g_object_set_data_full(G_OBJECT(top), kTitleKey, g_strdup(title.c_str()), g_free);
    GtkWidget* sub = gtk_menu_new();
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), sub);
    bool first = m->current == nullptr;
    gtk_menu_shell_append(GTK_MENU_SHELL(m->shell), top);
    gtk_widget_show_all(top);
    m->current = sub;
    // An empty menu bar has no height: the first title gives it one.
    if (WindowData* w = FindWindow(m->window); first && w) KeepInnerSize(*w);
}

// An item's face: the label, and the key text after a TAB shown dimmed at the right.
GtkWidget* ItemFace(const std::string& text) {
    size_t tab = text.find('\t');
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    GtkWidget* label = gtk_label_new(text.substr(0, tab).c_str());
    gtk_widget_set_halign(label, GTK_ALIGN_START);
    gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
    if (tab != std::string::npos) {
        GtkWidget* keys = gtk_label_new(text.substr(tab + 1).c_str());
        gtk_style_context_add_class(gtk_widget_get_style_context(keys), "dim-label");
        gtk_box_pack_end(GTK_BOX(box), keys, FALSE, FALSE, 0);
    }
    gtk_widget_show_all(box);
    return box;
}

void MenuItem(int menu, int item, const std::string& text, bool checkable) {
    MenuRecord* m = FindMenu(menu);
    if (!m || !m->current) return;
    GtkWidget* widget;
    if (text.find('\t') == std::string::npos) {
        widget = checkable ? gtk_check_menu_item_new_with_label(text.c_str())
                           : gtk_menu_item_new_with_label(text.c_str());
    } else {
        widget = checkable ? gtk_check_menu_item_new() : gtk_menu_item_new();
        gtk_container_add(GTK_CONTAINER(widget), ItemFace(text));
    }
    auto* r = new ItemRecord{menu, item, widget, checkable, false, text};
    m->items.push_back(r);
    g_object_set_data(G_OBJECT(widget), kItemKey, r);
    g_signal_connect(widget, "activate", G_CALLBACK(OnActivate), r);
    gtk_menu_shell_append(GTK_MENU_SHELL(m->current), widget);
    gtk_widget_show(widget);
    if (auto w = g_shortcuts.find(m->window); !m->popup && w != g_shortcuts.end()) {
        for (auto& [shortcut, shortcutItem] : w->second) {
            if (shortcutItem == item) LabelShortcut(widget, shortcut);
        }
    }
}

void MenuBar(int menu) {
    MenuRecord* m = FindMenu(menu);
    if (!m || !m->current) return;
    GtkWidget* sep = gtk_separator_menu_item_new();
    gtk_menu_shell_append(GTK_MENU_SHELL(m->current), sep);
    gtk_widget_show(sep);
}

void DisableMenuItem(int menu, int item, bool disabled) {
    if (ItemRecord* r = FindItem(menu, item)) gtk_widget_set_sensitive(r->widget, !disabled);
}

bool IsMenuItemDisabled(int menu, int item) {
    ItemRecord* r = FindItem(menu, item);
    return r && !gtk_widget_get_sensitive(r->widget);
}

void SetMenuItemState(int menu, int item, bool checked) {
    ItemRecord* r = FindItem(menu, item);
    if (!r || !r->checkable) return;
    r->checked = checked;
    ++g_silent;
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(r->widget), checked);
    --g_silent;
}

bool GetMenuItemState(int menu, int item) {
    ItemRecord* r = FindItem(menu, item);
    return r && r->checked;
}

void DisplayPopupMenu(int menu, int window) {
    MenuRecord* m = FindMenu(menu);
    WindowData* w = FindWindow(window);
    if (!m || !m->popup || !w) return;
    m->window = window;
    g_lastPopup = menu;
    GdkWindow* gdkWindow = gtk_widget_get_window(w->widget);
    if (!gdkWindow) return;
    // The loop shows the menu after the click's signal has returned, so there is no current
    // event to place it by: the pointer's position is asked for instead.
    GdkRectangle rect{0, 0, 1, 1};
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(gdkWindow));
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer) gdk_window_get_device_position(gdkWindow, pointer, &rect.x, &rect.y, nullptr);
    // Without a triggering event GTK has no device to grab and leaves the menu unmapped, so the
    // menu gets a button press of its own at the pointer. Its time is 0: GTK takes a release
    // within half a second of the trigger's time for the end of a quick click and otherwise
    // closes the menu on it, but a right click is reported once its button is up, so the next
    // release is the one of a click on an entry, and it must act however quickly it comes.
    GdkEvent* trigger = gdk_event_new(GDK_BUTTON_PRESS);
    trigger->button.window = GDK_WINDOW(g_object_ref(gdkWindow));
    trigger->button.send_event = TRUE;
    trigger->button.time = GDK_CURRENT_TIME;
    trigger->button.x = rect.x;
    trigger->button.y = rect.y;
    trigger->button.button = GDK_BUTTON_SECONDARY;
    if (pointer) gdk_event_set_device(trigger, pointer);
    gtk_menu_popup_at_rect(GTK_MENU(m->shell), gdkWindow, &rect, GDK_GRAVITY_NORTH_WEST,
                           GDK_GRAVITY_NORTH_WEST, trigger);
    gdk_event_free(trigger);
}

void ClosePopupMenu(int menu) {
    MenuRecord* m = FindMenu(menu);
    if (m && m->popup) gtk_menu_popdown(GTK_MENU(m->shell));
}

bool IsPopupMenuShown(int menu) {
    MenuRecord* m = FindMenu(menu);
    return m && m->popup && gtk_widget_get_visible(m->shell);
}

std::vector<MenuEntry> MenuEntries(int menu) {
    std::vector<MenuEntry> out;
    MenuRecord* m = FindMenu(menu);
    if (!m) return out;
    auto walk = [&out](GtkWidget* shell, const std::string& title) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
        for (GList* l = children; l; l = l->next) {
            GtkWidget* child = GTK_WIDGET(l->data);
            MenuEntry e;
            e.title = title;
            if (GTK_IS_SEPARATOR_MENU_ITEM(child)) {
                e.separator = true;
            } else {
                auto* r = static_cast<ItemRecord*>(g_object_get_data(G_OBJECT(child), kItemKey));
                e.item = r ? r->item : -1;
                if (r) {
                    e.text = r->text;
                } else if (const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(child))) {
                    e.text = label;
                }
                e.enabled = gtk_widget_get_sensitive(child);
                e.checked = GTK_IS_CHECK_MENU_ITEM(child) &&
                            gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(child));
                GtkWidget* label = gtk_bin_get_child(GTK_BIN(child));
                guint key = 0;
                GdkModifierType mods{};
                if (GTK_IS_ACCEL_LABEL(label)) {
                    gtk_accel_label_get_accel(GTK_ACCEL_LABEL(label), &key, &mods);
                }
                if (key) {
                    gchar* shown = gtk_accelerator_get_label(key, mods);
                    e.shortcut = shown;
                    g_free(shown);
                }
            }
            out.push_back(e);
        }
        g_list_free(children);
    };
    if (m->popup) {
        walk(m->shell, "");
    } else {
        GList* tops = gtk_container_get_children(GTK_CONTAINER(m->shell));
        for (GList* l = tops; l; l = l->next) {
            GtkWidget* top = GTK_WIDGET(l->data);
            GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(top));
            if (sub) walk(sub, gtk_menu_item_get_label(GTK_MENU_ITEM(top)));
        }
        g_list_free(tops);
    }
    return out;
}

std::vector<std::string> MenuTitles(int menu) {
    std::vector<std::string> out;
    MenuRecord* m = FindMenu(menu);
    if (!m || m->popup) return out;
    GList* tops = gtk_container_get_children(GTK_CONTAINER(m->shell));
    for (GList* l = tops; l; l = l->next)
        out.push_back(gtk_menu_item_get_label(GTK_MENU_ITEM(l->data)));
    g_list_free(tops);
    return out;
}

void AddKeyboardShortcut(int window, int shortcut, int item) {
    WindowData* w = FindWindow(window);
    if (!w) return;
    auto [it, fresh] = g_shortcuts.try_emplace(window);
    if (fresh) {
        g_signal_connect(w->widget, "key-press-event", G_CALLBACK(OnWindowKey),
                         GINT_TO_POINTER(window));
    }
    // Shortcuts are kept with the key in upper case, as the key presses are compared.
    int normal = (shortcut & ~0x0FFFFFFF) | KeyOf(shortcut);
    if (auto old = it->second.find(normal); old != it->second.end()) {
        LabelWindowShortcut(window, 0, old->second);
    }
    it->second[normal] = item;
    LabelWindowShortcut(window, normal, item);
}

void RemoveKeyboardShortcut(int window, int shortcut) {
    auto it = g_shortcuts.find(window);
    if (it == g_shortcuts.end()) return;
    auto s = it->second.find((shortcut & ~0x0FFFFFFF) | KeyOf(shortcut));
    if (s == it->second.end()) return;
    LabelWindowShortcut(window, 0, s->second);
    it->second.erase(s);
}

int KeyboardShortcutItem(int window, int shortcut) {
    auto it = g_shortcuts.find(window);
    if (it == g_shortcuts.end()) return -1;
    auto s = it->second.find((shortcut & ~0x0FFFFFFF) | KeyOf(shortcut));
    return s == it->second.end() ? -1 : s->second;
}

void FreeWindowMenus(int window) {
    g_shortcuts.erase(window);
    std::vector<int> bars;
    for (auto& [n, m] : g_menus) {
        if (!m.popup && m.window == window) bars.push_back(n);
    }
    for (int n : bars) FreeMenu(n);
}

namespace testing {

void SimulateKey(int window, int shortcut) {
    WindowData* w = FindWindow(window);
    if (!w) return;
    gtk_widget_realize(w->widget);
    GdkWindow* gdkWindow = gtk_widget_get_window(w->widget);
    GdkDisplay* display = gdk_window_get_display(gdkWindow);
    GdkSeat* seat = gdk_display_get_default_seat(display);
    guint keyval = static_cast<guint>(shortcut & 0x0FFFFFFF);
    if (!(shortcut & ShortcutShift)) keyval = gdk_keyval_to_lower(keyval);
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count);
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* ev = gdk_event_new(type);
        ev->key.window = GDK_WINDOW(g_object_ref(gdkWindow));
        ev->key.send_event = TRUE;
        ev->key.time = GDK_CURRENT_TIME;
        ev->key.keyval = keyval;
        ev->key.state = ModifierMask(shortcut);
        if (count > 0) {
            ev->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
            ev->key.group = static_cast<guint8>(keys[0].group);
        }
        if (seat) gdk_event_set_device(ev, gdk_seat_get_keyboard(seat));
        gtk_main_do_event(ev);
        gdk_event_free(ev);
    }
    g_free(keys);
}

int LastDisplayedPopupMenu() { return g_lastPopup; }

void ActivateMenuItem(int menu, int item) {
    if (ItemRecord* r = FindItem(menu, item)) gtk_menu_item_activate(GTK_MENU_ITEM(r->widget));
}

}  // namespace testing

}  // namespace tk
