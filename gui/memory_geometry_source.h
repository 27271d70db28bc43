// A geometry source kept in memory, for running the layout where no toolkit runs (tests and
// benchmarks). It can place gadgets off by a fixed drift and keep a window's size while its
// state changes, the way a real window manager may.
#pragma once
#include <map>

#include "gui/autosize_types.h"

class MemoryGeometrySource : public GeometrySource {
  public:
    struct Window {
        AutosizeGeometry geometry;  // state included
        AutosizeGeometry normal;    // the geometry it had when last normal
    };
    struct Gadget {
        AutosizeGeometry geometry;
        float driftX = 0, driftY = 0;  // added to every position asked for
    };

    std::map<int64_t, Window> windows;
    std::map<int64_t, Gadget> gadgets;
    int desktopWidth = 1920, desktopHeight = 1080;
    int drains = 0;
    int placements = 0;

    void AddWindow(int64_t window, float x, float y, float width, float height);
    void AddGadget(int64_t gadget, float x, float y, float width, float height);
    // Resizes a window as the user would (its normal geometry follows while it is normal).
    void ResizeWindowBy(int64_t window, float dw, float dh);

    bool WindowExists(int64_t window) override;
    bool GadgetExists(int64_t gadget) override;
    AutosizeGeometry WindowGeometry(int64_t window) override;
    AutosizeGeometry WindowNormalGeometry(int64_t window) override;
    AutosizeGeometry GadgetGeometry(int64_t gadget) override;
    void PlaceWindow(int64_t window, int x, int y, int width, int height) override;
    // Only the state changes at once: the size follows later, as with a real window manager.
    void SetWindowState(int64_t window, int64_t state) override;
    void MoveGadget(int64_t gadget, int x, int y) override;
    void PlaceGadget(int64_t gadget, int x, int y, int width, int height) override;
    void DesktopSize(int& width, int& height) override;
    void DrainEvents() override;
};
