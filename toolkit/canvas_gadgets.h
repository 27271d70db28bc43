// Gadgets that library procedures build composite gadgets from: a container with an area of its
// own, a canvas that shows a backing image the program draws into (toolkit/drawing.h) and passes
// on the pointer, wheel and keys, a scroll bar, and a multi-line text field.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/gadgets.h"

typedef struct _cairo_surface cairo_surface_t;

namespace tk {

// Flags of ContainerGadget.
enum ContainerFlags : unsigned { ContainerFlatBorder = 1u << 0 };
// Flags of CanvasGadget.
enum CanvasFlags : unsigned { CanvasKeyboard = 1u << 0 };

// Each creator returns the gadget's number (handed out when `number` is kNone), or -1 when the
// window does not exist.
// A fixed area; new gadgets go into it between OpenGadgetList and CloseGadgetList.
int ContainerGadget(int number, int window, int x, int y, int width, int height,
                    unsigned flags = 0);
// A drawing area showing a backing image of the gadget's size, white when new and after every
// change of size. CanvasKeyboard: it can take the keyboard focus (SetActiveGadget). Pointer,
// button, wheel and key input queue gadget events of the canvas (EventTypeMouseEnter to
// EventTypeKeyDown); GetGadgetAttribute with AttributeMouseX, AttributeMouseY,
// AttributeWheelDelta and AttributeKey reads them from the current event. A double press is two
// button-downs; two notches or two key strokes are two events (none merges with the one before).
int CanvasGadget(int number, int window, int x, int y, int width, int height, unsigned flags = 0);
// The keys (key symbols such as KeyUp) that the canvas's owner handles: they end with the canvas.
// Every key still queues EventTypeKeyDown, but the others then go on to the window as well, so
// that Tab, Shift+Tab and Ctrl+Tab move the focus on and the window's shortcuts act. None until
// set.
void SetCanvasKeys(int gadget, const std::vector<int>& keys);
// A scroll bar whose state runs from the minimum to maximum - pageLength + 1 (to the maximum for
// a page length of 0). The minimum, maximum and page length are attributes; a maximum below the
// minimum counts as the minimum, a page length below 0 as 0. A move by the user delivers
// EventTypeChange; SetGadgetState clamps to the range and queues nothing.
int ScrollBarGadget(int number, int window, int x, int y, int width, int height, int minimum,
                    int maximum, int pageLength, bool vertical);
// A text field of several lines (Get/SetGadgetText); typing delivers EventTypeChange.
int MultiLineTextGadget(int number, int window, int x, int y, int width, int height,
                        const std::string& text = "");

// The colours of containers, canvases and scroll bars, 0x00BBGGRR; kNone returns to the theme's
// colour, which is also what Get reports for a gadget without one.
enum GadgetColorType : int { GadgetFrontColor = 1, GadgetBackColor = 2 };
void SetGadgetColor(int gadget, GadgetColorType type, int64_t color);
int64_t GetGadgetColor(int gadget, GadgetColorType type);

// The canvas's backing image, of the gadget's current size (made anew, white, when the size
// changed); null for anything that is no canvas.
cairo_surface_t* CanvasImage(int gadget);
// Queues a repaint of the canvas after a drawing into its backing image.
void CanvasDrawn(int gadget);

enum GadgetCursor : int { CursorDefault = 0, CursorCross, CursorHand, CursorIBeam };
// The pointer's shape over a canvas.
void SetGadgetCursor(int gadget, GadgetCursor cursor);
GadgetCursor GetGadgetCursor(int gadget);

namespace testing {
// Real GDK events delivered to a canvas's widget, as the pointer and keyboard would deliver them.
enum CanvasInput {
    CanvasEnter,
    CanvasLeave,
    CanvasMotion,
    CanvasPress,
    CanvasRelease,
    CanvasScroll,
    CanvasKey
};
// detail: the button (1 left, 3 right) of a press or release, the notches of a scroll (+1 up,
// -1 down), the key code of a key.
void SimulateCanvasInput(int gadget, CanvasInput input, int x, int y, int detail = 0);
// A move of a scroll bar as the user makes it.
void SimulateScroll(int gadget, int64_t state);
}  // namespace testing

}  // namespace tk
