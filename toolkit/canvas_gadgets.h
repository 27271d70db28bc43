// Gadgets that library procedures build composite gadgets from: a container with an area of its
// own, and a canvas that shows a backing image the program draws into (toolkit/drawing.h).
#pragma once
#include <cstdint>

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
// change of size. CanvasKeyboard: it can take the keyboard focus (SetActiveGadget).
int CanvasGadget(int number, int window, int x, int y, int width, int height, unsigned flags = 0);

// The colours of containers and canvases, 0x00BBGGRR; kNone returns to the theme's colour, which
// is also what Get reports for a gadget without one.
enum GadgetColorType : int { GadgetFrontColor = 1, GadgetBackColor = 2 };
void SetGadgetColor(int gadget, GadgetColorType type, int64_t color);
int64_t GetGadgetColor(int gadget, GadgetColorType type);

// The canvas's backing image, of the gadget's current size (made anew, white, when the size
// changed); null for anything that is no canvas.
cairo_surface_t* CanvasImage(int gadget);
// Queues a repaint of the canvas after a drawing into its backing image.
void CanvasDrawn(int gadget);

}  // namespace tk
