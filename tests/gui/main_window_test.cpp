// The main window as the start-up builds it, read back from the toolkit: menus, popup menus,
// gadgets, shortcuts, the cheat-sheet window, and the loop's dispatch of menu, gadget, timer
// and close events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/event_loop.h"
#include "app/gadget_numbers.h"
#include "app/startup.h"
#include "tests/gui/workbench_fixture.h"
#include "toolkit/gadget_kinds.h"
#include "toolkit/images.h"
#include "toolkit/menus.h"
#include "toolkit/toolkit.h"

namespace {

using workbench_test::RunFor;

// Runs passes until every queued program event went through the loop.
void RunQueued() {
    while (tk::QueuedEventCount() > 0) RunEventLoopPass();
}

// Takes events off the queue until a menu event comes; returns it, or an empty record.
tk::EventRecord NextMenuEvent() {
    // The loop is bounded at 100 events so a steady stream of other events cannot hold the test;
    // it stops early once the toolkit reports no event and nothing is left queued. Non-menu events
    // taken on the way are dropped.
    for (int i = 0; i < 100; ++i) {
        int event = tk::WindowEvent();
        if (event == tk::EventMenu) return tk::CurrentEvent();
        if (event == tk::EventNone && tk::QueuedEventCount() == 0) break;
    }
    // A default-built record: callers compare its event field with tk::EventNone to mean that no
    // menu event came.
    return {};
}

// Fixture for tests that read back the window the start-up built and drive single passes of the
// program's event loop through posted events.
class MainWindowTest : public workbench_test::WorkbenchTest {
  protected:
    // A pass for exactly one posted event, with nothing else queued before it.
    void RunOnePassFor(int event, int window, int64_t object, int type = tk::EventTypeNone) {
        // Flushing first makes the following pass handle the posted event and nothing earlier,
        // such as an activation from the display, so the state read afterwards comes from this
        // event alone.
        tk::FlushEvents();
        tk::PostEvent(event, window, object, type);
        RunEventLoopPass();
    }
    // The status bar's field 0 holds the "State: ..." text that the handlers set.
    std::string State() { return tk::GetStatusBarText(gadget::MainWindow, 0); }
};

// Walks the main menu entry by entry, including separators, and checks each entry's menu title,
// item number, text, enabled flag, check mark and shortcut text.
TEST_F(MainWindowTest, MenuBarHoldsItsItemsInOrderWithTheDisabledOnes) {
    struct Row {
        const char* title;
        int item;  // -1: separator
        const char* text;
        bool enabled;
    };
    const Row expected[] = {
        {"File", 0, "New Tekavo session", true},
        {"File", 1, "Load Tekavo session ...", true},
        {"File", 2, "Save Tekavo session", true},
        {"File", 3, "Save Tekavo session as ...", true},
        {"File", -1, "", true},
        {"File", 4, "Import REGEX ...", true},
        {"File", 5, "Export REGEX ...", true},
        {"File", -1, "", true},
        {"File", 6, "Download REGEX ...", false},
        {"File", 7, "Upload REGEX ...", false},
        {"File", -1, "", true},
        {"File", 8, "Quit", true},
        {"Edit", 9, "Paste REGEX from clipboard", true},
        {"Edit", 10, "Paste REGEX from clipboard - Chr(34)", true},
        {"Edit", 11, "Paste REGEX from clipboard - Escape with '\\'", true},
        {"Edit", -1, "", true},
        {"Edit", 12, "Copy REGEX to clipboard", true},
        {"Edit", 13, "Copy REGEX to clipboard + Chr(34)", true},
        {"Edit", 14, "Copy resultlist to clipboard", true},
        {"Edit", 15, "Copy resultlist to clipboard (trimmed)", true},
        {"Edit", -1, "", true},
        {"Edit", 16, "Load sample-data from file", true},
        {"Edit", 17, "Replace sample-data based on REGEX and copy result to clipboard", true},
        {"Edit", -1, "", true},
        {"Edit", 18, "Generate CreateRegularExpression statement ...", true},
        {"Edit", -1, "", true},
        {"Edit", 19, "Clear all", true},
        {"View", 20, "Linewrapping", true},
        {"Help", 21, "Help ...", false},
        {"Help", 22, "Cheatsheet ...", true},
        {"Help", -1, "", true},
        {"Help", 23, "About ...", true},
    };
    // The menu titles must come in this order, because the entries below are matched by position
    // and not looked up by title.
    EXPECT_EQ(tk::MenuTitles(menu::MainMenu),
              (std::vector<std::string>{"File", "Edit", "View", "Help"}));
    std::vector<tk::MenuEntry> entries = tk::MenuEntries(menu::MainMenu);
    // The count must match before the loop indexes expected[i]; ASSERT stops the test so the loop
    // never reads past the table.
    ASSERT_EQ(entries.size(), std::size(expected));
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].title, expected[i].title);
        EXPECT_EQ(entries[i].item, expected[i].item);
        // A separator is recognised by item -1 in the table, so a real item number must never be
        // negative.
        EXPECT_EQ(entries[i].separator, expected[i].item < 0);
        EXPECT_EQ(entries[i].text, expected[i].text);
        EXPECT_EQ(entries[i].enabled, expected[i].enabled);
        // No entry starts checked, Linewrapping (item 20) included; the program sets that mark
        // itself later.
        EXPECT_FALSE(entries[i].checked);
        // The shortcuts show beside their items; the texts carry none.
        const int item = expected[i].item;
        // Only items 0, 1, 2 and 22 carry a shortcut. Every other item, and every separator (item
        // -1), must show an empty shortcut.
        EXPECT_EQ(entries[i].shortcut, item == 0    ? "Ctrl+N"
                                       : item == 1  ? "Ctrl+O"
                                       : item == 2  ? "Ctrl+S"
                                       : item == 22 ? "F1"
                                                    : "");
    }
}

// Each popup menu is compared as an ordered list of item numbers and texts; a popup holds no
// separators and no disabled entries.
TEST_F(MainWindowTest, PopupMenusHoldTheirEntriesInOrder) {
    using Entries = std::vector<std::pair<int, std::string>>;
    // The popups reuse the main menu's item numbers (12, 13, 9, 10, 18 and so on) while some texts
    // differ, so the loop dispatches a popup entry like the matching main menu item.
    const std::pair<int, Entries> expected[] = {
        {menu::RegexPopupMenu,
         {{12, "Copy REGEX to clipboard"},
          {13, "Copy REGEX to clipboard encoding \"s with Chr(34)"},
          {9, "Paste REGEX from clipboard"},
          {10, "Paste REGEX from clipboard decoding Chr(34)s to \"s"},
          {18, "Generate CreateRegularExpression statement and copy to clipboard"}}},
        {menu::ResultListPopupMenu,
         {{14, "Copy resultlist to clipboard"}, {15, "Copy resultlist to clipboard (trimmed)"}}},
        {menu::SamplePopupMenu,
         {{16, "Load sample-data from file"},
          {17, "Replace sample-data based on REGEX and copy result to clipboard"}}},
    };
    for (const auto& [popup, entries] : expected) {
        Entries built;
        for (const tk::MenuEntry& e : tk::MenuEntries(popup)) {
            EXPECT_FALSE(e.separator);
            EXPECT_TRUE(e.enabled);
            built.emplace_back(e.item, e.text);
        }
        // The popup's number is printed so a failure shows which of the three popups differs.
        EXPECT_EQ(built, entries) << "popup " << popup;
    }
}

// Each numbered gadget is checked for its kind, its place and size, and its text. Check boxes are
// also checked for their starting state. After the table come the token tree's font, the Group-ID
// spin's limits and tool tip, the visualizer strip, and the window's title, colour and status
// fields.
TEST_F(MainWindowTest, GadgetsHaveTheirKindsPlacesTextsAndStates) {
    struct Row {
        int number;
        tk::GadgetKind kind;
        int x, y, width, height;
        const char* text;
    };
    const Row expected[] = {
        {0, tk::GadgetEditor, 10, 30, 670, 55, ""},
        {1, tk::GadgetText, 10, 10, 670, 20, "Type in your REGEX here ..."},
        {2, tk::GadgetText, 10, 315, 210, 20, "Put your sample-data here ..."},
        {3, tk::GadgetEditor, 10, 335, 365, 210, ""},
        {4, tk::GadgetText, 405, 235, 120, 20, "Resultlist ..."},
        {5, tk::GadgetText, 405, 315, 385, 20, "Resultvisualizer ..."},
        {6, tk::GadgetText, 405, 100, 385, 20, "Information ..."},
        {7, tk::GadgetListIcon, 405, 255, 385, 45, ""},
        {8, tk::GadgetCheckBox, 695, 10, 100, 15, "DotAll"},
        {9, tk::GadgetCheckBox, 695, 25, 100, 15, "Extended"},
        {10, tk::GadgetCheckBox, 695, 40, 100, 15, "MultiLine"},
        {11, tk::GadgetCheckBox, 695, 55, 100, 15, "AnyNewLine"},
        {12, tk::GadgetCheckBox, 695, 70, 100, 15, "NoCase"},
        {13, tk::GadgetEditor, 405, 335, 365, 210, ""},
        {14, tk::GadgetEditor, 405, 120, 385, 100, ""},
        {15, tk::GadgetText, 10, 100, 165, 20, "Tokenviewer ..."},
        {16, tk::GadgetTree, 10, 120, 385, 180, ""},
        {17, tk::GadgetCheckBox, 525, 235, 100, 15, "Refresh"},
        {18, tk::GadgetCheckBox, 265, 100, 130, 15, "Show tokens"},
        {19, tk::GadgetSpin, 745, 225, 45, 20, "0"},
        {20, tk::GadgetText, 625, 235, 115, 20, "Group-ID ..."},
        {21, tk::GadgetImage, 770, 335, 20, 210, ""},
        {22, tk::GadgetImage, 375, 335, 20, 210, ""},
        {23, tk::GadgetCheckBox, 227, 315, 167, 15, "Normalize LFs"},
    };
    for (const Row& r : expected) {
        SCOPED_TRACE(r.number);
        EXPECT_EQ(tk::GadgetType(r.number), r.kind);
        EXPECT_EQ(tk::GadgetX(r.number), r.x);
        EXPECT_EQ(tk::GadgetY(r.number), r.y);
        EXPECT_EQ(tk::GadgetWidth(r.number), r.width);
        EXPECT_EQ(tk::GadgetHeight(r.number), r.height);
        EXPECT_EQ(tk::GetGadgetText(r.number), r.text);
        // Refresh and Normalize LFs are the only check boxes that start ticked; every other check
        // box must read 0.
        bool ticked = r.number == gadget::Refresh || r.number == gadget::NormalizeLfs;
        // The state is compared only for check boxes, because other kinds use their state for
        // other things; the spin's value is checked separately below.
        if (r.kind == tk::GadgetCheckBox) {
            EXPECT_EQ(tk::GetGadgetState(r.number), ticked ? 1 : 0);
        }
    }
    // The result list is re-created without a font by every refresh.
    for (int monospace : {gadget::TokenTree}) {
        // The token tree must have Courier New at 8 points.
        EXPECT_EQ(tk::GadgetFontFamily(monospace), "Courier New");
        EXPECT_EQ(tk::GadgetFontPoints(monospace), 8);
    }
    EXPECT_EQ(tk::GetGadgetState(gadget::GroupId), 0);
    // The Group-ID spin accepts -2 to 99, so the negative values named in its tool tip are
    // reachable.
    EXPECT_EQ(tk::GetGadgetAttribute(gadget::GroupId, tk::AttributeSpinMinimum), -2);
    EXPECT_EQ(tk::GetGadgetAttribute(gadget::GroupId, tk::AttributeSpinMaximum), 99);
    EXPECT_EQ(tk::GetGadgetToolTip(gadget::GroupId), "Set to -1/-2 for group-views!");
    // The first refresh of the loop has rendered the strip.
    EXPECT_NE(tk::GetGadgetState(gadget::VisualizerStrip), tk::kNone);

    // The start-up ends with the loaded session's title.
    EXPECT_EQ(tk::GetWindowTitle(gadget::MainWindow), "Tekavo - [default.session]");
    // The window's background colour is the RGB value 0xF0F0F0.
    EXPECT_EQ(tk::GetWindowColor(gadget::MainWindow), 0xF0F0F0);
    EXPECT_EQ(State(), "State: OK");
    EXPECT_EQ(tk::GetStatusBarText(gadget::MainWindow, 1), "[F1] ... Cheatsheet");
    // Status field 2 must hold some text and must no longer hold the placeholder "Label".
    EXPECT_FALSE(tk::GetStatusBarText(gadget::MainWindow, 2).empty());
    EXPECT_NE(tk::GetStatusBarText(gadget::MainWindow, 2), "Label");
}

// Asks for a window smaller than its 800 by 600 opening size and expects the request to have no
// effect.
TEST_F(MainWindowTest, WindowCannotBeMadeSmallerThanItsOpeningSize) {
    EXPECT_EQ(tk::WindowWidth(gadget::MainWindow), 800);
    EXPECT_EQ(tk::WindowHeight(gadget::MainWindow), 600);
    // kNone is passed for the position, so only the size changes.
    tk::ResizeWindow(gadget::MainWindow, tk::kNone, tk::kNone, 400, 300);
    // Lets the loop run so that a resize, if the toolkit allowed it, would already show in the
    // width and height read back.
    RunFor(300);
    EXPECT_EQ(tk::WindowWidth(gadget::MainWindow), 800);
    EXPECT_EQ(tk::WindowHeight(gadget::MainWindow), 600);
}

// Simulates each key on a given window and reads the first menu event it produces. A shortcut
// works only in the window it belongs to, and a plain letter or a key bound elsewhere produces no
// menu event.
TEST_F(MainWindowTest, ShortcutsDeliverTheirItemNumbersToTheirWindow) {
    struct Row {
        int window;
        int shortcut;
        int item;  // -1: no menu event
    };
    const Row rows[] = {
        {gadget::MainWindow, tk::ShortcutControl | 'N', menu::NewSession},
        {gadget::MainWindow, tk::ShortcutControl | 'O', menu::LoadSession},
        {gadget::MainWindow, tk::ShortcutControl | 'S', menu::SaveSession},
        {gadget::MainWindow, tk::KeyF1, menu::CheatSheet},
        {gadget::CheatSheetWindow, tk::KeyEscape, menu::HideCheatSheet},
        {gadget::MainWindow, 'N', -1},
        {gadget::MainWindow, tk::KeyEscape, -1},
        {gadget::CheatSheetWindow, tk::KeyF1, -1},
    };
    // A hidden window gets no keys.
    tk::HideWindow(gadget::CheatSheetWindow, false);
    // The trace shows the shortcut value, which combines a modifier flag with the key code, so a
    // failing row can be found.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.shortcut);
        // Without the flush, an event left from an earlier row could be taken as this key's menu
        // event.
        tk::FlushEvents();
        tk::testing::SimulateKey(r.window, r.shortcut);
        tk::EventRecord event = NextMenuEvent();
        if (r.item < 0) {
            // Rows with item -1 must yield the empty record: within 100 events no menu event
            // arrived.
            EXPECT_EQ(event.event, tk::EventNone);
        } else {
            EXPECT_EQ(event.event, tk::EventMenu);
            // The event must name the window that received the key, because the loop dispatches
            // menu items per window.
            EXPECT_EQ(event.window, r.window);
            EXPECT_EQ(event.object, r.item);
        }
    }
}

// Checks the cheat-sheet window's picture and scroll area. It then opens the window with F1, the
// menu item or a menu event, and hides it with Escape or its close box. Each step runs through the
// event loop.
TEST_F(MainWindowTest, F1ShowsTheCheatSheetOnTopAndEscapeOrItsCloseBoxHidesIt) {
    const int sheet = gadget::CheatSheetWindow;
    EXPECT_TRUE(tk::IsWindowHidden(sheet));
    // A negative number would mean the cheat-sheet image failed to load, so the checks after it
    // would be meaningless.
    ASSERT_GE(CheatsheetImage, 0);
    EXPECT_EQ(tk::ImageWidth(CheatsheetImage), 763);
    EXPECT_EQ(tk::ImageHeight(CheatsheetImage), 1037);
    EXPECT_EQ(tk::GetGadgetState(CheatsheetImageGadget), CheatsheetImage);
    // The scroll area's inner size equals the picture's 763 by 1037 pixels, so scrolling reaches
    // every edge of it.
    EXPECT_EQ(tk::GetGadgetAttribute(gadget::CheatSheetArea, tk::AttributeScrollAreaInnerWidth),
              763);
    EXPECT_EQ(tk::GetGadgetAttribute(gadget::CheatSheetArea, tk::AttributeScrollAreaInnerHeight),
              1037);
    // Each scroll step moves the area by 10 pixels.
    EXPECT_EQ(tk::GetGadgetAttribute(gadget::CheatSheetArea, tk::AttributeScrollStep), 10);
    EXPECT_EQ(tk::GetWindowTitle(sheet), "Cheatsheet");

    // Shown means not hidden and sticky (kept on top). In both states the window still exists, so
    // hiding it does not destroy it.
    auto expectShown = [&](bool shown) {
        EXPECT_EQ(tk::IsWindowHidden(sheet), !shown);
        EXPECT_EQ(tk::IsWindowSticky(sheet), shown);
        EXPECT_TRUE(tk::IsWindow(sheet));
    };
    // SimulateKey only queues events; RunQueued lets the loop dispatch them before the window is
    // checked.
    tk::testing::SimulateKey(gadget::MainWindow, tk::KeyF1);
    RunQueued();
    expectShown(true);
    tk::testing::SimulateKey(sheet, tk::KeyEscape);
    RunQueued();
    expectShown(false);
    tk::testing::SimulateKey(gadget::MainWindow, tk::KeyF1);
    RunQueued();
    expectShown(true);
    // F1 again while it is shown keeps it shown.
    RunOnePassFor(tk::EventMenu, gadget::MainWindow, menu::CheatSheet);
    expectShown(true);
    // Object -1 is used because a close event names a window, not a gadget.
    RunOnePassFor(tk::EventCloseWindow, sheet, -1);
    expectShown(false);
    // Closing the cheat sheet must not end the program, unlike closing the main window in the next
    // test.
    EXPECT_FALSE(QuitRequested);
    // Choosing the menu item itself takes the same path as F1 and shows the window again.
    tk::testing::ActivateMenuItem(menu::MainMenu, menu::CheatSheet);
    RunQueued();
    expectShown(true);
}

// Both the Quit item and the main window's close box must set QuitRequested.
TEST_F(MainWindowTest, QuitAndTheMainWindowsCloseBoxEndTheLoop) {
    EXPECT_FALSE(QuitRequested);
    RunOnePassFor(tk::EventMenu, gadget::MainWindow, menu::Quit);
    EXPECT_TRUE(QuitRequested);
    // The flag is cleared so the second check proves that the close event sets it by itself.
    QuitRequested = false;
    RunOnePassFor(tk::EventCloseWindow, gadget::MainWindow, -1);
    EXPECT_TRUE(QuitRequested);
}

// Activates menu and popup entries and reads the menu events they queue. It also checks that
// choosing Linewrapping leaves the check mark unchanged until the program sets it.
TEST_F(MainWindowTest, MenuItemsAndPopupEntriesDeliverTheirNumbers) {
    tk::FlushEvents();
    tk::testing::ActivateMenuItem(menu::MainMenu, menu::About);
    tk::EventRecord event = NextMenuEvent();
    EXPECT_EQ(event.object, menu::About);
    EXPECT_EQ(event.window, gadget::MainWindow);

    // The popup's entry 13 has a text of its own but runs item 13.
    RunOnePassFor(tk::EventGadget, gadget::MainWindow, gadget::RegexEditor,
                  tk::EventTypeRightClick);
    // The flush drops anything the popup pass left, so NextMenuEvent sees only the entry's own
    // event.
    tk::FlushEvents();
    tk::testing::ActivateMenuItem(menu::RegexPopupMenu, menu::CopyRegexChr34);
    event = NextMenuEvent();
    EXPECT_EQ(event.object, menu::CopyRegexChr34);
    EXPECT_EQ(event.window, gadget::MainWindow);

    // Choosing "Linewrapping" leaves its check mark to the program.
    tk::FlushEvents();
    tk::testing::ActivateMenuItem(menu::MainMenu, menu::LineWrapping);
    EXPECT_EQ(NextMenuEvent().object, menu::LineWrapping);
    // After the item is chosen its check mark is still off, so the handler has to set it.
    EXPECT_FALSE(tk::GetMenuItemState(menu::MainMenu, menu::LineWrapping));
    tk::SetMenuItemState(menu::MainMenu, menu::LineWrapping, true);
    tk::FlushEvents();
    // Index 27 of the main menu's entries (separators counted) is Linewrapping, item 20.
    EXPECT_TRUE(tk::MenuEntries(menu::MainMenu)[27].checked);
    // A check mark set by the program queues no menu event.
    EXPECT_EQ(NextMenuEvent().event, tk::EventNone);
}

// Sends a right click to each gadget and checks which popup, if any, is shown.
TEST_F(MainWindowTest, RightClicksOpenTheirPopupMenus) {
    // The result visualizer shares the sample popup, while the information panel and the token
    // tree (-1) open no popup at all.
    const std::pair<int, int> rows[] = {
        {gadget::RegexEditor, menu::RegexPopupMenu},
        {gadget::SampleEditor, menu::SamplePopupMenu},
        {gadget::ResultVisualizer, menu::SamplePopupMenu},
        {gadget::ResultList, menu::ResultListPopupMenu},
        {gadget::InformationPanel, -1},
        {gadget::TokenTree, -1},
    };
    const int popups[] = {menu::RegexPopupMenu, menu::ResultListPopupMenu, menu::SamplePopupMenu};
    for (const auto& [gadgetNumber, popup] : rows) {
        SCOPED_TRACE(gadgetNumber);
        RunOnePassFor(tk::EventGadget, gadget::MainWindow, gadgetNumber, tk::EventTypeRightClick);
        // Every popup is checked against the expected one and then closed, so each row starts with
        // no popup shown.
        for (int p : popups) {
            EXPECT_EQ(tk::IsPopupMenuShown(p), p == popup);
            tk::ClosePopupMenu(p);
        }
    }
    // A real right click on the result list makes the same event.
    tk::FlushEvents();
    // Button 3 is the right mouse button; the real click must be turned into the same gadget event
    // that was posted above.
    tk::testing::SimulateClick(gadget::ResultList, 3);
    RunQueued();
    EXPECT_TRUE(tk::IsPopupMenuShown(menu::ResultListPopupMenu));
}

// Posts one gadget event per row and checks the status text and which debounce timers were armed.
// Timer 1 is the regex check and timer 2 the result refresh.
TEST_F(MainWindowTest, GadgetEventsSetTheFlagsAndArmTheTimers) {
    struct Row {
        int gadget;
        int type;
        // -1 leaves the gadget's state as it is; any other value is set before the event is
        // posted, because a posted event does not toggle the state itself.
        int stateBefore;  // -1: left as it is
        const char* state;
        bool regexTimer, refreshTimer;
    };
    const char* ok = "State: OK";
    const char* checking = "State: Checking regular expression ...";
    const char* refreshing = "State: Refreshing results ...";
    const Row rows[] = {
        {gadget::Refresh, tk::EventTypeLeftClick, 1, refreshing, false, false},
        {gadget::Refresh, tk::EventTypeLeftClick, 0, ok, false, false},
        {gadget::NormalizeLfs, tk::EventTypeLeftClick, 1, refreshing, false, false},
        {gadget::NormalizeLfs, tk::EventTypeLeftClick, 0, ok, false, false},
        {gadget::ShowTokens, tk::EventTypeLeftClick, -1, checking, false, false},
        {gadget::DotAll, tk::EventTypeLeftClick, -1, ok, true, true},
        {gadget::NoCase, tk::EventTypeLeftClick, -1, ok, true, true},
        {gadget::GroupId, tk::EventTypeChange, -1, ok, false, true},
        {gadget::TokenTree, tk::EventTypeLeftDoubleClick, -1, ok, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.gadget);
        // Refresh is ticked before every row, so a row's refresh is allowed to run unless the row
        // itself unticks Refresh.
        tk::SetGadgetState(gadget::Refresh, 1);
        if (r.stateBefore >= 0) tk::SetGadgetState(r.gadget, r.stateBefore);
        // Both timers are removed first, so HasWindowTimer afterwards shows only what this row's
        // event armed.
        tk::RemoveWindowTimer(gadget::MainWindow, 1);
        tk::RemoveWindowTimer(gadget::MainWindow, 2);
        RunOnePassFor(tk::EventGadget, gadget::MainWindow, r.gadget, r.type);
        EXPECT_EQ(State(), r.state);
        EXPECT_EQ(tk::HasWindowTimer(gadget::MainWindow, 1), r.regexTimer);
        EXPECT_EQ(tk::HasWindowTimer(gadget::MainWindow, 2), r.refreshTimer);
        // Whatever the event asked for, no check or refresh may be left pending once its pass
        // ends.
        EXPECT_FALSE(RegexCheckPending);
        EXPECT_FALSE(ResultRefreshPending);
    }
}

// Each debounce timer is a one-shot: its expiry sets the status, and the timer is gone afterwards.
// With Refresh unticked, an expired refresh timer does no work.
TEST_F(MainWindowTest, DebounceTimersExpireOnceAndSetTheirFlags) {
    tk::SetGadgetState(gadget::Refresh, 1);
    // Restarting arms timer 1, and the posted timer event stands in for its expiry.
    RestartRegexCheckTimer();
    RunOnePassFor(tk::EventTimer, gadget::MainWindow, 1);
    EXPECT_EQ(State(), "State: Checking regular expression ...");
    EXPECT_FALSE(tk::HasWindowTimer(gadget::MainWindow, 1));

    RestartRefreshTimer();
    RunOnePassFor(tk::EventTimer, gadget::MainWindow, 2);
    EXPECT_EQ(State(), "State: Refreshing results ...");
    EXPECT_FALSE(tk::HasWindowTimer(gadget::MainWindow, 2));

    // With "Refresh" unticked the refresh is dropped without work.
    tk::SetGadgetState(gadget::Refresh, 0);
    RestartRefreshTimer();
    RunOnePassFor(tk::EventTimer, gadget::MainWindow, 2);
    EXPECT_EQ(State(), "State: OK");
    // The refresh flag stays clear, so no refresh is left waiting for Refresh to be ticked again.
    EXPECT_FALSE(ResultRefreshPending);

    // Real expiries: each timer goes after its first expiry; the heartbeat stays.
    RestartRegexCheckTimer();
    RestartRefreshTimer();
    // Here the timers expire in real time instead of through posted events; RunUntilSettled must
    // return before its limit.
    ASSERT_TRUE(workbench_test::RunUntilSettled());
    EXPECT_FALSE(tk::HasWindowTimer(gadget::MainWindow, 1));
    EXPECT_FALSE(tk::HasWindowTimer(gadget::MainWindow, 2));
    // Timer 0 is a repeating heartbeat that stays armed after the one-shot timers are gone.
    EXPECT_TRUE(tk::HasWindowTimer(gadget::MainWindow, 0));
}

// Space on the focused DotAll box must arrive as the same event record a left click posts, and
// must tick the box.
TEST_F(MainWindowTest, KeyboardToggleOfACheckBoxIsTheSameEventAsALeftClick) {
    tk::SetActiveGadget(gadget::DotAll);
    tk::FlushEvents();
    tk::testing::SimulateKey(gadget::MainWindow, tk::KeySpace);
    tk::EventRecord toggle;
    // A five-second deadline keeps the loop from spinning forever if no gadget event comes.
    int64_t end = tk::ElapsedMilliseconds() + 5000;
    // Events other than gadget events are taken and dropped until the first gadget event arrives.
    while (toggle.event != tk::EventGadget && tk::ElapsedMilliseconds() < end) {
        if (tk::WindowEvent() == tk::EventGadget) toggle = tk::CurrentEvent();
    }
    // The whole record is compared, type and last field included, so the handler cannot tell a key
    // toggle from a click.
    EXPECT_EQ(toggle, (tk::EventRecord{tk::EventGadget, gadget::MainWindow, gadget::DotAll,
                                       tk::EventTypeLeftClick, 0}));
    // DotAll starts unticked, so a single toggle must leave it at 1.
    EXPECT_EQ(tk::GetGadgetState(gadget::DotAll), 1);
}

TEST_F(MainWindowTest, UnchangedTextsAndProgramChangesQueueNothing) {
    // Removing the heartbeat (timer 0) keeps its events out of the count below.
    tk::RemoveWindowTimer(gadget::MainWindow, 0);
    RunFor(0);
    // Drains everything already queued, so the loop below sees only what the setter calls cause.
    while (tk::WindowEvent() != tk::EventNone || tk::QueuedEventCount() > 0) {
    }
    // Each setter is given the value already shown, so nothing changes and no event may follow.
    tk::StatusBarText(gadget::MainWindow, 0, tk::GetStatusBarText(gadget::MainWindow, 0));
    tk::SetWindowTitle(gadget::MainWindow, tk::GetWindowTitle(gadget::MainWindow));
    for (int g : {gadget::RegexLabel, gadget::Refresh, gadget::GroupId, gadget::RegexEditor}) {
        tk::SetGadgetText(g, tk::GetGadgetText(g));
    }
    // Changes the program makes are no user events either.
    tk::SetGadgetState(gadget::Refresh, 0);
    tk::SetGadgetState(gadget::GroupId, 5);
    tk::SetGadgetText(gadget::RegexEditor, "a+");
    std::vector<int> events;
    // Twenty polls give delayed events a chance to arrive before the list is judged.
    for (int i = 0; i < 20; ++i) {
        // The window's activation arrives from the display whenever the focus settles (after
        // the news window closed, say): it is no change of the program's.
        int e = tk::WindowEvent();
        if (e != tk::EventNone && e != tk::EventActivateWindow && e != tk::EventDeactivateWindow) {
            events.push_back(e);
        }
    }
    // Any event left in the list would mean that an unchanged text or a change made by the program
    // was reported as user input.
    EXPECT_TRUE(events.empty());
}

}  // namespace
