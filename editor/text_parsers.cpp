// The CSS-style, colour and font text parsers.
#include "editor/text_parsers.h"

#include <string_view>

#include "foundation/callstack.h"
#include "foundation/text_utils.h"
#include "platform/unicode.h"
#include "toolkit/fonts.h"

namespace {

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Replaces until none is left, so that overlapping occurrences go too.
std::string ReplaceAllRepeated(std::string text, std::string_view from, std::string_view to) {
    while (Contains(text, from)) text = ReplaceAll(text, from, to);
    return text;
}

std::string NormaliseColour(const std::string& value) {
    // Runs on lower-cased text, so only the lower-case prefixes need matching; a value with none
    // of them is returned unchanged.
    if (StartsWith(value, "#bgr#")) return TranslateString(value, "#bgr#BBGGRR", "#RRGGBB", true);
    if (StartsWith(value, "#rgb#")) return TranslateString(value, "#rgb#RRGGBB", "#RRGGBB", true);
    if (StartsWith(value, "$")) return TranslateString(value, "$BBGGRR", "#RRGGBB", true);
    return value;
}

// Only lower-case hex digits count, so callers lower-case the text first; 'A' to 'F' give -1.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A hex pair read up to its first character that is no hex digit.
uint32_t ReadPair(std::string_view text, size_t at) {
    // Digits past the text's end are not read, so "#ff" gives 0xFF for the pair at 1 and 0 for the
    // pairs at 3 and 5.
    uint32_t value = 0;
    for (size_t k = at; k < at + 2 && k < text.size(); ++k) {
        const int digit = HexValue(text[k]);
        if (digit < 0) break;
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    return value;
}

struct NamedColour {
    const char* name;
    uint32_t red, green, blue;
};

// Searched in order by exact lower-case name; the channels are packed red lowest.
constexpr NamedColour kColours[] = {
    {"black", 0, 0, 0},        {"gray", 128, 128, 128},  {"lightgray", 211, 211, 211},
    {"maroon", 128, 0, 0},     {"red", 255, 0, 0},       {"green", 0, 128, 0},
    {"lime", 0, 255, 0},       {"olive", 128, 128, 0},   {"yellow", 255, 255, 0},
    {"navy", 0, 0, 128},       {"blue", 0, 0, 255},      {"purple", 128, 0, 128},
    {"fuchsia", 255, 0, 255},  {"teal", 0, 128, 128},    {"aqua", 0, 255, 255},
    {"silver", 192, 192, 192}, {"white", 255, 255, 255},
};

std::string_view TrimSpaces(std::string_view text) {
    // Only the space character is trimmed, not tabs; all-space text gives an empty view.
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The text with a space on both sides.
std::string Spaced(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.append(1, ' ').append(text).append(1, ' ');
    return out;
}

}  // namespace

int CssStyleParser(const std::string& input, std::vector<CssStyleEntry>& list, bool removeSpaces) {
    CallstackScope s("CssStyleParser");
    std::string text = removeSpaces ? ReplaceAll(input, " ", "") : input;
    list.clear();
    // Only what lies after the first '{' is kept, then only what lies before the first '}' in that
    // rest.
    if (const size_t open = text.find('{'); open != std::string::npos) text.erase(0, open + 1);
    if (const size_t close = text.find('}'); close != std::string::npos) text.erase(close);
    // Repeated because one pass can leave a new pair: ";  x" becomes "; x" after the first pass
    // and ";x" after the second.
    while (Contains(text, "; ") || Contains(text, " ;")) {
        text = ReplaceAll(text, "; ", ";");
        text = ReplaceAll(text, " ;", ";");
    }
    text = ReplaceAll(text, "\t", "");
    // Line breaks act as separators, and collapsing ";;" afterwards keeps a blank line from making
    // an empty field.
    text = ReplaceAll(text, "\n", ";");
    text = ReplaceAll(text, "\r", ";");
    text = ReplaceAllRepeated(text, ";;", ";");

    std::string_view rest = text;
    while (true) {
        const size_t semicolon = rest.find(';');
        const std::string_view field = rest.substr(0, semicolon);
        // An empty field ends the walk: a trailing ';' ends it cleanly, but a leading ';' leaves
        // list empty.
        if (field.empty()) break;
        CssStyleEntry& entry = list.emplace_back();
        const size_t colon = field.find(':');
        // With no colon the whole field is the key and value stays empty.
        entry.key = utf::ToLower(field.substr(0, colon));
        if (colon != std::string_view::npos) {
            const std::string_view after = field.substr(colon + 1);
            // Only the text up to a second colon is kept: "a:b:c" gives value "b".
            entry.value = NormaliseColour(utf::ToLower(after.substr(0, after.find(':'))));
        }
        if (semicolon == std::string_view::npos) break;
        rest.remove_prefix(semicolon + 1);
    }
    return 0;
}

uint32_t GetRgbFromString(const std::string& input) {
    CallstackScope s("GetRgbFromString");
    const std::string text = utf::ToLower(input);
    for (const NamedColour& colour : kColours) {
        // A name becomes 0x00BBGGRR, e.g. "red" gives 0x0000FF.
        if (text == colour.name) return colour.red | colour.green << 8 | colour.blue << 16;
    }
    // Unmatched text gives 0, the same value as "black".
    if (!StartsWith(text, "#")) return 0;
    // "#ff8000" traces to 0xFF | 0x80 << 8 | 0 << 16 = 0x0080FF.
    return ReadPair(text, 1) | ReadPair(text, 3) << 8 | ReadPair(text, 5) << 16;
}

FontRequest ParseFontString(const std::string& input) {
    FontRequest request;
    // Padding with spaces lets an attribute word at either end match its space-bounded form.
    std::string text = utf::ToLower(Spaced(TrimSpaces(input)));
    const struct {
        const char* word;
        bool FontRequest::*attribute;
    } words[] = {{" bold ", &FontRequest::bold},
                 {" italic ", &FontRequest::italic},
                 {" underline ", &FontRequest::underline},
                 {" strikeout ", &FontRequest::strikeOut},
                 {" strikethrough ", &FontRequest::strikeOut}};
    for (const auto& w : words) {
        if (!Contains(text, w.word)) continue;
        request.*w.attribute = true;
        // Repeated because neighbouring words share a space: " bold bold " becomes " bold " after
        // one pass and " " after the next; replacing by a space keeps the words on either side
        // apart.
        text = ReplaceAllRepeated(text, w.word, " ");
    }
    // A run of digits that stands as a word is the size, the last one winning; digits inside a
    // word belong to the name.
    std::vector<std::string> sizes;
    for (size_t i = 0; i < text.size();) {
        if (!IsDigit(text[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && IsDigit(text[end])) ++end;
        // Thanks to the padding a number at the start or end still has a space on each side;
        // "arial12" yields no size.
        if (i > 0 && text[i - 1] == ' ' && end < text.size() && text[end] == ' ') {
            sizes.push_back(text.substr(i, end - i));
        }
        i = end;
    }
    for (const std::string& digits : sizes) {
        int size = 0;
        for (char c : digits) {
            // Digits past the limit are skipped: "1234567" gives 123456.
            if (size < 100000) size = size * 10 + (c - '0');  // absurd sizes stop growing
        }
        request.size = size;
        // Removing the spaced form leaves equal digits inside other words alone, and the repeat
        // removes every standalone copy.
        text = ReplaceAllRepeated(text, Spaced(digits), " ");
    }
    // Whatever is left, lower case and with inner spaces kept, is the name; it may be empty.
    request.name = std::string(TrimSpaces(text));
    return request;
}

int GetFontFromString(const std::string& text) {
    CallstackScope s("GetFontFromString");
    const FontRequest request = ParseFontString(text);
    unsigned flags = 0;
    if (request.bold) flags |= tk::FontBold;
    if (request.italic) flags |= tk::FontItalic;
    if (request.underline) flags |= tk::FontUnderline;
    if (request.strikeOut) flags |= tk::FontStrikeOut;
    // The number is taken before loading, and only a successful load returns it.
    const int font = tk::AllocateFontNumber();
    return tk::LoadFont(font, request.name, request.size, flags) ? font : -1;
}
