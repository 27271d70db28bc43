// Numbered toolbars: a row of picture buttons under a window's menu bar. Clicking a button
// queues EventMenu with the button's number, as a menu item does.
#pragma once
#include <cstdint>
#include <string>

typedef struct _cairo_surface cairo_surface_t;

namespace tk {

// Flags of CreateToolBar. Without a text flag the buttons show their pictures alone; the
// large-picture bit is the caller's to read (the pictures are shown at their own size).
enum ToolBarFlags : unsigned {
    ToolBarLarge = 1u << 1,
    ToolBarText = 1u << 2,        // the label under the picture
    ToolBarInlineText = 1u << 3,  // the label beside the picture
};
// Button modes of ToolBarImageButton.
enum ToolBarButtonMode : int { ToolBarButtonNormal = 0, ToolBarButtonToggle = 1 };

// Makes a toolbar for the window, between its menu bar and its gadgets, replacing one the window
// has; the window's gadget area keeps its size. The toolbar becomes the current one, to which
// buttons are added. Returns its number (handed out when toolbar is kNone), or -1 when the
// window does not exist.
int CreateToolBar(int toolbar, int window, unsigned flags = 0);
bool IsToolBar(int toolbar);
// The toolbar's native handle (its widget's address as a number), 0 for no toolbar.
int64_t ToolBarID(int toolbar);
void FreeToolBar(int toolbar);
// Adds a button with the image's picture to the current toolbar; the button keeps its own
// reference to the picture, so the image may be freed afterwards. text is the button's label
// ("" for none). False when there is no current toolbar or no such image.
bool ToolBarImageButton(int button, int image, int mode = ToolBarButtonNormal,
                        const std::string& text = "");
// Adds a separator line to the current toolbar.
void ToolBarSeparator();
// The height the toolbar takes in its window; 0 for a toolbar that does not exist.
int ToolBarHeight(int toolbar);

namespace testing {
// The picture a button of the current toolbar shows, or null.
cairo_surface_t* ToolBarButtonPicture(int button);
// Clicks a button of the current toolbar as the pointer would.
void ClickToolBarButton(int button);
}  // namespace testing

}  // namespace tk
