// Numbered fonts of the toolkit layer: a family name, a size in points and attribute bits, loaded
// through Pango. Underline and strike-out are not part of a Pango font; they travel in the flags
// for whoever draws the text.
#pragma once
#include <string>

typedef struct _PangoFontDescription PangoFontDescription;

namespace tk {

enum FontFlags : unsigned {
    FontBold = 1u << 0,
    FontItalic = 1u << 1,
    FontUnderline = 1u << 2,
    FontStrikeOut = 1u << 3,
};

// First number handed out for fonts loaded inside library procedures.
constexpr int kFirstDynamicFont = 1 << 20;
int AllocateFontNumber();

struct FontData {
    int number = -1;
    std::string name;
    double size = 0;  // points
    unsigned flags = 0;
    PangoFontDescription* description = nullptr;  // family, size, weight and style
};

// Loads the font under the number, replacing a font of that number. False, and nothing
// registered, when the name is empty, the size not positive, or Pango finds no font.
bool LoadFont(int font, const std::string& name, double size, unsigned flags = 0);
bool IsFont(int font);
void FreeFont(int font);
const FontData* FindFont(int font);
PangoFontDescription* FontDescription(int font);

}  // namespace tk
