// The GUI library's modal list requester: its resources, made once at start-up. (The requester
// itself is built on the list notation, gui/list_notation.h, and the rules of
// gui/list_requester_rows.h.)
#pragma once
#include <cstdint>

// The size in pixels of a list requester window without stored geometry.
extern int64_t ListIconRequesterDefaultWidth;
extern int64_t ListIconRequesterDefaultHeight;
// The check-box buttons' pictures: a box with a tick, an empty box, and two overlapping boxes
// with a tick in the front one; -1 until InitListIconRequester.
extern int CheckAllImage;
extern int UncheckAllImage;
extern int CheckInverseImage;

// Decodes the three pictures from the embedded data and sets the default size 400 x 300.
void InitListIconRequester();
