// Shared bookkeeping of the toolkit layer's own files: the record behind a numbered window.
#pragma once
#include <string>
#include <vector>

#include "toolkit/toolkit.h"

namespace tk {

struct StatusField {
    GtkWidget* label;
    std::string text;
};

struct WindowData {
    int number = -1;
    GtkWidget* widget = nullptr;   // the GtkWindow
    GtkWidget* box = nullptr;      // vertical box: menu bar, gadget area, status bar
    GtkWidget* content = nullptr;  // GtkFixed holding the gadgets
    GtkWidget* menuBar = nullptr;
    GtkWidget* statusBar = nullptr;
    std::vector<StatusField> statusFields;
    std::string title;
    unsigned flags = 0;
    int x = 0, y = 0, width = 0, height = 0;
    // The last geometry seen while the window was neither minimized nor maximized.
    int normalX = 0, normalY = 0, normalWidth = 0, normalHeight = 0;
    unsigned normalCommit = 0;  // GLib source that takes the geometry as normal once settled
    WindowState state = WindowNormal;
};

WindowData* FindWindow(int window);

}  // namespace tk
