// Preparing the editor wrapper and each new editor. This sits above the wrapper's parts (core,
// styles, indicators, markup) and calls each of them, so that none of them calls up into another.
#pragma once
#include <cstdint>

// Makes the wrapper's process-wide state: run once at start-up before any editor exists
// (exclusive indicators on, styling limit 1000, indication unlimited).
void Scintilla_InitWrapper();

// Prepares a new editor: line-number margin as wide as `digits` underscores (none for 0),
// UTF-8, and fresh style, indicator and hyperlink numbering.
int64_t Scintilla_InitGadget(int64_t gadget, int64_t digits);
int64_t _Scintilla_InitGadget(int64_t gadget, int64_t digits);
