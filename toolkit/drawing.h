// 2D drawing on an output: a canvas gadget's backing image or a numbered image. Text is measured
// and drawn through Pango in a numbered font; colours are 0x00BBGGRR (red in the low byte).
// Measuring and drawing outside a started drawing give 0 and draw nothing. The canvas gadget
// itself lives in toolkit/canvas_gadgets.h.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace tk {

struct DrawingOutput {
    enum Kind { None, Canvas, Image } kind = None;
    int number = -1;
};
DrawingOutput CanvasOutput(int gadget);
DrawingOutput ImageOutput(int image);

// False, and nothing started, for a gadget that is no canvas or an image that does not exist.
// A drawing already started is stopped first.
bool StartDrawing(DrawingOutput output);
// Ends the drawing; a canvas shows what was drawn at its next repaint (no program event).
void StopDrawing();
int OutputWidth();
int OutputHeight();

// The font of the following text: a numbered font of toolkit/fonts.h; -1, or a number that names
// no loaded font, is the default font (the desktop's, "Sans 10" without a display).
void DrawingFont(int font);
// Whole pixels of the text's logical extents in the current font.
int TextWidth(std::string_view text);
int TextHeight(std::string_view text);

enum DrawingModeFlags : int { DrawTransparent = 0, DrawOpaque = 1 };
// Opaque: text is drawn on its background colour, clipped to its logical extents.
void DrawingMode(int mode);
// The text's logical top-left corner at x, y.
void DrawText(int x, int y, std::string_view text, uint32_t front, uint32_t back = 0xFFFFFF);
void Box(int x, int y, int width, int height, uint32_t color);
// Both end points are drawn.
void Line(int x1, int y1, int x2, int y2, uint32_t color);
// The image drawn over the output with its alpha channel.
void DrawAlphaImage(int image, int x, int y);

// A new numbered image of the text's logical size holding the text in the font (the default
// font as DrawingFont says) in front on back: the pixels that DrawText in opaque mode makes.
// Returns -1 for a text of no width or height. Needs no started drawing.
int RenderTextImage(std::string_view text, int font, uint32_t front, uint32_t back);

// The number parser of drawing values: an optional "-", then "$" and hexadecimal digits or
// decimal digits, up to the first other character; no digits give 0.
int64_t ParseNumber(std::string_view text);

}  // namespace tk
