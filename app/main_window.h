// The main window (window 0): its gadgets, menu, status bar, popup menus and shortcuts.
#pragma once

// Builds window 0 with its status bar, menu and gadgets 0 to 23 (17 and 23 ticked). The window
// opens centred on the screen, so x and y have no effect. Returns 0.
int OpenMainWindow(int x, int y, int width, int height);
// The set-up that follows OpenMainWindow: minimum size, fonts and states, keyboard shortcuts,
// the items that stay disabled, and the cheat-sheet window with its picture.
void SetUpMainWindow();
// The three popup menus; they need no window and are made before the main window.
void CreatePopupMenus();
// Shows a popup menu on the main window at the mouse position.
void ShowPopupMenu(int popupMenu);
