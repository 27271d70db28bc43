// The toolbar with standard pictures over the toolkit's toolbar and images.
#include "gui/toolbar_icons.h"

#include <cstdio>

#include "resources/resources.h"
#include "toolkit/images.h"
#include "toolkit/toolbar.h"
#include "toolkit/toolkit.h"

// Set from each call to CreateToolBarScaled, so every button added afterwards follows the flags of
// the most recently made toolbar.
int64_t ToolBarLargeIcons = 0;

namespace {

constexpr int64_t kIcons = 15;
constexpr int kScaledSize = 24;
constexpr int kLargeWidth = 36, kLargeHeight = 28;

bool InIntRange(int64_t value) { return value >= INT32_MIN && value <= INT32_MAX; }

}  // namespace

std::string ToolBarIconName(int64_t icon) {
    // kIcons is 15, so only 0 to 14 get a name. Any other number gets an empty name, and the
    // resource lookup that follows is given nothing to match.
    if (icon < 0 || icon >= kIcons) return {};
    char name[32];
    // %02d pads to two digits, so icon 7 gives "toolbar-07.png", 14 characters within the 32.
    std::snprintf(name, sizeof name, "toolbar-%02d.png", static_cast<int>(icon));
    return name;
}

int64_t CreateToolBarScaled(int64_t toolbar, int64_t window, int64_t flags) {
    // Set before any check, so even a toolbar that then fails to be made changes the size of later
    // buttons.
    ToolBarLargeIcons = flags & 2;
    if (toolbar == -1) toolbar = tk::kNone;
    // A number outside int range cannot be a toolkit object. It is answered with 0, like a failed
    // creation.
    if (!InIntRange(toolbar) || !InIntRange(window)) return 0;
    const int made = tk::CreateToolBar(static_cast<int>(toolbar), static_cast<int>(window),
                                       static_cast<unsigned>(flags));
    if (made < 0) return 0;
    // A given number may be 0, so success is told by the toolbar's handle, never by its number.
    return toolbar == tk::kNone ? made : tk::ToolBarID(made);
}

int64_t ToolBarStandardIconButton(int64_t button, int64_t icon, int64_t mode,
                                  const std::string& text) {
    const EmbeddedResource* png = FindEmbeddedResource(ToolBarIconName(icon));
    if (!png || !InIntRange(button)) return 0;
    int image = tk::CatchImage(tk::kNone, png->data, png->size);
    if (image < 0) return 0;
    if (ToolBarLargeIcons != 0) {
        tk::ResizeImage(image, kScaledSize, kScaledSize);
        // The picture, scaled to 24 x 24, is drawn at ((36-24)/2, (28-24)/2) = (6, 2), so it sits
        // centred on the transparent 36 x 28 canvas.
        const int canvas = tk::CreateTransparentImage(tk::kNone, kLargeWidth, kLargeHeight);
        tk::DrawAlphaImage(canvas, image, (kLargeWidth - kScaledSize) / 2,
                           (kLargeHeight - kScaledSize) / 2);
        tk::FreeImage(image);
        // The scaled original is freed and replaced by the canvas, so the single FreeImage below
        // releases whichever image was used.
        image = canvas;
    }
    const bool added =
        tk::ToolBarImageButton(static_cast<int>(button), image,
                               mode == 1 ? tk::ToolBarButtonToggle : tk::ToolBarButtonNormal, text);
    tk::FreeImage(image);
    return added ? 1 : 0;
}
