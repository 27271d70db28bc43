// The whole workbench started and ended for GUI tests that drive it through its event loop.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "app/event_loop.h"
#include "app/gadget_numbers.h"
#include "app/startup.h"
#include "toolkit/menus.h"
#include "toolkit/toolkit.h"

namespace workbench_test {

inline void CloseAllWindows() {
    for (int w : tk::OpenWindows()) tk::CloseWindow(w);
    tk::FlushEvents();
}

// Runs loop passes for a while; the heartbeat keeps the passes coming.
inline void RunFor(int ms) {
    int64_t end = tk::ElapsedMilliseconds() + ms;
    while (tk::ElapsedMilliseconds() < end) RunEventLoopPass();
}

// The start-up on a clean desktop, then the first passes, which do the work both pending flags
// ask for.
class WorkbenchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CloseAllWindows();
        char arg0[] = "tekavo";
        char* argv[] = {arg0, nullptr};
        ASSERT_TRUE(StartUp(1, argv));
        RunFor(300);
    }
    void TearDown() override {
        for (int popup : {menu::RegexPopupMenu, menu::ResultListPopupMenu, menu::SamplePopupMenu}) {
            tk::ClosePopupMenu(popup);
        }
        CloseAllWindows();
    }
};

}  // namespace workbench_test
