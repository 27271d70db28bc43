// The workbench's use of the auto-size layout: which gadgets follow the windows with which
// shares, the layout file in the home directory, and the start-up and shutdown steps on it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct LayoutShare {
    int window, gadget;
    float fx, fy, fw, fh;
};

// The registrations in their order: window 0's 24 gadgets, then the cheat sheet's scroll area.
const std::vector<LayoutShare>& WorkbenchLayoutShares();

// home + ".tekavo.layout".
std::string LayoutFilePath();
// Start-up: the empty registry (before the preferences are read).
void InitLayoutState();
// Start-up, after the preferences: deletes the layout file when the build stored with the
// preferences (0 when none) is older than this build's layout format.
void RemoveLayoutFileOfOldBuild(int64_t previouslyUsedBuild);
// Start-up, before any window: the records of the layout file for this desktop size.
void LoadWorkbenchLayout();
// Registers the main window's gadgets and the cheat sheet's scroll area, once both windows and
// the scroll area exist.
void RegisterMainWindowLayout();
// Start-up, after the first computation: a pass, the cheat sheet hidden, a forced pass.
void RunStartUpLayoutPasses();
// Shutdown, after the event loop.
void SaveWorkbenchLayout();
