// The list requester as a real modal window, driven step by step from a GLib timeout as a user
// would: the results of every mode and closing action, the search, the check buttons, the
// popup menus and their clipboard texts, the geometry file, the "*" widths, the preselection at
// opening, rows that share their texts, and titles that need escaping.
#include "gui/list_requester.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/file_reading.h"
#include "gui/list_requester_rows.h"
#include "gui/list_requester_window.h"
#include "platform/files.h"
#include "toolkit/clipboard.h"
#include "toolkit/desktop.h"
#include "toolkit/fonts.h"
#include "toolkit/gadget_kinds.h"
#include "toolkit/gadgets.h"
#include "toolkit/images.h"
#include "toolkit/list_view.h"
#include "toolkit/menus.h"
#include "toolkit/toolkit.h"
#include "toolkit/xml_dialog.h"

namespace {

// One step of a script: what the user does next. A step returns false while it waits for
// something the requester has not done yet; it is then called again at the next tick.
using Step = std::function<bool()>;

// Holds the script, the index of the next step to run and the number of ticks so far; Tick
// advances next only when a step returns true.
struct Driver {
    std::vector<Step> steps;
    size_t next = 0;
    int ticks = 0;
};

// Dialog is 0 while no requester is open, and RunRequester expects exactly that after closing, so
// Window then gives -1.
int Dialog() { return testing_hooks::OpenListIconRequesterDialog(); }
int Window() { return Dialog() ? tk::XmlDialogWindow(Dialog()) : -1; }
int Gadget(const char* name) { return tk::XmlDialogGadget(Dialog(), name); }

// Runs every 5 ms inside the requester's own modal loop. Before the window is mapped it keeps
// waiting while no step has run. It removes itself once the script has started, because an
// unmapped window then means the requester has closed.
gboolean Tick(gpointer data) {
    auto* driver = static_cast<Driver*>(data);
    const int window = Window();
    if (window < 0 || !gtk_widget_get_mapped(tk::WindowWidget(window)))
        return driver->next == 0 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
    // A script that does not close the requester must not hold the suite (a generous bound).
    if (++driver->ticks > 3000 || driver->next >= driver->steps.size()) {
        ADD_FAILURE() << "the script did not close the requester";
        tk::testing::SimulateKey(window, tk::KeyEscape);
        return G_SOURCE_CONTINUE;
    }
    if (driver->steps[driver->next]()) ++driver->next;
    return G_SOURCE_CONTINUE;
}

// The arguments of one ListIconRequester call, by default two columns A and B, the first 100
// pixels wide and the second taking the rest of the width.
struct Call {
    std::string title = "Pick";
    std::string message;
    std::string button;
    std::string columns = "A|B";
    std::string widths = "100|*";
    std::string data;
    std::string preselection;
    int64_t parent = tk::kNone;
    int64_t flags = 0;
    std::string name = "test";
};

// The timeout is added before the blocking call so its ticks run inside the requester's loop.
// After the call returns, the dialog must be gone and every step must have run. Leftover events
// are flushed so that the next requester starts clean.
std::string RunRequester(const Call& call, std::vector<Step> steps) {
    Driver driver{std::move(steps)};
    const guint source = g_timeout_add(5, Tick, &driver);
    std::string result =
        ListIconRequester(call.title, call.message, call.button, call.columns, call.widths,
                          call.data, call.preselection, call.parent, call.flags, call.name);
    g_source_remove(source);
    EXPECT_EQ(Dialog(), 0);
    EXPECT_EQ(driver.next, driver.steps.size()) << "the requester closed before the script ended";
    tk::FlushEvents();
    return result;
}

// Steps.
Step Do(std::function<void()> action) {
    // A step that does its action and counts as done in the same tick.
    return [action] {
        action();
        return true;
    };
}
// The condition itself is the step, called again each tick until it returns true.
Step WaitUntil(std::function<bool()> condition) { return condition; }
Step Key(int shortcut) {
    return Do([shortcut] { tk::testing::SimulateKey(Window(), shortcut); });
}
Step Escape() { return Key(tk::KeyEscape); }

// The vertical middle of the row's area, in the list's coordinates, used as the y of clicks and
// pointer moves.
double RowY(int row) {
    GdkRectangle area{};
    tk::ListViewRowArea(tk::GadgetWidget(Gadget("lst")), row, &area);
    return area.y + area.height / 2.0;
}
// Clicks at x 40, to the right of the check box that CheckRow presses at x 8; twice makes it a
// double click.
Step ClickRow(int row, int button = 1, unsigned modifiers = 0, bool twice = false) {
    return Do([=] {
        tk::testing::SimulateClickAt(Gadget("lst"), button, 40, RowY(row), modifiers, twice);
    });
}
// A press on the row's check box.
Step CheckRow(int row) {
    return Do([=] { tk::testing::SimulateClickAt(Gadget("lst"), 1, 8, RowY(row)); });
}
Step ClickButton(const char* name) {
    return Do([=] { tk::testing::SimulateClick(Gadget(name), 1); });
}
// Ctrl+F, then the text typed into the search field, then the search timer's expiry.
std::vector<Step> Search(const std::string& text) {
    // Three steps, each in its own tick. The 250 ms interval is checked only for a non-empty text,
    // because typing nothing starts no timer; posting the timer event stands in for waiting for
    // its expiry.
    return {Key(tk::ShortcutControl | 'F'),
            Do([text] { tk::testing::TypeGadgetText(Gadget("sea"), text); }), Do([text] {
                // Each edit started the search timer anew; its expiry refills the list.
                if (!text.empty()) {
                    EXPECT_EQ(tk::testing::WindowTimerInterval(Window(), 1), 250);
                }
                tk::PostEvent(tk::EventTimer, Window(), 1);
            })};
}

// Concatenates the parts in order into one script.
std::vector<Step> Join(std::vector<std::vector<Step>> parts) {
    std::vector<Step> all;
    for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Each listed row as its first two cells joined by "|", so a row with an empty second cell reads
// like "xabc|".
std::vector<std::string> ListedRows() {
    std::vector<std::string> rows;
    const int lst = Gadget("lst");
    for (int row = 0; row < tk::CountGadgetItems(lst); ++row) {
        rows.push_back(tk::GetGadgetItemText(lst, row, 0) + "|" +
                       tk::GetGadgetItemText(lst, row, 1));
    }
    return rows;
}

class ListRequesterTest : public ::testing::Test {
  protected:
    // Clears queued requester answers and events and deletes the geometry file, so that no test
    // sees what an earlier one left behind.
    void SetUp() override {
        InitListIconRequester();
        tk::testing::ClearRequesterAnswers();
        tk::FlushEvents();
        std::remove(GeometryPath().c_str());
    }
    void TearDown() override { std::remove(GeometryPath().c_str()); }
    static std::string GeometryPath() {
        return GetApplicationDirectoryPath4File("Halvik", "ListIconRequester");
    }
};

// --- Modes and closing actions -------------------------------------------------------------

// A requester opened with the flags, the steps taken in it, and the text it must give back.
struct ResultCase {
    const char* what;
    int64_t flags;
    std::vector<Step> steps;
    std::string result;
};

// The first line holds an escaped bar and an escaped backslash and is returned exactly as written;
// the middle line carries the unselectable markup.
const std::string kModeData = std::string(R"(a\|b|c\\d)") + "\n{{unselectable}}u|v\nx|y";

TEST_F(ListRequesterTest, EveryModeAndClosingActionGivesItsResult) {
    // Closes the window as its close box does, unlike the Escape key.
    const auto close = Do([] { gtk_window_close(GTK_WINDOW(tk::WindowWidget(Window()))); });
    // Cancelling in any mode gives "***CANCEL***". The button with nothing selected gives an empty
    // text, and several rows come back one per line in data order. Return with no current row or
    // on an unselectable row closes nothing, so Escape must follow. A shift range over rows 0 to 2
    // leaves out the unselectable row 1.
    const ResultCase cases[] = {
        {"single, Escape", 0, {Escape()}, "***CANCEL***"},
        {"multi, Escape", LirMultiSelect, {Escape()}, "***CANCEL***"},
        {"checks, Escape", LirCheckBoxes, {Escape()}, "***CANCEL***"},
        {"single, close box", 0, {close}, "***CANCEL***"},
        {"multi, close box", LirMultiSelect, {close}, "***CANCEL***"},
        {"checks, close box", LirCheckBoxes, {close}, "***CANCEL***"},
        {"single, double click", 0, {ClickRow(0, 1, 0, true)}, R"(a\|b|c\\d)"},
        {"single, Return", 0, {ClickRow(2), Key(tk::KeyReturn)}, "x|y"},
        {"single, Return without a current row", 0, {Key(tk::KeyReturn), Escape()}, "***CANCEL***"},
        {"single, unselectable row",
         0,
         {ClickRow(1, 1, 0, true), Key(tk::KeyReturn), Escape()},
         "***CANCEL***"},
        {"multi, double click and Return do nothing",
         LirMultiSelect,
         {ClickRow(0, 1, 0, true), Key(tk::KeyReturn), Escape()},
         "***CANCEL***"},
        {"multi, nothing selected", LirMultiSelect, {ClickButton("but")}, ""},
        {"multi, two rows",
         LirMultiSelect,
         {ClickRow(0), ClickRow(2, 1, GDK_CONTROL_MASK), ClickButton("but")},
         std::string(R"(a\|b|c\\d)") + "\nx|y"},
        {"multi, unselectable rows are never returned",
         LirMultiSelect,
         {ClickRow(0), ClickRow(2, 1, GDK_SHIFT_MASK), ClickButton("but")},
         std::string(R"(a\|b|c\\d)") + "\nx|y"},
        {"checks, one row", LirCheckBoxes, {CheckRow(2), ClickButton("but")}, "x|y"},
    };
    // Each case opens a fresh requester on the same data.
    for (const auto& c : cases) {
        Call call;
        call.data = kModeData;
        call.flags = c.flags;
        EXPECT_EQ(RunRequester(call, c.steps), c.result) << c.what;
    }
}

// --- Search ----------------------------------------------------------------------------------

TEST_F(ListRequesterTest, SearchTextsListTheirRows) {
    // The expected lists show that the search ignores case. A leading "!", "!=" or "<>" lists the
    // rows that do not contain the rest of the text, and also the rows that contain the whole text
    // as typed. An operator alone, an empty text or the hint text lists every row, in data order.
    const std::vector<std::string> all = {"xABCy|1", "def|2",  "xabc|",
                                          "!abc|3",  "!=abc|", "<>abc|"};
    const struct {
        std::string search;
        std::vector<std::string> listed;
    } cases[] = {
        {"abc", {"xABCy|1", "xabc|", "!abc|3", "!=abc|", "<>abc|"}},
        {"ABC", {"xABCy|1", "xabc|", "!abc|3", "!=abc|", "<>abc|"}},
        {"!abc", {"def|2", "!abc|3"}},
        {"!=abc", {"def|2", "!=abc|"}},
        {"<>abc", {"def|2", "<>abc|"}},
        {"!", all},
        {"!=", all},
        {"<>", all},
        {"", all},
        {std::string(kListSearchHint), all},
    };
    for (const auto& c : cases) {
        Call call;
        // Lines without a second cell are listed with an empty one.
        call.data = "xABCy|1\ndef|2\nxabc\n!abc|3\n!=abc\n<>abc";
        call.flags = LirSearchField;
        std::vector<std::string> listed;
        RunRequester(call,
                     Join({Search(c.search), {Do([&] { listed = ListedRows(); }), Escape()}}));
        EXPECT_EQ(listed, c.listed) << c.search;
    }
}

TEST_F(ListRequesterTest, TheSearchFieldShowsTheHintInGreyUntilItGetsTheFocus) {
    Call call;
    call.data = "a\nb";
    call.flags = LirSearchField;
    RunRequester(call, {Do([] {
                            EXPECT_EQ(tk::GetGadgetText(Gadget("sea")), kListSearchHint);
                            EXPECT_EQ(tk::GetGadgetTextColor(Gadget("sea")), 0x808080);
                        }),
                        Key(tk::ShortcutControl | 'F'), Do([] {
                            EXPECT_EQ(tk::GetGadgetText(Gadget("sea")), "");
                            EXPECT_EQ(tk::GetGadgetTextColor(Gadget("sea")), 0);
                            // Emptying the hint is the requester's own edit: no search is due.
                            EXPECT_EQ(tk::testing::WindowTimerInterval(Window(), 1), -1);
                        }),
                        Do([] { tk::SetActiveGadget(Gadget("lst")); }), Do([] {
                            EXPECT_EQ(tk::GetGadgetText(Gadget("sea")), kListSearchHint);
                            EXPECT_EQ(tk::GetGadgetTextColor(Gadget("sea")), 0x808080);
                        }),
                        Escape()});
}

// --- Check boxes, marks and the search ---------------------------------------------------------

TEST_F(ListRequesterTest, MarksBelongToDataLinesThroughSearchesAndRowsThatShareTheirText) {
    // The data holds the line "same" twice. Marks belong to data lines, not to their texts, so
    // each duplicate is returned on its own. A checked row hidden by a search is still returned,
    // while multi-select returns only rows that are still listed.
    const int64_t checks = LirCheckBoxes | LirSearchField;
    const ResultCase cases[] = {
        // Of two identical rows, each checked alone is returned once.
        {"first of two identical rows", checks, {CheckRow(1), ClickButton("but")}, "same"},
        {"second of two identical rows", checks, {CheckRow(2), ClickButton("but")}, "same"},
        {"both identical rows",
         checks,
         {CheckRow(1), CheckRow(2), ClickButton("but")},
         "same\nsame"},
        {"a checked row the search hides", checks,
         Join({{CheckRow(0)}, Search("plum"), {ClickButton("but")}}), "apple"},
        {"a checked duplicate the search hides", checks,
         Join({{CheckRow(2)}, Search("plum"), {ClickButton("but")}}), "same"},
        {"multi-select returns only listed rows", LirMultiSelect | LirSearchField,
         Join({{ClickRow(0)}, Search("plum"), {ClickButton("but")}}), ""},
        {"check all", checks, {ClickButton("cha"), ClickButton("but")}, "apple\nsame\nsame\nplum"},
        {"uncheck all", checks, {CheckRow(0), ClickButton("chn"), ClickButton("but")}, ""},
        {"check inverse",
         checks,
         {CheckRow(0), CheckRow(3), ClickButton("chi"), ClickButton("but")},
         "same\nsame"},
    };
    for (const auto& c : cases) {
        Call call;
        call.columns = "Item";
        // A single column given the whole list width.
        call.widths = "*";
        call.data = "apple\nsame\nsame\nplum";
        call.flags = c.flags;
        EXPECT_EQ(RunRequester(call, c.steps), c.result) << c.what;
    }
}

// The second "same" (row 2) is checked, the search "plum" leaves one row, and the empty search
// lists all four again. The mark comes back on row 2, not on the first "same".
TEST_F(ListRequesterTest, ACheckedRowHiddenByASearchIsListedCheckedAgain) {
    Call call;
    call.data = "apple\nsame\nsame\nplum";
    call.flags = LirCheckBoxes | LirSearchField;
    std::vector<int> states;
    RunRequester(call, Join({{CheckRow(2)},
                             Search("plum"),
                             {Do([] { EXPECT_EQ(tk::CountGadgetItems(Gadget("lst")), 1); })},
                             Search(""),
                             {Do([&] {
                                  for (int row = 0; row < tk::CountGadgetItems(Gadget("lst"));
                                       ++row)
                                      states.push_back(tk::GetGadgetItemState(Gadget("lst"), row));
                              }),
                              Escape()}}));
    EXPECT_EQ(states, (std::vector<int>{0, 0, tk::ItemChecked, 0}));
}

// The preselection's markup and its empty lines are ignored, and it matches data lines whose text
// is "b", including "{{bg:blue}}b" but not "b|c". Multi-select and check boxes mark both matches;
// single-select marks only the first.
TEST_F(ListRequesterTest, ThePreselectionMarksItsLinesAtOpening) {
    const std::string data = "a\nb\n{{bg:blue}}b\nb|c";
    const struct {
        int64_t flags;
        std::vector<int> states;
        int current;
    } cases[] = {
        {LirMultiSelect, {0, tk::ItemSelected, tk::ItemSelected, 0}, -1},
        {LirCheckBoxes, {0, tk::ItemChecked, tk::ItemChecked, 0}, -1},
        // Single-select: the first matching row becomes the current row.
        {0, {0, tk::ItemSelected, 0, 0}, 1},
    };
    for (const auto& c : cases) {
        Call call;
        call.data = data;
        call.preselection = "{{fg:red}}b\n\n";
        call.flags = c.flags;
        std::vector<int> states;
        // -2 is a value the list never reports, so an unread state shows up in the result.
        int64_t current = -2;
        RunRequester(call, {Do([&] {
                                for (int row = 0; row < 4; ++row)
                                    states.push_back(tk::GetGadgetItemState(Gadget("lst"), row));
                                if (c.flags == 0) current = tk::GetGadgetState(Gadget("lst"));
                            }),
                            Escape()});
        EXPECT_EQ(states, c.states) << c.flags;
        if (c.flags == 0) {
            EXPECT_EQ(current, c.current);
        }
    }
}

// --- Popup menus -----------------------------------------------------------------------------

std::vector<std::string> EntryTexts(int menu) {
    // Separators read as "-", so the expected lists show where they fall.
    std::vector<std::string> texts;
    for (const tk::MenuEntry& e : tk::MenuEntries(menu))
        texts.push_back(e.separator ? "-" : e.text);
    return texts;
}

TEST_F(ListRequesterTest, TheFlagsChooseThePopupEntries) {
    // The whole menu, as shown with both flags and a current row. Without LirExpandCell the first
    // two entries go. Without a current row only Expand cell and the table copy remain.
    const std::vector<std::string> fullA = {
        "Expand cell ...",          "-", "Copy cell to clipboard", "-", "Copy line to clipboard",
        "Copy column to clipboard", "-", "Copy table to clipboard"};
    const struct {
        int64_t flags;
        bool currentRow;
        std::vector<std::string> entries;
    } cases[] = {
        {LirCopyMenu | LirExpandCell, true, fullA},
        {LirCopyMenu, true, {fullA.begin() + 2, fullA.end()}},
        {LirExpandCell, true, {"Expand cell ..."}},
        {LirCopyMenu | LirExpandCell, false, {"Expand cell ...", "-", "Copy table to clipboard"}},
        {LirCopyMenu, false, {"Copy table to clipboard"}},
        {LirExpandCell, false, {"Expand cell ..."}},
    };
    for (const auto& c : cases) {
        Call call;
        call.data = "a|b\nc|d";
        call.flags = c.flags;
        std::vector<std::string> entries;
        // The popup last shown before this requester, so that the wait accepts only a menu it
        // opens itself.
        int before = tk::testing::LastDisplayedPopupMenu();
        std::vector<Step> steps;
        // A left click first makes row 0 current, and then button 3 on the same row asks for the
        // popup.
        if (c.currentRow) steps.push_back(ClickRow(0));
        // Without a current row the click lands below the rows.
        steps.push_back(c.currentRow ? ClickRow(0, 3) : Do([] {
            tk::testing::SimulateClickAt(Gadget("lst"), 3, 40, RowY(1) + 60);
        }));
        // The menu is read and closed in the same tick, so the Escape that follows reaches the
        // requester.
        steps.push_back(WaitUntil([&] {
            const int menu = tk::testing::LastDisplayedPopupMenu();
            if (menu == before || menu < 0) return false;
            entries = EntryTexts(menu);
            tk::ClosePopupMenu(menu);
            return true;
        }));
        steps.push_back(Escape());
        RunRequester(call, steps);
        EXPECT_EQ(entries, c.entries) << c.flags << " " << c.currentRow;
    }
}

// Moves the pointer over the list's column at the row, as the user would before a right click.
void PointAt(int column, int row) {
    // The gadget's screen position plus the widths of the columns to the left, plus 10, lands
    // inside the column; y is the row's middle.
    const int lst = Gadget("lst");
    int x = 0, y = 0;
    ASSERT_TRUE(tk::GadgetScreenPosition(lst, x, y));
    int left = 0;
    for (int c = 0; c < column; ++c) left += tk::GetGadgetColumnWidth(lst, c);
    GdkDisplay* display = gdk_display_get_default();
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    gdk_device_warp(pointer, gdk_screen_get_default(), x + left + 10,
                    y + static_cast<int>(RowY(row)));
    gdk_display_sync(display);
}

TEST_F(ListRequesterTest, PopupActionsShowAndCopyTheCellsAsListed) {
    // The data's first cell is empty, and the clipboard is set to "before" each time, so an
    // expected "" shows it was overwritten with that empty cell. The expected texts join cells
    // with tabs and lines with newlines, and the longest starts with the column titles.
    const struct {
        int item;
        int column;
        std::string clipboard;
    } cases[] = {
        {12, 0, "\tb"}, {11, 1, "b"}, {11, 0, ""}, {13, 1, "b\nd"}, {14, 0, "A\tB\n\tb\nc\td"},
    };
    for (const auto& c : cases) {
        tk::SetClipboardText("before");
        Call call;
        call.data = "|b\nc|d";
        call.flags = LirCopyMenu | LirExpandCell;
        int menu = -1;
        RunRequester(
            call, {ClickRow(0), Do([&] { PointAt(c.column, 0); }), ClickRow(0, 3), WaitUntil([&] {
                       menu = tk::testing::LastDisplayedPopupMenu();
                       return tk::IsPopupMenuShown(menu);
                   }),
                   Do([&] {
                       tk::ClosePopupMenu(menu);
                       tk::testing::ActivateMenuItem(menu, c.item);
                   }),
                   Escape()});
        EXPECT_EQ(tk::GetClipboardText(), c.clipboard) << c.item << " " << c.column;
    }
}

TEST_F(ListRequesterTest, ExpandCellShowsThePopupCellInAMessageBox) {
    Call call;
    call.data = "a|long text";
    call.flags = LirExpandCell;
    int menu = -1;
    // Keeps a record of every requester shown while it exists.
    tk::testing::ShownRequesterRecording recording;
    RunRequester(call, {ClickRow(0), Do([] { PointAt(1, 0); }), ClickRow(0, 3), WaitUntil([&] {
                            menu = tk::testing::LastDisplayedPopupMenu();
                            return tk::IsPopupMenuShown(menu);
                        }),
                        Do([&] {
                            tk::ClosePopupMenu(menu);
                            // The queued answer takes the place of the message box that the item
                            // opens, so it does not block the script.
                            tk::testing::QueueRequesterAnswer("1");
                            tk::testing::ActivateMenuItem(menu, 10);
                        }),
                        Escape()});
    const auto& shown = tk::testing::ShownRequesters();
    // The list is recorded first and the cell's message box last, with an empty title and the
    // cell's text.
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown.back().title, "");
    EXPECT_EQ(shown.back().text, "long text");
}

// --- What the requester keeps ------------------------------------------------------------------

// The record of shown requesters is a test's tool: a call made while no test records keeps
// nothing of its data, whether its window opens or a queued answer stands in for it.
TEST_F(ListRequesterTest, NothingOfTheDataIsKeptUnlessATestRecords) {
    Call call;
    // 2000 rows make a large text, so anything kept of it would show.
    for (int row = 0; row < 2000; ++row) call.data += "row " + std::to_string(row) + "|cell\n";
    ASSERT_TRUE(tk::testing::ShownRequesters().empty());
    EXPECT_EQ(RunRequester(call, {Escape()}), "***CANCEL***");
    tk::testing::QueueRequesterAnswer("row 1|cell");
    // With a queued answer no window opens, so the script is empty and Tick never runs a step.
    EXPECT_EQ(RunRequester(call, {}), "row 1|cell");
    EXPECT_TRUE(tk::testing::ShownRequesters().empty());
    // Capacity 0 shows that no storage was kept, not just that the record is empty.
    EXPECT_EQ(tk::testing::ShownRequesters().capacity(), 0u);

    {
        // Inside the recording scope the list is recorded once, with its whole data; leaving the
        // scope empties the record and releases its storage.
        tk::testing::ShownRequesterRecording recording;
        EXPECT_EQ(RunRequester(call, {Escape()}), "***CANCEL***");
        ASSERT_EQ(tk::testing::ShownRequesters().size(), 1u);
        EXPECT_EQ(tk::testing::ShownRequesters()[0].kind, "list");
        EXPECT_EQ(tk::testing::ShownRequesters()[0].text, call.data);
    }
    EXPECT_TRUE(tk::testing::ShownRequesters().empty());
    EXPECT_EQ(tk::testing::ShownRequesters().capacity(), 0u);
}

// --- Geometry, widths and titles ---------------------------------------------------------------

Step ExpectGeometry(int x, int y, int width, int height) {
    // A step that checks the window's position and size.
    return Do([=] {
        const int w = Window();
        EXPECT_EQ(tk::WindowX(w), x);
        EXPECT_EQ(tk::WindowY(w), y);
        EXPECT_EQ(tk::WindowWidth(w), width);
        EXPECT_EQ(tk::WindowHeight(w), height);
    });
}

TEST_F(ListRequesterTest, TheGeometryFileRemembersWhereTheWindowClosed) {
    const std::string path = GeometryPath();
    // Each line of the file is a key, the byte 0x01, then x,y,width,height; this foreign entry
    // must survive.
    ASSERT_TRUE(tk::WriteWholeFile(path,
                                   "other\x01"
                                   "1,2,3,4\n"));
    Call call;
    call.columns = "Line|String";
    call.widths = "50| *";
    call.name = "TextEditorRequester";
    call.flags = LirRememberGeometry | LirSearchField;
    // With no entry under its key the window opens at 0,0 and 400 by 300.
    RunRequester(call, {ExpectGeometry(0, 0, 400, 300), Escape()});
    std::string bytes;
    ASSERT_TRUE(tk::ReadWholeFile(path, bytes));
    ASSERT_EQ(tk::DesktopCount(), 1);
    // The key joins the program's filename, the columns, the widths with their spaces dropped
    // ("50| *" becomes "50|*"), the name and the desktop's size with "-". The new entry is written
    // first and the foreign one is kept after it.
    const std::string key = tk::ProgramFilename() + "-Line|String-50|*-TextEditorRequester-" +
                            std::to_string(tk::DesktopWidth(0)) + "-" +
                            std::to_string(tk::DesktopHeight(0));
    EXPECT_EQ(bytes, key +
                         "\x01"
                         "0,0,400,300\nother\x01"
                         "1,2,3,4\n");

    // Moved and resized, it comes back there.
    RunRequester(call, {Do([] { tk::ResizeWindow(Window(), 30, 40, 450, 320); }), WaitUntil([] {
                            return tk::WindowX(Window()) == 30 && tk::WindowWidth(Window()) == 450;
                        }),
                        Escape()});
    RunRequester(call, {ExpectGeometry(30, 40, 450, 320), Escape()});
    ASSERT_TRUE(tk::ReadWholeFile(path, bytes));
    EXPECT_NE(bytes.find("other\x01"
                         "1,2,3,4\n"),
              std::string::npos);

    // Missing and non-numeric fields read as 0: the window still opens, as large as its items
    // need.
    ASSERT_TRUE(tk::WriteWholeFile(path, key + "\x01" + "5,abc\n"));
    int width = 0, height = 0;
    RunRequester(call, {Do([&] {
                            EXPECT_EQ(tk::WindowX(Window()), 5);
                            width = tk::WindowWidth(Window());
                            height = tk::WindowHeight(Window());
                        }),
                        Escape()});
    EXPECT_GT(width, 10);
    EXPECT_GT(height, 10);
}

// With "50|*" the first column is 50 wide and the star column gets the list width less 80, which
// is the 50 and 30 more. After a resize to 600 by 400 the star column grows with the list.
TEST_F(ListRequesterTest, StarColumnsShareTheListWidthAgainAfterAResize) {
    Call call;
    call.columns = "Line|String";
    call.widths = "50|*";
    call.data = "1|a";
    int first = 0, second = 0;
    RunRequester(call, {Do([&] {
                            const int lst = Gadget("lst");
                            first = tk::GadgetWidth(lst);
                            EXPECT_EQ(tk::GetGadgetColumnWidth(lst, 0), 50);
                            EXPECT_EQ(tk::GetGadgetColumnWidth(lst, 1), first - 80);
                        }),
                        Do([] { tk::ResizeWindow(Window(), tk::kNone, tk::kNone, 600, 400); }),
                        WaitUntil([&] {
                            const int lst = Gadget("lst");
                            second = tk::GadgetWidth(lst);
                            return second != first &&
                                   tk::GetGadgetColumnWidth(lst, 1) == second - 80;
                        }),
                        Escape()});
    EXPECT_GT(second, first);
}

TEST_F(ListRequesterTest, TitlesAreShownExactlyWithoutCharactersXmlCannotHold) {
    const struct {
        std::string title;
        std::string shown;
    } cases[] = {
        {"it's <a> & \"b\"", "it's <a> & \"b\""},
        {"a\x01"
         "b\tc",
         "ab\tc"},
    };
    for (const auto& c : cases) {
        Call call;
        call.title = c.title;
        call.data = "x";
        std::string shown;
        RunRequester(call, {Do([&] { shown = tk::GetWindowTitle(Window()); }), Escape()});
        EXPECT_EQ(shown, c.shown);
    }
}

// How many fonts library procedures hold (those loaded under numbers the layer hands out).
int LoadedLibraryFonts() {
    // Counts the fonts loaded under the first 100 numbers of the dynamic range.
    int count = 0;
    for (int font = tk::kFirstDynamicFont; font < tk::kFirstDynamicFont + 100; ++font)
        count += tk::IsFont(font) ? 1 : 0;
    return count;
}

TEST_F(ListRequesterTest, StyleMarkupColoursRowsAndCellsAndGivesRowsPicturesAndTheListAFont) {
    const int fontsBefore = LoadedLibraryFonts();
    const int image = tk::CreateImage(tk::kNone, 8, 8, 0x00FF00);
    ASSERT_GE(image, 0);
    Call call;
    // Triple braces set the list's font, double braces the row's background and unselectable mark,
    // and single braces the next cell's colour. {{image:n}} takes an image number, {{imageid:n}} a
    // native handle, and 12345 is no image's handle.
    call.data = "{{{font:Liberation Sans 24}}}{{bg:yellow;unselectable}}a|{fg:red}b\n{{image:" +
                std::to_string(image) + "}}x|y\n{{imageid:12345}}z|w";
    int rowHeight = 0;
    RunRequester(call, {Do([&] {
                            const int lst = Gadget("lst");
                            EXPECT_EQ(tk::GetGadgetItemText(lst, 0, 0), "a");
                            EXPECT_EQ(tk::GetGadgetItemText(lst, 0, 1), "b");
                            // Colours here keep red in the lowest byte, so the yellow background
                            // reads 0x00FFFF and the red text 0x0000FF.
                            EXPECT_EQ(tk::GetGadgetItemColor(lst, 0, -1), 0x00FFFF);
                            EXPECT_EQ(tk::GetGadgetItemTextColor(lst, 0, 1), 0x0000FF);
                            // The item data is 1 for the unselectable row and 0 for the others.
                            EXPECT_EQ(tk::GetGadgetItemData(lst, 0), 1);
                            EXPECT_EQ(tk::GetGadgetItemData(lst, 1), 0);
                            EXPECT_EQ(tk::GetGadgetItemImage(lst, 1), tk::ImageSurface(image));
                            // A number that is no image's handle gives no picture.
                            EXPECT_EQ(tk::GetGadgetItemImage(lst, 2), nullptr);
                            GdkRectangle area{};
                            tk::ListViewRowArea(tk::GadgetWidget(lst), 0, &area);
                            rowHeight = area.height;
                        }),
                        Escape()});
    tk::FreeImage(image);
    // The global font (24 points) makes the rows taller than the theme's.
    EXPECT_GT(rowHeight, 30);
    // The font the requester loaded for it is freed when it closes.
    EXPECT_EQ(LoadedLibraryFonts(), fontsBefore);
}

TEST_F(ListRequesterTest, AParentIsCentredOnDisabledWhileOpenAndActivatedAfterwards) {
    // The parent is 600 by 400 at 100,100, so the 400-by-300 requester centred on it lands at x
    // 100+300-200=200 and y 100+200-150=150.
    constexpr int kParent = 4500;
    ASSERT_TRUE(tk::OpenWindow(kParent, 100, 100, 600, 400, "parent"));
    Call call;
    call.data = "x";
    call.parent = kParent;
    call.flags = LirDisableParent;
    bool disabled = false;
    // The parent's state is read while the requester is open, and checked again after it closes.
    RunRequester(call, {Do([&] { disabled = tk::IsWindowDisabled(kParent); }),
                        ExpectGeometry(100 + 300 - 200, 100 + 200 - 150, 400, 300), Escape()});
    EXPECT_TRUE(disabled);
    EXPECT_FALSE(tk::IsWindowDisabled(kParent));
    tk::CloseWindow(kParent);
}

}  // namespace
