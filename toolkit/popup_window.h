// A small borderless popup window with a few plain parts (a centred label, a thin progress bar,
// push buttons, a read-only log) and a drawn frame: what a progress popup on the GUI thread needs.
// The parts are registered gadgets, so their clicks arrive as left-click gadget events.
#pragma once
#include <cstdint>
#include <string>

namespace tk::popup {

struct Rgb {
    uint8_t r, g, b;
};

// Opens a borderless tool window without title, with this inner size and a white background.
// With a parent window that exists it is centred on it and owned by it; without one it is
// centred on desktop 0 and kept above other windows. The popup is activated. Returns its window
// number, taken from a range of the layer's own, or -1.
int Open(int parent, int width, int height);
void SetSize(int window, int width, int height);

int AddLabel(int window, int x, int y, int width, int height, const std::string& text);
void SetLabel(int gadget, const std::string& text);
std::string LabelText(int gadget);

int AddProgress(int window, int x, int y, int width, int height, int64_t maximum);
void SetProgress(int gadget, int64_t value);
int64_t ProgressValue(int gadget);

int AddButton(int window, int x, int y, int width, int height, const std::string& text);
void SetButtonText(int gadget, const std::string& text);
std::string ButtonText(int gadget);

// A read-only multi-line text in a monospace font of the size in points.
int AddLog(int window, int x, int y, int width, int height, const std::string& font, int points);
void AppendLog(int gadget, const std::string& line);
std::string LogText(int gadget);

// Draws, over everything in the window, an outlined box at 0, 0 of the window's width - 1 and
// height - 1 in `outline`, then the lines along the bottom and the right edge in `shade`.
void SetFrame(int window, Rgb outline, Rgb shade);

}  // namespace tk::popup
