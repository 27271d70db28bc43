// Desktop metrics (the monitors GDK reports, the primary one first) and the normal geometry that
// a window keeps while it is maximized or minimized.
#pragma once

namespace tk {

// Number of desktops; 0 without a display.
int DesktopCount();
// Size of a desktop in pixels; 0 for a desktop that does not exist.
int DesktopWidth(int desktop);
int DesktopHeight(int desktop);
// Position of a desktop's top-left corner in screen coordinates; 0 for one that does not exist.
int DesktopX(int desktop);
int DesktopY(int desktop);

// The outer position and inner size the window had when it was last neither minimized nor
// maximized (its current geometry while it is normal). False for an unknown window.
bool WindowNormalGeometry(int window, int& x, int& y, int& width, int& height);

// Called when the program places a normal window: the place it asks for (kNone keeps the current
// value) becomes the normal geometry at once, and what has not settled yet is dropped.
void NoteWindowPlacedNormal(int window, int x, int y, int width, int height);

// Moves the window so that its outer size is centred in the work area of desktop 0; a hidden
// window takes the place when it is shown.
void CentreWindowOnDesktop(int window);

// Called by the window handlers when the geometry or the state changed: the normal geometry
// follows the window once the change has settled, and never takes a size that the window got
// on its way to being maximized or minimized.
void NoteWindowGeometryChange(int window);

}  // namespace tk
