// Waits for GTK to have laid out and painted every shown window, by the order of its frames
// rather than by a time span: a loaded machine then only makes the wait longer.
#pragma once

namespace testsupport {

// Runs the GTK main loop until each mapped toplevel window has finished two frames after the
// call (so a size queued by the first frame's layout is painted by the second), then handles
// what is still pending. A guard of a few seconds ends the wait for a window whose frames are
// held back, so that a broken window fails its test instead of hanging it.
void SettleWindows();

}  // namespace testsupport
