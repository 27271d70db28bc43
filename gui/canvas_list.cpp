// The list canvas and its methods. Every change of the items lays the list out again at the next
// drawing (the scroll bars' ranges, the horizontal bar), and the widest item is measured once
// per drawing while it is unknown, so an empty list or items that measure 0 cost nothing.
#include "gui/canvas_list.h"

#include <algorithm>
#include <utility>

#include "gui/canvas_attributes.h"
#include "gui/canvas_text.h"
#include "gui/gadget_extension.h"
#include "gui/markup_text.h"
#include "platform/process_facts.h"
#include "toolkit/canvas_gadgets.h"
#include "toolkit/drawing.h"
#include "toolkit/gadget_kinds.h"
#include "toolkit/menus.h"

namespace {

// The kind number passed to CreateGadgetExtension for this extension.
constexpr int32_t kCanvasListType = 5;
constexpr uint32_t kSelectionColour = 0xE6C9AE;  // red 174, green 201, blue 230

using Lock = std::lock_guard<std::recursive_mutex>;

// object->data is set by the creation lambda and reset to null by Free, so no method may run on
// the object after Free.
CanvasListData& Data(GadgetExtension* object) {
    return *static_cast<CanvasListData*>(object->data);
}

int Gadget(int64_t number) { return static_cast<int>(number); }

// The left button counts as held while its last press is newer than its last release.
bool LeftHeld(const CanvasListData& d) { return d.leftPress.time > d.leftRelease.time; }

// Works in two drawing sessions. The first measures the space width and the widest item. Between
// them, the inner gadgets are laid out while nothing is being drawn. The second draws the visible
// lines.
int64_t Draw(GadgetExtension* object) {
    CanvasListData& d = Data(object);
    const int canvas = Gadget(d.canvas);
    const int vbar = Gadget(d.verticalScrollBar), hbar = Gadget(d.horizontalScrollBar);
    const auto count = static_cast<int64_t>(d.items.size());
    if (object->changed) {
        tk::SetGadgetColor(vbar, tk::GadgetBackColor, d.backColour);
        // An empty list sets a maximum of -1, which the toolkit takes as 0.
        tk::SetGadgetAttribute(vbar, tk::AttributeScrollBarMaximum, count - 1);
    }
    // The vertical bar's state is the index of the first item shown, and the horizontal bar's
    // state is the scroll column.
    const int64_t first = tk::GetGadgetState(vbar);
    const int64_t column = tk::GetGadgetState(hbar);
    if (!tk::StartDrawing(tk::CanvasOutput(canvas))) return 0;
    // Nothing measurable (a canvas of no size, say) still advances by a pixel per column.
    const int64_t space = std::max<int64_t>(1, MarkupTextWidth(" ", d.font));
    // A widestItem of 0 means unknown; every change of the items resets it to 0 so it is measured
    // here again.
    if (d.widestItem == 0) {
        for (const std::string& item : d.items) {
            d.widestItem = std::max(d.widestItem, MarkupTextWidth(item, d.font));
        }
    }
    tk::StopDrawing();
    const int cw = ContainerLength(tk::GadgetWidth(Gadget(object->gadget)));
    const int ch = ContainerLength(tk::GadgetHeight(Gadget(object->gadget)));
    if (object->changed) {
        const UsableMargins m(d);
        // The width is reduced by the margins and 17 pixels for the vertical bar. For example, cw
        // 300 with margins of 5 gives 300 - 10 - 17 = 273.
        const int w = LayoutSize(int64_t{cw} - m.left - m.right - 17);
        const int64_t h = int64_t{ch} - m.top - m.bottom;
        // The horizontal bar shows only when the widest item does not fit. The canvas then loses
        // 17 pixels of height, and the vertical bar stops 16 pixels short to leave the corner
        // free.
        if (d.widestItem <= w) {
            tk::HideGadget(hbar, true);
            tk::ResizeGadget(canvas, m.left, m.top, w, LayoutSize(h));
            tk::ResizeGadget(vbar, cw - 17, 0, 15, ch);
        } else {
            tk::HideGadget(hbar, false);
            tk::ResizeGadget(hbar, 0, ch - 17, cw - 16, 15);
            tk::ResizeGadget(canvas, m.left, m.top, w, LayoutSize(h - 17));
            tk::ResizeGadget(vbar, cw - 17, 0, 15, ch - 16);
        }
    }
    if (!tk::StartDrawing(tk::CanvasOutput(canvas))) return 0;
    const int W = tk::OutputWidth(), H = tk::OutputHeight();
    tk::Box(0, 0, W, H, d.backColour);
    int64_t lines = 0;
    if (count > 0) {
        // A line height of its own counts within 1 to 32767 pixels: lines run downwards.
        const int64_t h = d.lineHeight != 0
                              ? std::clamp<int64_t>(d.lineHeight, 1, kCanvasLengthLimit)
                              : MarkupTextHeight(d.items[0], d.font, 0) + 2;
        // The text shifts left by whole space widths: column 3 with a space of 6 pixels starts at
        // x = -18.
        const int64_t x = -column * space;
        // The lines in sight: from the first item shown while two thirds of a line still fit.
        std::vector<std::pair<int64_t, int64_t>> shown;  // item index, y
        // For example, with H 100 and h 30 the limit is 100 - 20 = 80, so lines start at y 0, 30
        // and 60. A fourth line at 90 is left out, because only 10 of its 30 pixels would fit. A
        // negative first index counts as 0.
        for (int64_t index = std::max<int64_t>(first, 0), y = 0;
             y <= H - (2 * h) / 3 && index < count; ++index, y += h) {
            shown.emplace_back(index, y);
        }
        // The selection follows the pointer before any line is drawn, so that no line shows a
        // selection that a later line of the same drawing changes.
        for (const auto& [index, y] : shown) {
            // Mode 10 turns off selection by the pointer. A line takes the pointer when the
            // pointer's y lies in the range above y up to and including y + h.
            if (d.selectionMode != 10 && LeftHeld(d) && d.movement.y > y && d.movement.y <= y + h) {
                if (!d.selectionActive) {
                    // The first line under the pointer after a press anchors the selection; a
                    // press resets selectionActive to 0.
                    d.selectionActive = 1;
                    d.selectionStart = index;
                }
                d.selectionEnd = index;
                // In mode 11 the selection shrinks to the single line under the pointer.
                if (d.selectionMode == 11) d.selectionStart = d.selectionEnd;
            }
        }
        for (const auto& [index, y] : shown) {
            const std::string& item = d.items[static_cast<size_t>(index)];
            if (d.selectionActive && d.selectionStart <= index && index <= d.selectionEnd) {
                // The box is one pixel shorter than the line, so the separator row stays visible.
                tk::Box(0, static_cast<int>(y), W, static_cast<int>(h - 1), kSelectionColour);
                DrawMarkupText(x, y, item, d.font, -1, d.frontColour, 1, 0);
            } else {
                DrawMarkupText(x, y, item, d.font, d.backColour, d.frontColour, 0, 0);
            }
            // A separator is drawn only when its colour differs from the background, where it
            // would not show anyway.
            if (d.separatorColour != d.backColour) {
                tk::Line(0, static_cast<int>(y + h - 1), W, static_cast<int>(y + h - 1),
                         d.separatorColour);
            }
        }
        lines = static_cast<int64_t>(shown.size());
    }
    tk::StopDrawing();
    if (object->changed) {
        // The toolkit takes a page length or maximum below 0 (no line, no item) as 0.
        tk::SetGadgetAttribute(vbar, tk::AttributeScrollBarPageLength, lines - 1);
        // The horizontal bar counts in space widths: a widest item of 600 pixels with a space of 6
        // gives a maximum of 100 columns.
        tk::SetGadgetAttribute(hbar, tk::AttributeScrollBarMaximum, d.widestItem / space);
        tk::SetGadgetAttribute(hbar, tk::AttributeScrollBarPageLength, W / space);
    }
    return 0;
}

void Record(CanvasListData::Sample& sample, int64_t now, int x, int y) {
    sample = CanvasListData::Sample{now, x, y};
}

// Click and double-click events derived from button releases are appended to pending for the
// caller. OnEvent itself always returns 0.
int64_t OnEvent(GadgetExtension* object, std::vector<int64_t>& pending) {
    CanvasListData& d = Data(object);
    const int64_t gadget = tk::EventGadgetNumber();
    const int vbar = Gadget(d.verticalScrollBar);
    if (gadget == d.verticalScrollBar || gadget == d.horizontalScrollBar) {
        // A scroll-bar event only asks for a redraw, and Draw then reads the bars' new states.
        object->needsRedraw = 1;
        return 0;
    }
    if (gadget != d.canvas) return 0;
    const int canvas = Gadget(d.canvas);
    const int x = static_cast<int>(tk::GetGadgetAttribute(canvas, tk::AttributeMouseX));
    const int y = static_cast<int>(tk::GetGadgetAttribute(canvas, tk::AttributeMouseY));
    const int64_t now = tk::ElapsedMilliseconds();
    auto scrollBy = [&](int64_t step) {
        tk::SetGadgetState(vbar, tk::GetGadgetState(vbar) + step);
        object->needsRedraw = 1;
    };
    switch (tk::EventKind()) {
        case tk::EventTypeMouseEnter:
            d.inside = 1;
            Record(d.movement, now, x, y);
            break;
        case tk::EventTypeMouseMove:
            // A move asks for a redraw only while the button is held, so the selection can follow
            // the drag.
            if (LeftHeld(d)) object->needsRedraw = 1;
            Record(d.movement, now, x, y);
            break;
        case tk::EventTypeMouseLeave:
            d.inside = 0;
            tk::SetGadgetCursor(canvas, tk::CursorDefault);
            break;
        case tk::EventTypeLeftButtonDown:
            tk::SetActiveGadget(canvas);
            Record(d.leftPress, now, x, y);
            d.selectionActive = 0;
            // The selection is cleared on the press, and the next Draw anchors it again at the
            // line under the pointer.
            d.selectionStart = d.selectionEnd = -1;
            object->needsRedraw = 1;
            break;
        case tk::EventTypeLeftButtonUp:
            pending.push_back(tk::EventTypeLeftClick);
            // A release within 250 ms of the previous release adds a double click. For example,
            // releases at 1000 and 1200 give a click and a double click, and a further release at
            // 1400 gives another double click.
            if (now - d.leftRelease.time <= 250) pending.push_back(tk::EventTypeLeftDoubleClick);
            Record(d.leftRelease, now, x, y);
            object->needsRedraw = 1;
            break;
        case tk::EventTypeRightButtonDown:
            tk::SetActiveGadget(canvas);
            Record(d.rightPress, now, x, y);
            break;
        case tk::EventTypeRightButtonUp:
            pending.push_back(tk::EventTypeRightClick);
            if (now - d.rightRelease.time <= 250) {
                pending.push_back(tk::EventTypeRightDoubleClick);
            }
            Record(d.rightRelease, now, x, y);
            break;
        case tk::EventTypeMouseWheel:
            // The wheel delta is subtracted from the first item shown: a delta of 3 moves the
            // first line back by three items.
            scrollBy(-tk::GetGadgetAttribute(canvas, tk::AttributeWheelDelta));
            break;
        case tk::EventTypeKeyDown: {
            // The page is the vertical bar's page length, which Draw sets to the number of visible
            // lines minus 1.
            const int64_t page = tk::GetGadgetAttribute(vbar, tk::AttributeScrollBarPageLength);
            switch (tk::GetGadgetAttribute(canvas, tk::AttributeKey)) {
                case tk::KeyUp:
                    scrollBy(-1);
                    break;
                case tk::KeyDown:
                    scrollBy(1);
                    break;
                case tk::KeyPageUp:
                    scrollBy(-page);
                    break;
                case tk::KeyPageDown:
                    scrollBy(page);
                    break;
                default:
                    break;
            }
            break;
        }
        default:
            break;
    }
    return 0;
}

// Frees the three inner gadgets and then the data, and clears object->data so that Data is not
// used on freed memory.
int64_t Free(GadgetExtension* object) {
    CanvasListData& d = Data(object);
    for (int64_t gadget : {d.canvas, d.verticalScrollBar, d.horizontalScrollBar}) {
        FreeExtensionGadget(gadget);
    }
    delete &d;
    object->data = nullptr;
    return 0;
}

int64_t SetAttribute(GadgetExtension* object, int8_t attribute, int64_t value) {
    CanvasListData& d = Data(object);
    // Attribute 6 leaves the container's colour as it is.
    if (!SetCanvasAttribute(d, attribute, value)) {
        // Attribute 9 sets the selection mode and attribute 14 the line height; other attributes
        // of its own are ignored.
        if (attribute == 9) d.selectionMode = static_cast<uint8_t>(value);
        if (attribute == 14) d.lineHeight = static_cast<int32_t>(value);
    }
    // Every attribute, even an ignored one, marks the object changed, so the next Draw lays the
    // list out again.
    object->changed = 1;
    return 0;
}

bool InList(const CanvasListData& d, int64_t index) {
    return index >= 0 && index < static_cast<int64_t>(d.items.size());
}

std::string GetItemText(GadgetExtension* object, int64_t index) {
    Lock lock(GadgetExtensionMutex);
    const CanvasListData& d = Data(object);
    // An index outside the list gives an empty string.
    return InList(d, index) ? d.items[static_cast<size_t>(index)] : std::string();
}

// Sets no redraw: the new text shows at the next drawing that something else brings.
int64_t SetItemText(GadgetExtension* object, int64_t index, const std::string& text) {
    Lock lock(GadgetExtensionMutex);
    CanvasListData& d = Data(object);
    if (!InList(d, index)) return 0;
    d.items[static_cast<size_t>(index)] = text;
    // The text may change the widest item, so it is measured again at the next drawing.
    d.widestItem = 0;
    object->changed = 1;
    return 0;
}

int64_t AddItem(GadgetExtension* object, int64_t position, const std::string& text, int64_t) {
    Lock lock(GadgetExtensionMutex);
    CanvasListData& d = Data(object);
    // A position outside the list, such as -1 or the item count, appends the item; the last
    // parameter is ignored.
    const auto at = InList(d, position) ? d.items.begin() + position : d.items.end();
    d.items.insert(at, text);
    d.widestItem = 0;
    object->needsRedraw = 1;
    object->changed = 1;
    return 0;
}

// Returns selectionStart, which a left press sets to -1 until Draw anchors a new selection.
int64_t GetState(GadgetExtension* object) { return Data(object).selectionStart; }

const GadgetExtensionMethods kCanvasListMethods = {
    OnEvent,  Draw,         Free,        extension_methods::NoByte,  GetItemText,
    GetState, SetAttribute, SetItemText, extension_methods::NoValue, AddItem,
};

}  // namespace

int64_t CanvasListGadget(int64_t window, int64_t gadget, int32_t x, int32_t y, int32_t width,
                         int32_t height, const std::vector<std::string>& items, uint64_t flags) {
    return CreateGadgetExtension(
        window, gadget, x, y, width, height, flags, kCanvasListType, kCanvasListMethods,
        [&](GadgetExtension& object) -> void* {
            // Clamped the same way as in Draw. The inner gadgets are created at the window's
            // origin, and the first changed Draw moves them to their layout.
            const int w = ContainerLength(tk::GadgetWidth(Gadget(object.gadget)));
            const int h = ContainerLength(tk::GadgetHeight(Gadget(object.gadget)));
            const int win = Gadget(window);
            auto* d = new CanvasListData;
            d->font = CanvasDefaultFont;
            // The canvas leaves 17 pixels on the right and at the bottom for the bars; std::max
            // keeps its size at 0 or above in a small container.
            d->canvas =
                tk::CanvasGadget(static_cast<int>(tk::kNone), win, 0, 0, std::max(0, w - 17),
                                 std::max(0, h - 17), tk::CanvasKeyboard);
            // Its own keys; Tab and the rest move on.
            tk::SetCanvasKeys(d->canvas, {tk::KeyUp, tk::KeyDown, tk::KeyPageUp, tk::KeyPageDown});
            d->items = items;
            // The last item's index, never below 0, serves as both bars' initial maximum and page
            // length until the first changed Draw sets them.
            const int n = std::max(0, static_cast<int>(items.size()) - 1);
            d->verticalScrollBar = tk::ScrollBarGadget(static_cast<int>(tk::kNone), win, w - 17, 0,
                                                       15, h - 16, 0, n, n, true);
            d->horizontalScrollBar = tk::ScrollBarGadget(static_cast<int>(tk::kNone), win, 0,
                                                         h - 17, w - 16, 15, 0, n, n, false);
            // Only the two bars are listed as children, while all three inner gadgets are
            // registered with the extension.
            object.children = {d->verticalScrollBar, d->horizontalScrollBar};
            for (int64_t inner : {d->canvas, d->verticalScrollBar, d->horizontalScrollBar}) {
                RegisterExtensionGadget(object, inner);
            }
            return d;
        });
}
