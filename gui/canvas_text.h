// The rich-text canvas: a gadget extension object (type 2) showing a markup text
// (gui/markup_text.h) as one line, as lines split at line feeds or word-wrapped, with margins,
// colours, a font and the alignment of the whole block. It has no scrolling and no interaction.
#pragma once
#include <cstdint>
#include <string>

struct CanvasTextData {
    int64_t canvas = 0;
    std::string text;
    int32_t marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
    uint32_t backColour = 0xFFFFFF;
    uint32_t frontColour = 0;
    int64_t font = 0;
    uint8_t hAlign = 10;  // 10 left, 11 centre, 12 right
    uint8_t vAlign = 14;  // 14 top, 15 middle, 16 bottom
    uint8_t multiLine = 0;
    uint8_t wordWrap = 0;
};

// "Arial" and "Courier New" at 8 points, loaded by InitCanvasLibrary.
extern int64_t CanvasDefaultFont;
extern int64_t CanvasMonospaceFont;

// Gadget -1 makes a new number. Returns the new number for -1, else the container's native
// handle (never 0); 0 when the window does not exist. The first drawing happens at the next
// dispatcher call.
int64_t CanvasTextGadget(int64_t window, int64_t gadget, int32_t x, int32_t y, int32_t width,
                         int32_t height, const std::string& text, uint64_t flags);

// The inner canvas of the rich-text canvas object `gadget` (the gadget that takes the keyboard
// focus and that screen readers reach), or -1 when gadget holds none.
int CanvasTextCanvas(int64_t gadget);

// The start-up of markup drawing and extension objects: tab size 7, an empty carry state, an
// empty registry and the two canvas fonts.
void InitCanvasLibrary();
