// Screenshots through the external program "scrot": the whole screen photographed into the
// per-process temporary directory, loaded as a numbered image and cut to a rectangle, and the
// rectangle of a gadget turned into those cuts. Also the hand-over file through which the text
// requester's screenshot preset passes a photograph to another tool.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// 1 until the first MakeScreenshot has made PNG decoding ready.
extern int64_t ScreenshotDecoderPending;

// Margins cut off a full-screen picture, each measured inwards from its edge.
struct ScreenshotMargins {
    int64_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const ScreenshotMargins&) const = default;
};

struct ScreenshotDesktop {
    int64_t x = 0, y = 0, width = 0, height = 0;
};

// The margins that leave the gadget's screen rectangle (gx, gy, gadgetWidth, gadgetHeight) of a
// screen made of the desktops side by side; left and top shift the rectangle, right and bottom
// make it narrower and lower (negative values: wider and higher).
ScreenshotMargins GadgetScreenshotMargins(const std::vector<ScreenshotDesktop>& desktops,
                                          int64_t gx, int64_t gy, int64_t gadgetWidth,
                                          int64_t gadgetHeight, int64_t left, int64_t top,
                                          int64_t right, int64_t bottom);

// A new image (number `image`, -1 for a new number) of the whole screen with the margins cut
// off. Returns the new number for -1, else the image's native handle (never 0); 0 when none
// could be made (the reason is logged as a warning).
int64_t MakeScreenshot(int64_t image, int64_t cropLeft, int64_t cropTop, int64_t cropRight,
                       int64_t cropBottom);
// MakeScreenshot of the gadget's screen rectangle altered by the four extra values.
int64_t MakeScreenshotFromGadget(int64_t image, int64_t gadget, int64_t left, int64_t top,
                                 int64_t right, int64_t bottom);

// The hand-over file "Zentix/pelsan.png" in the platform's temporary directory. The folder
// belongs to the tool that reads the file: it is never created here, and it is written to or
// deleted from only when it is a real directory (not a link) owned by this user. It is opened
// once and checked on its descriptor, and everything after is done through that descriptor: in
// a temporary folder open to others, its name may lead elsewhere a moment later.
std::string ScreenshotHandOverPath();
// Writes the image as PNG beside the hand-over file and renames it over it, so a link in its
// place is replaced, never followed. False when nothing was written; a failed write leaves no
// working file.
bool SaveScreenshotHandOver(int64_t image);
void DeleteScreenshotHandOver();

namespace testing_hooks {
// Called when the hand-over folder was opened and checked (nullptr: nothing).
void SetScreenshotHandOverCheckedHook(void (*hook)());
}  // namespace testing_hooks
