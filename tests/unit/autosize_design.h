// The workbench's windows and gadgets at their design geometry in an in-memory geometry source,
// shared by the auto-size tests and the layout benchmark.
#pragma once
#include <vector>

#include "app/layout_setup.h"
#include "gui/memory_geometry_source.h"

namespace autosize_test {

struct DesignGadget {
    int gadget;
    float x, y, width, height;
};

// Window 0's gadgets as the main window places them at 800 x 600.
inline const std::vector<DesignGadget>& MainWindowDesign() {
    static const std::vector<DesignGadget> design = {
        {0, 10, 30, 670, 55},    {1, 10, 10, 670, 20},     {2, 10, 315, 210, 20},
        {3, 10, 335, 365, 210},  {4, 405, 235, 120, 20},   {5, 405, 315, 385, 20},
        {6, 405, 100, 385, 20},  {7, 405, 255, 385, 45},   {8, 695, 10, 100, 15},
        {9, 695, 25, 100, 15},   {10, 695, 40, 100, 15},   {11, 695, 55, 100, 15},
        {12, 695, 70, 100, 15},  {13, 405, 335, 365, 210}, {14, 405, 120, 385, 100},
        {15, 10, 100, 165, 20},  {16, 10, 120, 385, 180},  {17, 525, 235, 100, 15},
        {18, 265, 100, 130, 15}, {19, 745, 225, 45, 20},   {20, 625, 235, 115, 20},
        {21, 770, 335, 20, 210}, {22, 375, 335, 20, 210},  {23, 227, 315, 167, 15},
    };
    return design;
}

inline void AddWorkbench(MemoryGeometrySource& source) {
    source.AddWindow(0, 392, 141, 800, 600);
    for (const DesignGadget& g : MainWindowDesign()) {
        source.AddGadget(g.gadget, g.x, g.y, g.width, g.height);
    }
    source.AddWindow(1000, 228, 105, 400, 300);
    source.AddGadget(1015, 0, 0, 400, 300);
}

}  // namespace autosize_test
