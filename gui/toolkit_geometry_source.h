// The geometry source of the running program: windows and gadgets of the toolkit layer.
#pragma once
#include "gui/autosize_types.h"

// Gives the layout real windows and gadgets. Each 64-bit number is narrowed to the toolkit's int.
// Queries answer a default geometry for numbers that are out of range or gone, and setters drop
// numbers out of range.
class ToolkitGeometrySource : public GeometrySource {
  public:
    bool WindowExists(int64_t window) override;
    bool GadgetExists(int64_t gadget) override;
    AutosizeGeometry WindowGeometry(int64_t window) override;
    AutosizeGeometry WindowNormalGeometry(int64_t window) override;
    AutosizeGeometry GadgetGeometry(int64_t gadget) override;
    void PlaceWindow(int64_t window, int x, int y, int width, int height) override;
    void SetWindowState(int64_t window, int64_t state) override;
    void MoveGadget(int64_t gadget, int x, int y) override;
    void PlaceGadget(int64_t gadget, int x, int y, int width, int height) override;
    void DesktopSize(int& width, int& height) override;
    void DrainEvents() override;
};
