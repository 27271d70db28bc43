// The rich-text canvas and its methods. Sizes that would go negative (a small container, large
// margins) are 0: nothing is drawn then, while positions may stay negative.
#include "gui/canvas_text.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "gui/canvas_attributes.h"
#include "gui/gadget_extension.h"
#include "gui/markup_text.h"
#include "platform/unicode.h"
#include "toolkit/canvas_gadgets.h"
#include "toolkit/drawing.h"
#include "toolkit/fonts.h"

// Shows a markup text on a canvas inside a gadget extension container, and supplies the type-2
// method table that the extension layer calls. CanvasTextGadget builds the data and the inner
// canvas. SetAttribute changes fields and raises the object's changed flag; the next Draw then
// fits the canvas to the margins before it repaints. Draw splits or wraps the text into lines,
// measures the block to align it, and paints the background and each line in turn. New objects
// copy CanvasDefaultFont when they are made, so it is -1 until InitCanvasLibrary has run.
int64_t CanvasDefaultFont = -1;
int64_t CanvasMonospaceFont = -1;

namespace {

constexpr int32_t kCanvasTextType = 2;

CanvasTextData& Data(GadgetExtension* object) {
    return *static_cast<CanvasTextData*>(object->data);
}

// Splits at every line feed and keeps empty lines: "a\n" gives "a" and "", and an empty text gives
// one empty line. The views point into text, which must outlive them.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (size_t start = 0;;) {
        const size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// The bytes of the first `characters` characters of the text.
size_t BytesOf(std::string_view text, int64_t characters) {
    size_t i = 0;
    // Stops at the end of the text, so a count past the end gives the full size.
    for (int64_t n = 0; n < characters && i < text.size(); ++n) utf::DecodeNext(text, i);
    return i;
}

// Every line cut into pieces that fit the output's width; an empty line is one empty piece.
std::vector<std::string_view> WrapPieces(const std::vector<std::string_view>& lines, int64_t font) {
    std::vector<std::string_view> pieces;
    for (std::string_view rest : lines) {
        do {
            // The floor of 1 makes every pass take at least one character, so a word wider than
            // the output cannot stall the loop. The do-while turns an empty line into one empty
            // piece.
            const int64_t cut = std::max<int64_t>(1, MarkupWrapPosition(0, rest, font, 1, 1));
            const size_t bytes = BytesOf(rest, cut);
            pieces.push_back(rest.substr(0, bytes));
            rest.remove_prefix(bytes);
        } while (!rest.empty());
    }
    return pieces;
}

// Centring halves each size on its own: room 101 and size 40 give 50 - 20 = 30. Any other value
// gives 0, and a block larger than the room starts at a negative position.
int64_t AlignedStart(uint8_t align, uint8_t centre, uint8_t end, int64_t room, int64_t size) {
    if (align == centre) return room / 2 - size / 2;
    if (align == end) return room - size;
    return 0;
}

int64_t Draw(GadgetExtension* object) {
    CanvasTextData& d = Data(object);
    const int container = static_cast<int>(object->gadget);
    const int canvas = static_cast<int>(d.canvas);
    const int64_t cw = ContainerLength(tk::GadgetWidth(container));
    const int64_t ch = ContainerLength(tk::GadgetHeight(container));
    // The canvas is kept 17 pixels narrower than the space between the margins, and the
    // container's background shows in that strip.
    if (object->changed) {
        const UsableMargins m(d);
        tk::ResizeGadget(canvas, m.left, m.top, LayoutSize(cw - m.left - m.right - 17),
                         LayoutSize(ch - m.top - m.bottom));
    }
    // When the output cannot be started, nothing is drawn.
    if (!tk::StartDrawing(tk::CanvasOutput(canvas))) return 0;
    const int64_t W = tk::OutputWidth(), H = tk::OutputHeight();
    std::vector<std::string_view> lines;
    if (d.wordWrap) {
        lines = WrapPieces(SplitLines(d.text), d.font);
    } else if (d.multiLine) {
        lines = SplitLines(d.text);
    } else {
        lines = {d.text};
    }
    // The block is as wide as its widest line and as tall as the sum of its lines. Only the block
    // is aligned, so every line starts at the same x.
    int64_t blockWidth = 0, blockHeight = 0;
    for (std::string_view line : lines) {
        blockWidth = std::max(blockWidth, MarkupTextWidth(line, d.font));
        blockHeight += MarkupTextHeight(line, d.font, 0);
    }
    const int64_t x = AlignedStart(d.hAlign, 11, 12, W, blockWidth);
    int64_t y = AlignedStart(d.vAlign, 15, 16, H, blockHeight);
    tk::Box(0, 0, static_cast<int>(W), static_cast<int>(H), d.backColour);
    // Wrapped pieces carry the formats switched by tags into the following pieces; lines of the
    // multi-line mode each start from the object's font and colours.
    std::string carry;
    for (std::string_view line : lines) {
        if (d.wordWrap) {
            DrawMarkupText(x, y, carry + std::string(line), d.font, d.backColour, d.frontColour, 0,
                           0);
            // The state after drawing this piece, including what its tags switched, becomes the
            // prefix of the next piece.
            carry = GetMarkupState();
        } else {
            DrawMarkupText(x, y, line, d.font, d.backColour, d.frontColour, 0, 0);
        }
        // The advance uses the piece's own height, without the carried prefix.
        y += MarkupTextHeight(line, d.font, 0);
    }
    tk::StopDrawing();
    return 0;
}

int64_t Free(GadgetExtension* object) {
    FreeExtensionGadget(Data(object).canvas);
    // The inner canvas is freed before the data that holds its number.
    delete &Data(object);
    object->data = nullptr;
    return 0;
}

int64_t SetAttribute(GadgetExtension* object, int8_t attribute, int64_t value) {
    CanvasTextData& d = Data(object);
    // Alignment and the mode switches keep only the low byte of the value.
    const auto byte = static_cast<uint8_t>(value);
    // The shared attributes (margins, colours, font) are taken first, and a true result means one
    // was handled.
    if (SetCanvasAttribute(d, attribute, value)) {
        // The strip right of the canvas and the margins show the new colour at once.
        if (attribute == 6) {
            tk::SetGadgetColor(static_cast<int>(object->gadget), tk::GadgetBackColor, d.backColour);
        }
    } else if (attribute == 9) {
        d.hAlign = byte;
    } else if (attribute == 13) {
        d.vAlign = byte;
    } else if (attribute == 18) {
        d.multiLine = byte;
    } else if (attribute == 19) {
        d.wordWrap = byte;
    }
    // Every attribute, known or not, marks the object changed, so the next Draw resizes and
    // repaints.
    object->changed = 1;
    return 0;
}

const GadgetExtensionMethods kCanvasTextMethods = {
    extension_methods::NoEvent,
    Draw,
    Free,
    extension_methods::NoByte,
    extension_methods::NoItemText,
    extension_methods::NoState,
    SetAttribute,
    extension_methods::NoSetItemText,
    extension_methods::NoValue,
    extension_methods::NoAddItem,
};

}  // namespace

int64_t CanvasTextGadget(int64_t window, int64_t gadget, int32_t x, int32_t y, int32_t width,
                         int32_t height, const std::string& text, uint64_t flags) {
    return CreateGadgetExtension(
        window, gadget, x, y, width, height, flags, kCanvasTextType, kCanvasTextMethods,
        [&](GadgetExtension& object) -> void* {
            auto* d = new CanvasTextData;
            tk::SetGadgetColor(static_cast<int>(object.gadget), tk::GadgetBackColor, d->backColour);
            // The canvas starts 2 pixels narrower than the container, clamped at 0. The text is
            // copied.
            d->canvas = tk::CanvasGadget(
                static_cast<int>(tk::kNone), static_cast<int>(window), 0, 0,
                std::max(0, ContainerLength(tk::GadgetWidth(static_cast<int>(object.gadget))) - 2),
                ContainerLength(tk::GadgetHeight(static_cast<int>(object.gadget))),
                tk::CanvasKeyboard);
            RegisterExtensionGadget(object, d->canvas);
            d->text = text;
            d->font = CanvasDefaultFont;
            return d;
        });
}

int CanvasTextCanvas(int64_t gadget) {
    std::lock_guard<std::recursive_mutex> lock(GadgetExtensionMutex);
    const auto found = GadgetExtensions.find(gadget);
    // Unknown numbers and extensions of another type both give -1.
    if (found == GadgetExtensions.end() || found->second->type != kCanvasTextType) return -1;
    return static_cast<int>(static_cast<CanvasTextData*>(found->second->data)->canvas);
}

void InitCanvasLibrary() {
    {
        std::lock_guard<std::recursive_mutex> lock(TextRunCacheMutex);
        MarkupTabSize = 7;
        MarkupCarryState.clear();
    }
    ResetGadgetExtensions();
    for (auto [font, family] :
         {std::pair{&CanvasMonospaceFont, "Courier New"}, std::pair{&CanvasDefaultFont, "Arial"}}) {
        // A number is allocated only while the font is still -1, so calling this again reloads the
        // same numbers.
        if (*font == -1) *font = tk::AllocateFontNumber();
        tk::LoadFont(static_cast<int>(*font), family, 8);
    }
}
