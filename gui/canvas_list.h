// The list canvas: a gadget extension object (type 5) showing a list of markup lines
// (gui/markup_text.h) on a canvas with a vertical and a horizontal scroll bar, scrolled by the
// bars, the wheel and the arrow and page keys, with a selection made by dragging with the left
// button. Clicks and double clicks reach the application as gadget events of its own number.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct CanvasListData {
    int64_t canvas = 0;
    int64_t verticalScrollBar = 0, horizontalScrollBar = 0;
    std::vector<std::string> items;
    int32_t marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
    uint32_t backColour = 0xFFFFFF;
    uint32_t frontColour = 0;
    int64_t font = 0;
    uint8_t selectionMode = 10;  // 10 none, 11 one item, other values a range
    uint32_t separatorColour = 0xFFFFFF;
    int32_t lineHeight = 0;  // 0: from the first item
    // The mouse: times on the elapsed clock and positions in the canvas.
    struct Sample {
        int64_t time = 0;
        int32_t x = 0, y = 0;
    };
    Sample leftPress, leftRelease, rightPress, rightRelease, movement;
    uint8_t inside = 0;
    uint8_t selectionActive = 0;
    int64_t selectionStart = 0, selectionEnd = 0;
    int64_t widestItem = 0;
};

// Gadget -1 makes a new number; the items are copied. Returns the new number for -1, else the
// container's native handle (never 0); 0 when the window does not exist. The item methods
// (GetGadgetExtensionItemText and the others of gui/gadget_extension.h): an index outside the list
// reads the empty text and sets nothing; a position beyond the end, or below -1, appends.
int64_t CanvasListGadget(int64_t window, int64_t gadget, int32_t x, int32_t y, int32_t width,
                         int32_t height, const std::vector<std::string>& items, uint64_t flags);
