// The in-memory geometry source.
#include "gui/memory_geometry_source.h"

void MemoryGeometrySource::AddWindow(int64_t window, float x, float y, float width, float height) {
    // A new window is normal (state 0), and its normal geometry equals its current one.
    AutosizeGeometry g{x, y, width, height, 0};
    windows[window] = Window{g, g};
}

void MemoryGeometrySource::AddGadget(int64_t gadget, float x, float y, float width, float height) {
    // Drift starts at 0; a test sets driftX and driftY on the entry afterwards.
    gadgets[gadget] = Gadget{AutosizeGeometry{x, y, width, height, 0}, 0, 0};
}

void MemoryGeometrySource::ResizeWindowBy(int64_t window, float dw, float dh) {
    // Uses at(), so an unknown window throws std::out_of_range here, whereas the other window
    // methods do nothing.
    Window& w = windows.at(window);
    w.geometry.width += dw;
    w.geometry.height += dh;
    // The normal geometry follows only while the window is normal.
    if (w.geometry.state == 0) w.normal = w.geometry;
}

bool MemoryGeometrySource::WindowExists(int64_t window) { return windows.count(window) != 0; }
bool MemoryGeometrySource::GadgetExists(int64_t gadget) { return gadgets.count(gadget) != 0; }

AutosizeGeometry MemoryGeometrySource::WindowGeometry(int64_t window) {
    auto it = windows.find(window);
    // An unknown window gives a default-constructed geometry.
    return it == windows.end() ? AutosizeGeometry{} : it->second.geometry;
}

AutosizeGeometry MemoryGeometrySource::WindowNormalGeometry(int64_t window) {
    auto it = windows.find(window);
    if (it == windows.end()) return {};
    AutosizeGeometry g = it->second.normal;
    // The stored normal geometry is returned with the current state.
    g.state = it->second.geometry.state;
    return g;
}

AutosizeGeometry MemoryGeometrySource::GadgetGeometry(int64_t gadget) {
    auto it = gadgets.find(gadget);
    return it == gadgets.end() ? AutosizeGeometry{} : it->second.geometry;
}

void MemoryGeometrySource::PlaceWindow(int64_t window, int x, int y, int width, int height) {
    auto it = windows.find(window);
    if (it == windows.end()) return;
    AutosizeGeometry& g = it->second.geometry;
    g.x = static_cast<float>(x);
    g.y = static_cast<float>(y);
    g.width = static_cast<float>(width);
    g.height = static_cast<float>(height);
    // Placing a window that is not normal (a maximised one, say) leaves its remembered normal
    // geometry as it was.
    if (g.state == 0) it->second.normal = g;
}

void MemoryGeometrySource::SetWindowState(int64_t window, int64_t state) {
    auto it = windows.find(window);
    if (it != windows.end()) it->second.geometry.state = state;
}

void MemoryGeometrySource::MoveGadget(int64_t gadget, int x, int y) {
    auto it = gadgets.find(gadget);
    if (it == gadgets.end()) return;
    // The drift is added to what was asked for: asked for x = 10 with driftX 2, the gadget lands
    // at 12.
    it->second.geometry.x = static_cast<float>(x) + it->second.driftX;
    it->second.geometry.y = static_cast<float>(y) + it->second.driftY;
}

void MemoryGeometrySource::PlaceGadget(int64_t gadget, int x, int y, int width, int height) {
    auto it = gadgets.find(gadget);
    if (it == gadgets.end()) return;
    // Moves through MoveGadget so the drift applies; placements counts only calls for gadgets that
    // exist.
    MoveGadget(gadget, x, y);
    it->second.geometry.width = static_cast<float>(width);
    it->second.geometry.height = static_cast<float>(height);
    ++placements;
}

void MemoryGeometrySource::DesktopSize(int& width, int& height) {
    width = desktopWidth;
    height = desktopHeight;
}

// Only counts calls, so a test can check how often the layout waited for events.
void MemoryGeometrySource::DrainEvents() { ++drains; }
