// The main window (window 0): gadgets, menus, popup menus, shortcuts and the status bar.
#pragma once

void OpenMainWindow();
