// A window's toolbar with buttons that carry the program's fifteen standard pictures, at their
// own 16 x 16 size or, when the toolbar asked for large pictures, scaled up on a 36 x 28 canvas.
#pragma once
#include <cstdint>
#include <string>

// 2 when the last toolbar was made with the large-picture bit (2) of its flags, else 0; it
// applies to every button added afterwards, whatever toolbar it goes to.
extern int64_t ToolBarLargeIcons;

// Makes a toolbar for the window (toolbar -1 or kNone: a new number) and notes the large-picture
// bit. Returns the new number for -1 or kNone, else the toolbar's native handle (never 0); 0 when
// it could not be made.
int64_t CreateToolBarScaled(int64_t toolbar, int64_t window, int64_t flags);
// Adds a button numbered `button` (delivered as a menu event) with standard picture icon (0 to
// 14) to the current toolbar; mode 0 normal, 1 toggle; text its label ("" none). An icon outside
// 0 to 14 adds nothing. Returns 1 when a button was added, else 0.
int64_t ToolBarStandardIconButton(int64_t button, int64_t icon, int64_t mode,
                                  const std::string& text);

// The embedded file name of standard picture icon ("toolbar-07.png"), "" outside 0 to 14.
std::string ToolBarIconName(int64_t icon);
