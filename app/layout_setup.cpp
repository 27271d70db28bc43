// The workbench's auto-size registrations and its layout file.
#include "app/layout_setup.h"

#include <unistd.h>

#include "app/gadget_numbers.h"
#include "foundation/build_info.h"
#include "gui/autosize.h"
#include "toolkit/toolkit.h"

namespace {

constexpr int kCheatSheetScrollArea = 1015;
// The build from which the layout file has its present form; older files are dropped.
constexpr int64_t kFirstLayoutBuild = 60;
static_assert(kBuildNumber >= kFirstLayoutBuild);

}  // namespace

const std::vector<LayoutShare>& WorkbenchLayoutShares() {
    constexpr int W = gadget::MainWindow;
    // This order gives the entries their sequence numbers, which order the passes and the
    // records of the layout file.
    static const std::vector<LayoutShare> shares = {
        {W, 1, 0, 0, 1, 0},
        {W, 0, 0, 0, 1, 0},
        {W, 8, 1, 0, 0, 0},
        {W, 9, 1, 0, 0, 0},
        {W, 10, 1, 0, 0, 0},
        {W, 11, 1, 0, 0, 0},
        {W, 12, 1, 0, 0, 0},
        {W, 15, 0, 0, 0.5, 0},
        {W, 18, 0.5, 0, 0, 0},
        {W, 16, 0, 0, 0.5, 0.5},
        {W, 6, 0.5, 0, 0.5, 0},
        {W, 14, 0.5, 0, 0.5, 0},
        {W, 4, 0.5, 0, 0.5, 0},
        {W, 17, 1, 0, 0, 0},
        {W, 23, 0.5, 0.5, 0, 0},
        {W, 20, 1, 0, 0, 0},
        {W, 19, 1, 0, 0, 0},
        {W, 7, 0.5, 0, 0.5, 0.5},
        {W, 2, 0, 0.5, 0.5, 0},
        {W, 3, 0, 0.5, 0.5, 0.5},
        {W, 22, 0.5, 0.5, 0, 0.5},
        {W, 5, 0.5, 0.5, 0.5, 0},
        {W, 13, 0.5, 0.5, 0.5, 0.5},
        {W, 21, 1, 0.5, 0, 0.5},
        {gadget::CheatSheetWindow, kCheatSheetScrollArea, 0, 0, 1, 1},
    };
    return shares;
}

std::string LayoutFilePath() { return tk::HomeDirectory() + ".tekavo.layout"; }

void InitLayoutState() { InitAutosize(); }

void RemoveLayoutFileOfOldBuild(int64_t previouslyUsedBuild) {
    if (previouslyUsedBuild < kFirstLayoutBuild) ::unlink(LayoutFilePath().c_str());
}

void LoadWorkbenchLayout() { asgLoadLayout(LayoutFilePath()); }

void RegisterMainWindowLayout() {
    for (const LayoutShare& s : WorkbenchLayoutShares()) {
        asgAddWG(s.window, s.gadget, s.fx, s.fy, s.fw, s.fh, 0);
    }
}

void RunStartUpLayoutPasses() {
    asgUpdate(tk::kNone, 0);
    tk::HideWindow(gadget::CheatSheetWindow, true);
    asgUpdate(tk::kNone, 1);
}

void SaveWorkbenchLayout() { asgSaveLayout(LayoutFilePath(), ""); }
