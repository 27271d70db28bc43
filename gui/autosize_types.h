// The records of the auto-size layout and the geometry source through which the layout reads
// and moves windows and gadgets. Free of the toolkit, so that the arithmetic and the layout file
// can be tested and measured against a geometry kept in memory.
#pragma once
#include <cstdint>
#include <string>

struct AutosizeGeometry {
    float x = 0, y = 0, width = 0, height = 0;
    int64_t state = 0;  // a window state (0 normal); kept for the window geometry of the file

    bool operator==(const AutosizeGeometry&) const = default;
};

struct AutosizeEntry {
    // The fields from parent to parentNow are the record of the layout file.
    int64_t parent = 0;
    uint8_t kind = 1;  // 1: the parent is a window; 0: the parent is a gadget
    int64_t gadget = 0;
    AutosizeGeometry gadgetBase, gadgetLast, gadgetNow;
    AutosizeGeometry parentBase, parentLast, parentNow;
    int64_t sequence = 0;
    std::string sortKey;
    uint8_t ready = 0;
    float shareX = 0, shareY = 0, shareWidth = 0, shareHeight = 0;
    uint8_t byPosition = 0;
    float driftX = 0, driftY = 0;
};

// Where the layout reads and places things. The toolkit backs it in the program; tests and
// benchmarks back it with a geometry kept in memory.
class GeometrySource {
  public:
    virtual ~GeometrySource() = default;
    virtual bool WindowExists(int64_t window) = 0;
    virtual bool GadgetExists(int64_t gadget) = 0;
    // Outer position, inner size and the window state.
    virtual AutosizeGeometry WindowGeometry(int64_t window) = 0;
    // The last geometry the window had while it was neither minimized nor maximized, with its
    // current state.
    virtual AutosizeGeometry WindowNormalGeometry(int64_t window) = 0;
    virtual AutosizeGeometry GadgetGeometry(int64_t gadget) = 0;
    virtual void PlaceWindow(int64_t window, int x, int y, int width, int height) = 0;
    virtual void SetWindowState(int64_t window, int64_t state) = 0;
    virtual void MoveGadget(int64_t gadget, int x, int y) = 0;
    virtual void PlaceGadget(int64_t gadget, int x, int y, int width, int height) = 0;
    // Width and height of desktop 0.
    virtual void DesktopSize(int& width, int& height) = 0;
    // Takes every waiting event out of the platform's queue and drops it.
    virtual void DrainEvents() = 0;
};
