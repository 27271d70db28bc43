// The attributes that the canvas kinds of gadget extension objects share: 1 all four margins,
// 2 to 5 one margin each, 6 the background colour, 7 the text colour, 8 the font. Margins and
// colours take the low 32 bits of the value, the font all 64.
#pragma once
#include <algorithm>
#include <cstdint>

// The layout reads every length from an attribute within 0 to this many pixels (the coordinates
// of an X window are 16-bit), so its sums and differences stay far inside an int.
constexpr int64_t kCanvasLengthLimit = 32767;
// The margins as the layout reads them. A negative margin counts as 0: a canvas past its
// container's edges would draw over the gadgets beside it, at any size it is given.
struct UsableMargins {
    int left, top, right, bottom;
    template <class Data>
    explicit UsableMargins(const Data& d)
        : left(Margin(d.marginLeft)),
          top(Margin(d.marginTop)),
          right(Margin(d.marginRight)),
          bottom(Margin(d.marginBottom)) {}
    static int Margin(int64_t value) {
        return static_cast<int>(std::clamp<int64_t>(value, 0, kCanvasLengthLimit));
    }
};
// A container's width or height as the layout reads it: within 0 to kCanvasLengthLimit whatever
// the gadget was given, so that the places and sizes of its inner gadgets stay inside an int.
inline int ContainerLength(int value) {
    return static_cast<int>(std::clamp<int64_t>(value, 0, kCanvasLengthLimit));
}
// A size the layout worked out (in 64 bits) as the toolkit takes it: never below 0.
inline int LayoutSize(int64_t value) {
    return static_cast<int>(std::clamp<int64_t>(value, 0, INT32_MAX));
}

// Stores the value in the field the attribute selects; false for an attribute of the kind's own.
template <class Data>
bool SetCanvasAttribute(Data& d, int8_t attribute, int64_t value) {
    const auto margin = static_cast<int32_t>(value);
    switch (attribute) {
        case 1:
            d.marginLeft = d.marginTop = d.marginRight = d.marginBottom = margin;
            return true;
        case 2:
            d.marginLeft = margin;
            return true;
        case 3:
            d.marginTop = margin;
            return true;
        case 4:
            d.marginRight = margin;
            return true;
        case 5:
            d.marginBottom = margin;
            return true;
        case 6:
            d.backColour = static_cast<uint32_t>(value);
            return true;
        case 7:
            d.frontColour = static_cast<uint32_t>(value);
            return true;
        case 8:
            d.font = value;
            return true;
        default:
            return false;
    }
}
