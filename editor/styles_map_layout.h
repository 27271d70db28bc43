// The overview strip of an editor worked out without a display: which styles and indicators
// each line holds, how their stretches group and give way to each other, and the boxes (or
// one-pixel rows) that make up the 20-pixel-wide strip image. Reading the editor (line
// geometry, styles and indicator runs in bulk, colours) and drawing the boxes into an image
// are left to the caller.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// How one style or indicator behaves in the strip. Entries name a style (isIndicator 0) or
// an indicator (isIndicator 1) of the editor; an entry applies to exactly the one it names.
struct StylesMapEntry {
    int64_t id = 0;
    uint8_t isIndicator = 0;
    int64_t priority = 0;     // among colliding subordinate entries the lowest wins
    uint8_t exclude = 0;      // never drawn
    uint8_t subordinate = 0;  // gives way to any colliding entry that is not subordinate
};

struct StylesMapInfo {
    std::vector<StylesMapEntry> entries;
};

// One document line in byte positions: SCI_POSITIONFROMLINE and SCI_GETLINEENDPOSITION.
// Both ends are looked at, so a stretch that covers the line end counts for the line.
struct StylesMapLine {
    int64_t start = 0;
    int64_t end = 0;
};

// A stretch of one style, byte positions [start, end). Style 0 is never drawn, so it need not
// be listed. Runs are in position order and do not overlap.
struct StyleRun {
    int64_t start = 0;
    int64_t end = 0;
    int64_t style = 0;
};

// A stretch [start, end) where an indicator's value is not 0 (SCI_INDICATORSTART and
// SCI_INDICATOREND walk them in bulk). Any order.
struct IndicatorRun {
    int64_t indicator = 0;
    int64_t start = 0;
    int64_t end = 0;
};

// Colours are 0x00BBGGRR.
struct StyleColours {
    int64_t fore = 0;
    int64_t back = 0xFFFFFF;
};

// What the strip is made from.
struct StylesMapSource {
    std::vector<StylesMapLine> lines;  // every line of the document, in order
    // The visual lines of every line; leave it empty when wrapping is off (one visual line each).
    std::vector<int64_t> wrapCounts;
    std::vector<StyleRun> styleRuns;
    std::vector<IndicatorRun> indicatorRuns;
    // SCI_STYLEGETFORE and SCI_STYLEGETBACK by style number; a style past the end is black on
    // white.
    std::vector<StyleColours> styleColours;
    // SCI_INDICGETFORE by indicator number; its size is the editor's indicator count, and runs
    // of indicators past it are not drawn.
    std::vector<int64_t> indicatorColours;
};

// A filled box on the strip, in drawing order (later boxes paint over earlier ones).
struct StylesMapBox {
    int64_t x = 0;
    int64_t y = 0;
    int64_t width = 0;
    int64_t height = 0;
    int64_t colour = 0;  // 0x00BBGGRR
};

// The strip image: white, width x height, with the boxes drawn on it in order.
struct StylesMapDrawing {
    int64_t width = 0;
    int64_t height = 0;
    std::vector<StylesMapBox> boxes;
};

inline constexpr int64_t kStylesMapWidth = 20;
inline constexpr int64_t kStylesMapRowByRow = 1;  // mode bit 0: one-pixel rows instead of boxes

// The strip for an editor imageHeight pixels high: every line's styles (not 0) and indicators
// become segments at the height the line takes among all visual lines, at least minSegment
// high; overlapping segments form groups whose elements share the width in columns, style
// columns with a fore-coloured stripe in their middle third. info (may be null) excludes
// entries and orders colliding ones. mode bit 0 draws each group row by row. A height of 0 or
// less gives a white 20 x 1 strip. Boxes lie inside the image: segments that start below it
// end the walk, and boxes reaching past the bottom are cut there. Boxes with no area are
// left out.
StylesMapDrawing LayoutStylesMap(const StylesMapSource& source, int64_t imageHeight,
                                 int64_t minSegment, const StylesMapInfo* info, int64_t mode);

// v to the nearest integer, a half to the even neighbour (2.5 -> 2, 7.5 -> 8).
int64_t RoundHalfEven(double v);

// Style runs from one style byte per position (as SCI_GETSTYLEDTEXT delivers them), style 0
// left out.
std::vector<StyleRun> StyleRunsFromBytes(std::span<const uint8_t> styles);

// The drawing as pixels, row by row, 0x00BBGGRR each: for images made without a drawing
// surface, and for checking a drawing.
std::vector<uint32_t> PaintStylesMap(const StylesMapDrawing& drawing);
