// Builds the main window.
#include "app/main_window.h"

#include "app/gadget_numbers.h"
#include "toolkit/toolkit.h"

void OpenMainWindow() {
    tk::OpenWindow(gadget::MainWindow, 392, 141, 800, 600, "Tekavo",
                   tk::WindowSystemMenu | tk::WindowSizeGadget | tk::WindowMinimizeGadget |
                       tk::WindowMaximizeGadget);
    tk::CreateStatusBar(gadget::MainWindow);
    tk::AddStatusBarField(gadget::MainWindow, 250);
    tk::AddStatusBarField(gadget::MainWindow, 200);
    tk::AddStatusBarField(gadget::MainWindow, 330);
}
