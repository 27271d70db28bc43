// The overview strip of an editor as an image: reads the editor's lines, styles and indicators
// in bulk, lays the strip out (editor/styles_map_layout.h) and draws its boxes into a new image
// that replaces the previous strip image. Showing the image is left to the caller.
#pragma once
#include <cstdint>

#include "editor/styles_map_layout.h"

// The image of the latest render (kNone before the first); one for all editors.
extern int StylesMapImage;

// Draws a filled box (colour 0x00BBGGRR) on the image a render is drawing. Positions and sizes
// pass through the desktop scaling, which leaves them unchanged here. Returns 0.
int64_t BoxDPI(int64_t x, int64_t y, int64_t width, int64_t height, int64_t colour);

// Renders the strip of the editor: 20 pixels wide and as high as the editor gadget, every
// stretch at least minSegment pixels high. freeOld frees StylesMapImage first; info (may be
// null) excludes and orders styles and indicators; mode bit 0 draws row by row. Returns the new
// image, which becomes StylesMapImage.
int Scintilla_RenderStylesMap(int64_t gadget, int64_t minSegment, uint8_t freeOld,
                              const StylesMapInfo* info, int64_t mode);

// Gives every byte of the editor style 0, restyling only the stretches that have another style:
// a document of many megabytes with a few styled matches is not restyled byte by byte.
void Scintilla_ClearStyles(int64_t gadget);

// What the strip of the editor is made from, read in bulk; indicators that info excludes are
// not read.
StylesMapSource ReadStylesMapSource(int64_t gadget, const StylesMapInfo* info);
