// The cheat-sheet window and the picture it shows.
#include "app/cheat_sheet.h"

#include "app/app_state.h"
#include "app/gadget_numbers.h"
#include "resources/resources.h"
#include "toolkit/desktop.h"
#include "toolkit/gadget_kinds.h"
#include "toolkit/images.h"
#include "toolkit/menus.h"
#include "toolkit/toolkit.h"

// The window opens invisible, and its scroll area starts with an 800 by 600 inner size that
// SetUpCheatsheet replaces with the picture's own size. The result is 0 whether or not the window
// opened.
int OpenCheatsheetWindow() {
    const int w = gadget::CheatSheetWindow;
    if (tk::OpenWindow(w, 228, 105, 400, 300, "Cheatsheet",
                       tk::WindowSystemMenu | tk::WindowSizeGadget | tk::WindowMinimizeGadget |
                           tk::WindowMaximizeGadget | tk::WindowScreenCentered |
                           tk::WindowInvisible)) {
        tk::ScrollAreaGadget(gadget::CheatSheetArea, w, 0, 0, 400, 300, 800, 600, 10,
                             tk::ScrollAreaBorderless);
    }
    return 0;
}

void SetUpCheatsheet() {
    if (const EmbeddedResource* picture = FindEmbeddedResource("cheatsheet.png")) {
        CheatsheetImage = tk::CatchImage(static_cast<int>(tk::kNone), picture->data, picture->size);
    }
    // CheatsheetImage keeps -1 when the resource is absent or does not decode, and the area exists
    // only if OpenCheatsheetWindow ran first and succeeded. Without both, the window stays an
    // empty scroll area.
    if (CheatsheetImage >= 0 && tk::IsGadget(gadget::CheatSheetArea)) {
        int width = tk::ImageWidth(CheatsheetImage);
        int height = tk::ImageHeight(CheatsheetImage);
        // Opening the area's gadget list makes the image gadget a child of the scroll area, so it
        // scrolls with it. Closing the list afterwards keeps later gadgets out of the area.
        tk::OpenGadgetList(gadget::CheatSheetArea);
        CheatsheetImageGadget =
            tk::ImageGadget(static_cast<int>(tk::kNone), gadget::CheatSheetWindow, 0, 0, width,
                            height, CheatsheetImage);
        tk::CloseGadgetList();
        // The inner size equals the picture, so a 1200 by 900 picture scrolls inside the 400 by
        // 300 view, and no blank margin is left beyond its edges.
        tk::SetGadgetAttribute(gadget::CheatSheetArea, tk::AttributeScrollAreaInnerWidth, width);
        tk::SetGadgetAttribute(gadget::CheatSheetArea, tk::AttributeScrollAreaInnerHeight, height);
    }
    // Escape raises menu item HideCheatSheet, which the event loop's menu dispatch turns into
    // HideCheatsheet.
    tk::AddKeyboardShortcut(gadget::CheatSheetWindow, tk::KeyEscape, menu::HideCheatSheet);
}

void ShowCheatsheet() {
    // Centred at every showing, also after a layout of an earlier run put the hidden window at
    // the place it had then; one already shown only comes to the front.
    if (tk::IsWindowHidden(gadget::CheatSheetWindow)) {
        tk::CentreWindowOnDesktop(gadget::CheatSheetWindow);
    }
    // Sticky keeps the window above the main window while it is shown. Activating it lets its
    // Escape shortcut reach it.
    tk::HideWindow(gadget::CheatSheetWindow, false);
    tk::StickyWindow(gadget::CheatSheetWindow, true);
    tk::SetActiveWindow(gadget::CheatSheetWindow);
}

void HideCheatsheet() {
    // This undoes ShowCheatsheet in reverse order, and the main window gets the keyboard back.
    tk::StickyWindow(gadget::CheatSheetWindow, false);
    tk::HideWindow(gadget::CheatSheetWindow, true);
    tk::SetActiveWindow(gadget::MainWindow);
}
