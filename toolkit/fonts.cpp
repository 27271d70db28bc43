// Numbered fonts resolved through Pango's default font map.
#include "toolkit/fonts.h"

#include <pango/pangocairo.h>

#include <map>

namespace tk {

namespace {

// Registry of loaded fonts by number; each entry owns its Pango description until FreeFont
// releases it.
std::map<int, FontData> g_fonts;
// Next candidate for AllocateFontNumber; it only ever grows, so a number it returns is not handed
// out again by it.
int g_nextFont = kFirstDynamicFont;

// Nulls the pointer after freeing, so a second Release of the same record does nothing.
void Release(FontData& data) {
    if (data.description) pango_font_description_free(data.description);
    data.description = nullptr;
}

// Whether Pango can give a font for the description (the font map needs no display).
bool CanLoad(const PangoFontDescription* description) {
    PangoFontMap* map = pango_cairo_font_map_get_default();
    if (!map) return false;
    PangoContext* context = pango_font_map_create_context(map);
    PangoFont* font = pango_font_map_load_font(map, context, description);
    const bool ok = font != nullptr;
    if (font) g_object_unref(font);
    g_object_unref(context);
    return ok;
}

}  // namespace

// Skips numbers already registered, for instance one given to LoadFont explicitly at or above
// kFirstDynamicFont, then returns the first free one and moves past it; the number stays
// unregistered until LoadFont uses it.
int AllocateFontNumber() {
    while (g_fonts.count(g_nextFont)) ++g_nextFont;
    return g_nextFont++;
}

bool LoadFont(int font, const std::string& name, double size, unsigned flags) {
    // The negated comparison also turns away a NaN size.
    if (name.empty() || !(size > 0)) return false;
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, name.c_str());
    // Points become Pango units and are truncated: 10.5 points give 10752.
    pango_font_description_set_size(description, static_cast<gint>(size * PANGO_SCALE));
    pango_font_description_set_weight(description,
                                      (flags & FontBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(
        description, (flags & FontItalic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // The check comes before FreeFont, so a failed load leaves any font already under this number
    // in place.
    if (!CanLoad(description)) {
        pango_font_description_free(description);
        return false;
    }
    // Frees the old description first; assigning over it in the map would lose it.
    FreeFont(font);
    FontData& data = g_fonts[font];
    data.number = font;
    data.name = name;
    data.size = size;
    data.flags = flags;
    data.description = description;
    return true;
}

bool IsFont(int font) { return g_fonts.count(font) != 0; }

void FreeFont(int font) {
    auto it = g_fonts.find(font);
    if (it == g_fonts.end()) return;
    Release(it->second);
    g_fonts.erase(it);
}

// The pointer stays valid until this number is freed or loaded again; loading other numbers does
// not move std::map entries.
const FontData* FindFont(int font) {
    auto it = g_fonts.find(font);
    return it == g_fonts.end() ? nullptr : &it->second;
}

// Borrowed description; the caller must not free it. nullptr for an unknown number.
PangoFontDescription* FontDescription(int font) {
    const FontData* data = FindFont(font);
    return data ? data->description : nullptr;
}

}  // namespace tk
