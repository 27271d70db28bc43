// The whole workbench started and ended for GUI tests that drive it through its event loop.
#pragma once
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Scintilla.h"
#include "app/app_state.h"
#include "app/event_loop.h"
#include "app/gadget_numbers.h"
#include "app/preferences.h"
#include "app/startup.h"
#include "editor/scintilla_core.h"
#include "editor/scintilla_markup.h"
#include "editor/scintilla_text.h"
#include "tests/gui/news_closer.h"
#include "tests/support/test_support.h"
#include "toolkit/gadget_kinds.h"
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

// Runs loop passes until the loop has taken every queued event and the check and the refresh
// have run for the last change (their timers gone, nothing pending). The deadline is only a
// guard against a hang: the condition, not the time, ends a healthy run.
inline bool RunUntilSettled(int64_t guardMs = 60'000) {
    const int64_t end = testsupport::RealMilliseconds() + guardMs;
    auto settled = [] {
        return tk::QueuedEventCount() == 0 && !tk::HasWindowTimer(gadget::MainWindow, 1) &&
               !tk::HasWindowTimer(gadget::MainWindow, 2) && !RegexCheckPending &&
               !ResultRefreshPending;
    };
    // An event of its own makes the first pass run the pipeline, which notices the editors'
    // last change and arms the timers; a pass that wakes without an event does not.
    tk::PostEvent(tk::EventRepaint, gadget::MainWindow, 0);
    do {
        RunEventLoopPass();
    } while (!settled() && testsupport::RealMilliseconds() < end);
    if (!settled()) return false;
    // One more pass with nothing to do, which leaves the status bar as the idle loop shows it.
    RunEventLoopPass();
    return true;
}

// The start-up on a clean desktop, then the first passes, which do the work both pending flags
// ask for.
class WorkbenchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CloseAllWindows();
        char arg0[] = "tekavo";
        char* argv[] = {arg0, nullptr};
        {
            newsclose::NewsCloser closer;
            ASSERT_TRUE(StartUp(1, argv));
        }
        ASSERT_TRUE(RunUntilSettled());
    }
    void TearDown() override {
        for (int popup : {menu::RegexPopupMenu, menu::ResultListPopupMenu, menu::SamplePopupMenu}) {
            tk::ClosePopupMenu(popup);
        }
        CloseAllWindows();
    }
};

}  // namespace workbench_test

// The workbench started as the program does, with helpers to set the two editors and read
// the information panel and the token tree back.
class WorkbenchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CloseAllWindows();
        Preferences = {};
        char arg0[] = "tekavo";
        char* argv[] = {arg0, nullptr};
        newsclose::NewsCloser closer;
        ASSERT_TRUE(StartUp(1, argv));
    }
    void TearDown() override {
        Preferences = {};
        CloseAllWindows();
    }
    static void CloseAllWindows() {
        for (int w : tk::OpenWindows()) tk::CloseWindow(w);
        tk::FlushEvents();
    }

    static void SetRegex(const std::string& text) {
        Scintilla_SetPlainText(gadget::RegexEditor, text);
    }
    static void SetSample(const std::string& text) {
        Scintilla_SetPlainText(gadget::SampleEditor, text);
    }
    static int64_t Send(int64_t gadget, int64_t message, int64_t wParam = 0, int64_t lParam = 0) {
        return _ScintillaSendMessage(gadget, message, wParam, lParam);
    }
    // The style of every byte of the editor's document.
    static std::vector<int> Styles(int64_t gadget) {
        std::vector<int> styles;
        for (int64_t i = 0, n = Send(gadget, SCI_GETLENGTH); i < n; ++i) {
            styles.push_back(static_cast<int>(Send(gadget, SCI_GETSTYLEAT, i)));
        }
        return styles;
    }
    static std::string PanelText() { return Scintilla_GetText(gadget::InformationPanel, 0); }

    // Sub-level of every item of the token tree, in display order.
    static std::vector<int> TreeLevels() {
        std::vector<int> levels;
        for (int i = 0; i < tk::CountGadgetItems(gadget::TokenTree); ++i)
            levels.push_back(tk::testing::TreeItemLevel(gadget::TokenTree, i));
        return levels;
    }
};
