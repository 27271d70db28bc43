// Parsers of human-written style texts: key:value pairs separated by semicolons (optionally in
// braces) with colour notations normalised, colour names and "#RRGGBB" texts as colour values,
// and font texts ("Arial Bold 12") as loaded fonts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct CssStyleEntry {
    std::string key;    // lower case
    std::string value;  // lower case; a colour notation rewritten to "#rrggbb"
};

// Clears list and fills it with the pairs of text in order. With removeSpaces every space goes
// first, also inside values. Returns 0.
int CssStyleParser(const std::string& text, std::vector<CssStyleEntry>& list, bool removeSpaces);
// A listed colour name or a "#RRGGBB" text as 0x00BBGGRR; 0 for any other text.
uint32_t GetRgbFromString(const std::string& text);

// What a font text asks for.
struct FontRequest {
    std::string name;
    int size = 10;
    bool bold = false, italic = false, underline = false, strikeOut = false;
    bool operator==(const FontRequest&) const = default;
};
// The font name, the last number that stands as a word (10 when none), and the attribute words
// bold, italic, underline, strikeout / strikethrough; the name is lower case.
FontRequest ParseFontString(const std::string& text);
// Loads a new font from a font text; its number (the caller owns it), or -1 when it cannot be
// loaded.
int GetFontFromString(const std::string& text);
