// Fuzz target: the CSS-style parser and the colour parser take any text; keys and values hold no
// separators, and keys no upper-case ASCII letters.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/text_parsers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    for (bool removeSpaces : {false, true}) {
        std::vector<CssStyleEntry> list;
        CssStyleParser(input, list, removeSpaces);
        for (const CssStyleEntry& entry : list) {
            // (A colour value too short for its notation keeps pattern letters, so only keys are
            // sure to be lower case.)
            for (char c : entry.key) {
                if (c >= 'A' && c <= 'Z') std::abort();
            }
            for (const std::string* text : {&entry.key, &entry.value}) {
                for (char c : *text) {
                    if (c == ';' || c == '\n' || c == '\r' || c == '\t') std::abort();
                }
            }
            if (entry.value.find(':') != std::string::npos) std::abort();
            GetRgbFromString(entry.value);
        }
    }
    if (GetRgbFromString(input) > 0xFFFFFFu) std::abort();
    ParseFontString(input);
    return 0;
}
