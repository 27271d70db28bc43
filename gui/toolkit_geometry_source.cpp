// The geometry source of the running program, over the toolkit's windows and gadgets.
#include "gui/toolkit_geometry_source.h"

#include "toolkit/desktop.h"
#include "toolkit/gadgets.h"
#include "toolkit/toolkit.h"

namespace {

// Fits a number the layout holds as 64 bits into the toolkit's int; anything out of range is
// no toolkit object.
bool AsInt(int64_t number, int& out) {
    // A number that does not fit is reported as not there rather than cut down, where it could
    // name an unrelated object.
    if (number < INT32_MIN || number > INT32_MAX) return false;
    out = static_cast<int>(number);
    return true;
}

}  // namespace

bool ToolkitGeometrySource::WindowExists(int64_t window) {
    int w;
    return AsInt(window, w) && tk::IsWindow(w);
}

bool ToolkitGeometrySource::GadgetExists(int64_t gadget) {
    int g;
    return AsInt(gadget, g) && tk::IsGadget(g);
}

AutosizeGeometry ToolkitGeometrySource::WindowGeometry(int64_t window) {
    int w;
    // A missing window gives a default AutosizeGeometry instead of toolkit values for a dead
    // number.
    if (!AsInt(window, w) || !tk::IsWindow(w)) return {};
    // The window state travels in the fifth field; gadgets have none and carry 0 there.
    return {static_cast<float>(tk::WindowX(w)), static_cast<float>(tk::WindowY(w)),
            static_cast<float>(tk::WindowWidth(w)), static_cast<float>(tk::WindowHeight(w)),
            tk::GetWindowState(w)};
}

AutosizeGeometry ToolkitGeometrySource::WindowNormalGeometry(int64_t window) {
    int w, x = 0, y = 0, width = 0, height = 0;
    // The toolkit fills the normal (unmaximised) rectangle; when it reports failure, the zeroed
    // locals are discarded and a default geometry is returned.
    if (!AsInt(window, w) || !tk::WindowNormalGeometry(w, x, y, width, height)) return {};
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
            static_cast<float>(height), tk::GetWindowState(w)};
}

AutosizeGeometry ToolkitGeometrySource::GadgetGeometry(int64_t gadget) {
    int g;
    if (!AsInt(gadget, g) || !tk::IsGadget(g)) return {};
    return {static_cast<float>(tk::GadgetX(g)), static_cast<float>(tk::GadgetY(g)),
            static_cast<float>(tk::GadgetWidth(g)), static_cast<float>(tk::GadgetHeight(g)), 0};
}

void ToolkitGeometrySource::PlaceWindow(int64_t window, int x, int y, int width, int height) {
    int w;
    // Unlike the queries, only the range is checked here; whether the window exists is left to the
    // toolkit.
    if (AsInt(window, w)) tk::ResizeWindow(w, x, y, width, height);
}

void ToolkitGeometrySource::SetWindowState(int64_t window, int64_t state) {
    int w;
    if (!AsInt(window, w)) return;
    // Values other than the three toolkit states are ignored, so an arbitrary number never reaches
    // the enum cast.
    if (state == tk::WindowNormal || state == tk::WindowMinimized || state == tk::WindowMaximized) {
        tk::SetWindowState(w, static_cast<tk::WindowState>(state));
    }
}

void ToolkitGeometrySource::MoveGadget(int64_t gadget, int x, int y) {
    int g;
    // Passes kNone for width and height, where PlaceGadget passes a real size.
    if (AsInt(gadget, g))
        tk::ResizeGadget(g, x, y, static_cast<int>(tk::kNone), static_cast<int>(tk::kNone));
}

void ToolkitGeometrySource::PlaceGadget(int64_t gadget, int x, int y, int width, int height) {
    int g;
    if (AsInt(gadget, g)) tk::ResizeGadget(g, x, y, width, height);
}

void ToolkitGeometrySource::DesktopSize(int& width, int& height) {
    // Desktop 0 is asked for both dimensions.
    width = tk::DesktopWidth(0);
    height = tk::DesktopHeight(0);
}

void ToolkitGeometrySource::DrainEvents() {
    // Before the toolkit is initialised there is no queue to drain, so nothing is asked of it.
    // Drained events are discarded.
    if (!tk::IsInitialised()) return;
    // Bounded, so that a source that keeps firing cannot hold the pass forever.
    for (int i = 0; i < 100000 && tk::WindowEvent() != tk::EventNone; ++i) {
    }
}
