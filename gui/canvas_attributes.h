// The attributes that the canvas kinds of gadget extension objects share: 1 all four margins,
// 2 to 5 one margin each, 6 the background colour, 7 the text colour, 8 the font. Margins and
// colours take the low 32 bits of the value, the font all 64.
#pragma once
#include <cstdint>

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
