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
    GtkWidget* box = nullptr;      // vertical box: menu bar, toolbar, gadget area, status bar
    GtkWidget* content = nullptr;  // GtkFixed holding the gadgets
    GtkWidget* menuBar = nullptr;
    GtkWidget* toolBar = nullptr;
    GtkWidget* statusBar = nullptr;
    std::vector<StatusField> statusFields;
    std::string title;
    unsigned flags = 0;
    int x = 0, y = 0, width = 0, height = 0;
    // The last geometry seen while the window was neither minimized nor maximized.
    int normalX = 0, normalY = 0, normalWidth = 0, normalHeight = 0;
    // The geometry seen last while normal, and since when (-1: none waiting to settle).
    int pendingX = 0, pendingY = 0, pendingWidth = 0, pendingHeight = 0;
    int64_t pendingSince = -1;
    WindowState state = WindowNormal;
    bool keepAbove = false;
    int color = -1;  // background colour 0xRRGGBB, -1 for the theme's
};

WindowData* FindWindow(int window);
// Resizes the window so that its gadget area keeps the inner size it has on record; used when
// a menu bar, toolbar or status bar is added around it.
void KeepInnerSize(WindowData& w);
// Forgets the gadgets of a window that is being closed (its widgets go with the window).
void FreeWindowGadgets(int window);
// Runs a requester dialog modally, transient for the window that opened it (the active window,
// else the first one shown), and returns its response. After a termination signal (see
// WatchEndSignals) it returns GTK_RESPONSE_DELETE_EVENT, as if the dialog had been closed.
int RunDialog(GtkWidget* dialog);
// Forgets the menu bar and shortcuts of a window that is being closed.
void FreeWindowMenus(int window);
// Forgets the toolbar of a window that is being closed.
void FreeWindowToolBar(int window);
// Queues a gadget event of the type for the gadget's window (toolkit/gadgets.cpp).
void QueueGadgetEventOf(int gadget, int type);
// The combo box's text and its setting without a change event (toolkit/combo_gadget.cpp).
std::string ComboBoxText(int gadget);
void SetComboBoxText(int gadget, const std::string& text);

}  // namespace tk
