// Turns the main window's four placeholder gadgets into editors with their styles.
#pragma once
#include <cstdint>

// The token explanation's colours (0x00BBGGRR) by token kind; mode 2 asks for the text colour of
// a negated class.
struct TokenColours {
    int64_t (*front)(int64_t kind, int64_t mode) = nullptr;
    int64_t (*back)(int64_t kind) = nullptr;
};

// Makes the sample editor (3), the regex editor (0), the result visualizer (13) and the
// information panel (14) from their placeholders, in this order, with their styles and the
// visualizer's indicator, and sets the style globals of editor/workbench_styles.h. Without
// token colours the token styles 1 to 13 get black text and all token styles the default
// background; the quantifier styles 14 to 19 always have grey text.
// Wrapping of the sample editor and the visualizer follows the preferences and is not set here.
void SetUpMainWindowEditors(const TokenColours& colours = {});
