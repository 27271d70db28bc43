// The area in which a window's gadgets are placed: a fixed container whose requested size is
// only what is set on it, not the extent of its children. A window whose gadgets the program
// moves (to follow the window's size) can then be made smaller again before they move.
#pragma once

typedef struct _GtkWidget GtkWidget;

namespace tk {

GtkWidget* NewFixedArea();

}  // namespace tk
