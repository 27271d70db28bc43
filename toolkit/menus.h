// Numbered menus: a window's menu bar and popup menus, their items, and the keyboard shortcuts of
// a window. Choosing an item or pressing a shortcut queues EventMenu with the item number.
#pragma once
#include <string>
#include <vector>

namespace tk {

// A window's menu bar. Menus are numbered apart from windows and gadgets; making a menu with a
// number in use replaces the old one. Returns false when the window does not exist.
bool CreateMenu(int menu, int window);
// A popup menu, shown with DisplayPopupMenu; it needs no window to be made.
bool CreatePopupMenu(int menu);
// First number handed out for menus made inside library procedures.
constexpr int kFirstDynamicMenu = 1 << 20;
// The first menu number from kFirstDynamicMenu up that no menu has.
int AllocateMenuNumber();
bool IsMenu(int menu);
void FreeMenu(int menu);

// Building, in the order the entries appear. A title opens a new drop-down of a menu bar.
void MenuTitle(int menu, const std::string& title);
// A text with a TAB shows its part after the TAB (the item's keys) at the right; MenuEntries
// reports the text as given. A checkable item can show a check mark (SetMenuItemState); choosing it
// does not change the mark: the program sets it.
void MenuItem(int menu, int item, const std::string& text, bool checkable = false);
void MenuBar(int menu);  // a separator line

void DisableMenuItem(int menu, int item, bool disabled);
bool IsMenuItemDisabled(int menu, int item);
void SetMenuItemState(int menu, int item, bool checked);
bool GetMenuItemState(int menu, int item);

// Shows a popup menu at the mouse position over the window; the items chosen there are events
// of that window.
void DisplayPopupMenu(int menu, int window);
// Takes a shown popup menu down again.
void ClosePopupMenu(int menu);
bool IsPopupMenuShown(int menu);

// An entry of a built menu, read back from the widgets themselves.
struct MenuEntry {
    std::string title;  // the drop-down it is in ("" in a popup menu)
    int item = -1;      // -1 for a separator
    std::string text;
    bool separator = false;
    bool enabled = true;
    bool checked = false;
    std::string shortcut;  // the window's shortcut shown beside the text ("Ctrl+N"), or ""
};
std::vector<MenuEntry> MenuEntries(int menu);
std::vector<std::string> MenuTitles(int menu);

// Keyboard shortcuts: a key (a character or one of the Key constants) with modifiers.
enum ShortcutModifier : int {
    ShortcutShift = 1 << 28,
    ShortcutControl = 1 << 29,
    ShortcutAlt = 1 << 30,
};
enum Key : int {
    KeyEscape = 0xff1b,
    KeyReturn = 0xff0d,
    KeyPadEnter = 0xff8d,
    KeyTab = 0xff09,
    KeySpace = 0x20,
    KeyF1 = 0xffbe,
    KeyF3 = 0xffc0,
    KeyLeft = 0xff51,
    KeyUp = 0xff52,
    KeyRight = 0xff53,
    KeyDown = 0xff54,
    KeyPageUp = 0xff55,
    KeyPageDown = 0xff56,
};
// Pressing the shortcut in the window queues EventMenu with the item number, before any gadget
// of the window sees the key; KeyReturn also answers the keypad's Enter. The same shortcut again
// replaces the item.
void AddKeyboardShortcut(int window, int shortcut, int item);
void RemoveKeyboardShortcut(int window, int shortcut);
// The item of a shortcut, or -1.
int KeyboardShortcutItem(int window, int shortcut);

// Forgets the window's menu bar and shortcuts (the window is going away).
void FreeWindowMenus(int window);

namespace testing {
// Delivers a key press and release to the window as the keyboard would (a shortcut code).
void SimulateKey(int window, int shortcut);
// The popup menu shown last (-1: none yet).
int LastDisplayedPopupMenu();
// Chooses the item as a click on it would.
void ActivateMenuItem(int menu, int item);
}  // namespace testing

}  // namespace tk
