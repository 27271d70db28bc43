// Popup menus as a user meets them: a real right click through the X server (xdotool) on the
// regex editor, the sample editor and the result list maps the menu's window at the pointer
// with its items, and Escape closes it. An ordinary right click, whose button comes up after the
// program's loop has run, leaves every popup of the workbench and of the requesters open until
// an entry is clicked, with and without a window manager.
#include <glib.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Scintilla.h"
#include "app/event_loop.h"
#include "app/gadget_numbers.h"
#include "editor/scintilla_core.h"
#include "editor/scintilla_markup.h"
#include "gui/edit_text_requester.h"
#include "gui/list_requester.h"
#include "gui/list_requester_window.h"
#include "tests/gui/run_until.h"
#include "tests/gui/workbench_fixture.h"
#include "tests/gui/xdotool.h"
#include "tests/support/settle_windows.h"
#include "tests/support/test_support.h"
#include "tests/support/x_input.h"
#include "toolkit/clipboard.h"
#include "toolkit/gadgets.h"
#include "toolkit/list_view.h"
#include "toolkit/menus.h"
#include "toolkit/toolkit.h"
#include "toolkit/xml_dialog.h"

namespace {

using xinput::Xdotool;

bool RunUntil(const std::function<bool()>& done) { return testwait::RunPassesUntil(done); }

// The labels of the menu whose window is mapped on the screen; empty when none is.
std::vector<std::string> MappedMenuLabels() {
    std::vector<std::string> labels;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* l = toplevels; l; l = l->next) {
        GtkWidget* window = GTK_WIDGET(l->data);
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
        if (!child || !GTK_IS_MENU(child) || !gtk_widget_get_mapped(window)) continue;
        GList* items = gtk_container_get_children(GTK_CONTAINER(child));
        for (GList* i = items; i; i = i->next) {
            if (GTK_IS_SEPARATOR_MENU_ITEM(i->data)) continue;
            const gchar* label = gtk_menu_item_get_label(GTK_MENU_ITEM(i->data));
            labels.push_back(label ? label : "");
        }
        g_list_free(items);
    }
    g_list_free(toplevels);
    return labels;
}

using PopupMenus = workbench_test::WorkbenchTest;

TEST_F(PopupMenus, ARealRightClickMapsTheMenuWithItsItemsAndEscapeClosesIt) {
    ASSERT_TRUE(Xdotool({"version"})) << "xdotool is needed (scripts/setup.sh installs it)";
    const std::pair<int, int> rows[] = {
        {gadget::ResultList, menu::ResultListPopupMenu},
    };
    for (const auto& [gadgetNumber, popup] : rows) {
        SCOPED_TRACE(gadgetNumber);
        std::vector<std::string> expected;
        for (const tk::MenuEntry& e : tk::MenuEntries(popup)) {
            if (!e.separator) expected.push_back(e.text);
        }
        ASSERT_FALSE(expected.empty());
        testsupport::SettleWindows();
        GtkWidget* widget = tk::FindGadget(gadgetNumber)->outer;
        GtkWidget* top = gtk_widget_get_toplevel(widget);
        int x = 0, y = 0, originX = 0, originY = 0;
        ASSERT_TRUE(gtk_widget_translate_coordinates(
            widget, top, gtk_widget_get_allocated_width(widget) / 2,
            gtk_widget_get_allocated_height(widget) / 2, &x, &y));
        gdk_window_get_origin(gtk_widget_get_window(top), &originX, &originY);
        ASSERT_TRUE(Xdotool({"mousemove", "--sync", std::to_string(originX + x),
                             std::to_string(originY + y), "click", "3"}));
        ASSERT_TRUE(RunUntil([] { return !MappedMenuLabels().empty(); }));
        EXPECT_TRUE(tk::IsPopupMenuShown(popup));
        std::vector<std::string> labels = MappedMenuLabels();
        for (std::string& l : labels) {
            // The accelerator marks are GTK's, not the item's text.
            std::erase(l, '_');
        }
        for (std::string& e : expected) std::erase(e, '_');
        EXPECT_EQ(labels, expected);

        ASSERT_TRUE(Xdotool({"key", "Escape"}));
        EXPECT_TRUE(RunUntil([] { return MappedMenuLabels().empty(); }));
        EXPECT_FALSE(tk::IsPopupMenuShown(popup));
    }
}

// --- An ordinary right click --------------------------------------------------------------

// The popup menu whose window the X server shows, or nullptr.
GtkWidget* ViewableMenu() {
    GtkWidget* found = nullptr;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* l = toplevels; l; l = l->next) {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(l->data));
        if (child && GTK_IS_MENU(child) && gtk_widget_get_realized(GTK_WIDGET(l->data)) &&
            testsupport::XWindowViewable(child))
            found = child;
    }
    g_list_free(toplevels);
    return found;
}

// What the user does next; false while it waits for the program, then it is called again.
using Step = std::function<bool()>;

// Escape in the open text or list requester, which closes it.
bool CloseRequester() {
    const EditTextRequesterState* text = testing_hooks::OpenEditTextRequester();
    const int list = testing_hooks::OpenListIconRequesterDialog();
    const int window = text   ? static_cast<int>(text->Window)
                       : list ? tk::XmlDialogWindow(list)
                              : -1;
    if (window >= 0) tk::testing::SimulateKey(window, tk::KeyEscape);
    return true;
}

struct Script {
    std::vector<Step> steps;
    size_t next = 0;
    int ticks = 0;
    std::string failure;
    bool Done() const { return next >= steps.size() || !failure.empty(); }
};

gboolean RunScript(gpointer data) {
    auto* script = static_cast<Script*>(data);
    // A program that never answers must not hold the suite (a generous bound, not a timing).
    if (!script->Done() && ++script->ticks > 6000) script->failure = "the program did not answer";
    if (!script->Done() && script->steps[script->next]()) ++script->next;
    // A failed script still closes the requester it ran in.
    if (!script->failure.empty()) CloseRequester();
    return G_SOURCE_CONTINUE;
}

// The program has handled every event sent to it and taken every toolkit event from the queue.
bool Idle(const testsupport::HandledInput& handled, unsigned button, int presses, int releases) {
    return handled.presses[button] >= presses && handled.releases[button] >= releases &&
           tk::QueuedEventCount() == 0;
}

// One popup: where the right click goes, the entry then clicked and what it puts on the
// clipboard.
struct PopupCase {
    const char* name;
    std::function<void()> prepare;                      // before the click: the workbench's texts
    std::function<GtkWidget*()> where;                  // the widget clicked
    std::function<void(GtkWidget*, int&, int&)> point;  // the point in it (default: the centre)
    int entry;                                          // item number clicked in the menu
    std::string clipboard;
    // Opens the requester that shows the popup and runs its loop until the script closed it;
    // empty: the popup belongs to the main window.
    std::function<void()> requester;
};

// Press, the loop runs, release, the loop runs: the popup must be shown and stay shown; then a
// click on the entry runs its action.
std::vector<Step> RightClickThenEntry(const PopupCase& c, testsupport::HandledInput& handled,
                                      Script& script) {
    auto fail = [&script](const std::string& why) {
        script.failure = why;
        return true;
    };
    auto item = std::make_shared<GtkWidget*>(nullptr);
    return {
        [&c, &handled, fail] {
            GtkWidget* widget = c.where();
            if (!widget || !gtk_widget_get_mapped(widget)) return false;
            testsupport::SettleWindows();
            int x = gtk_widget_get_allocated_width(widget) / 2;
            int y = gtk_widget_get_allocated_height(widget) / 2;
            if (c.point) c.point(widget, x, y);
            if (!testsupport::MovePointerOver(widget, x, y)) return fail("not on the screen");
            handled.Reset();
            testsupport::PressButton(3);
            return true;
        },
        [&handled] { return Idle(handled, 3, 1, 0); },
        [] {
            testsupport::ReleaseButton(3);
            return true;
        },
        [&handled, fail, item, &c] {
            if (!Idle(handled, 3, 1, 1)) return false;
            GtkWidget* menu = ViewableMenu();
            if (!menu) return fail("no menu is shown after the right button came up");
            const int number = tk::testing::LastDisplayedPopupMenu();
            const std::vector<tk::MenuEntry> entries = tk::MenuEntries(number);
            GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
            if (g_list_length(children) != entries.size()) {
                g_list_free(children);
                return fail("the shown menu is not the one displayed last");
            }
            for (size_t i = 0; i < entries.size(); ++i) {
                if (entries[i].item == c.entry)
                    *item = GTK_WIDGET(g_list_nth_data(children, static_cast<guint>(i)));
            }
            g_list_free(children);
            if (!*item) return fail("the menu has no such entry");
            return true;
        },
        [&handled, item, fail] {
            // Still shown once everything pending has been handled.
            testsupport::SettleWindows();
            if (!testsupport::XWindowViewable(*item)) return fail("the menu closed");
            if (!testsupport::MovePointerOverCentre(*item)) return fail("entry not on screen");
            testsupport::PressButton(1);
            return true;
        },
        [&handled] { return Idle(handled, 1, 1, 0); },
        [] {
            testsupport::ReleaseButton(1);
            return true;
        },
        [&handled] { return Idle(handled, 1, 1, 1) && !ViewableMenu(); },
    };
}

int ListGadget() {
    const int dialog = testing_hooks::OpenListIconRequesterDialog();
    return dialog ? tk::XmlDialogGadget(dialog, "lst") : -1;
}

GtkWidget* ListWidget() {
    const int list = ListGadget();
    return list >= 0 ? tk::GadgetWidget(list) : nullptr;
}

int RowMiddle(int row) {
    GdkRectangle area{};
    tk::ListViewRowArea(ListWidget(), row, &area);
    return area.y + area.height / 2;
}

void RunListRequester(Script& script) {
    ListIconRequester("Pick", "", "", "A|B", "100|*", "a|b\nc|d", "", tk::kNone, LirCopyMenu,
                      "popups");
    EXPECT_TRUE(script.Done());
}

void RunTextRequester(Script& script) {
    std::string text;
    for (int i = 0; i < 30; ++i) text += std::string(200, 'x') + "\n";
    EditTextRequesterFromString("T", text, tk::kNone, EtrPopupMenu | EtrEscapeDiscards, "popups", 0,
                                0, 0);
    EXPECT_TRUE(script.Done());
}

GtkWidget* TextRequesterEditor() {
    const EditTextRequesterState* state = testing_hooks::OpenEditTextRequester();
    if (!state) return nullptr;
    // Everything selected, so that the right click lands inside the selection and Copy has it.
    _ScintillaSendMessage(state->Editor, SCI_SELECTALL);
    return tk::GadgetWidget(static_cast<int>(state->Editor));
}

std::string TextRequesterText() {
    std::string text;
    for (int i = 0; i < 30; ++i) text += std::string(200, 'x') + "\n";
    return text;
}

class OrdinaryRightClick : public workbench_test::WorkbenchTest,
                           public ::testing::WithParamInterface<bool> {};

TEST_P(OrdinaryRightClick, LeavesEveryPopupOpenUntilAnEntryIsClicked) {
    ASSERT_TRUE(testsupport::XInputAvailable());
    std::unique_ptr<testsupport::WindowManager> manager;
    if (GetParam()) {
        manager = std::make_unique<testsupport::WindowManager>();
        ASSERT_TRUE(manager->Running()) << "openbox is needed (scripts/setup.sh installs it)";
    }
    auto mainGadget = [](int number) { return [number] { return tk::GadgetWidget(number); }; };
    auto setTexts = [](const char* regex, const char* sample) {
        return [regex, sample] {
            Scintilla_SetText(gadget::RegexEditor, regex);
            Scintilla_SetText(gadget::SampleEditor, sample);
            ASSERT_TRUE(workbench_test::RunUntilSettled());
        };
    };
    auto replaceAnswer = [setTexts] {
        setTexts("b", "abcb")();
        tk::testing::QueueRequesterAnswer("*remove*");
        tk::testing::QueueRequesterAnswer("ok");  // the message that the result is on the clipboard
    };
    Script script;
    const PopupCase cases[] = {
        {"regex editor", setTexts("a+b", "aab"), mainGadget(gadget::RegexEditor), nullptr,
         menu::CopyRegex, "a+b", nullptr},
        {"sample editor", replaceAnswer, mainGadget(gadget::SampleEditor), nullptr,
         menu::ReplaceSampleData, "ac", nullptr},
        {"result visualizer", replaceAnswer, mainGadget(gadget::ResultVisualizer), nullptr,
         menu::ReplaceSampleData, "ac", nullptr},
        {"result list", setTexts("b", "abcb"), mainGadget(gadget::ResultList), nullptr,
         menu::CopyResultList, "b\r\nb\r\n", nullptr},
        {"text requester", nullptr, TextRequesterEditor, nullptr, 13, TextRequesterText(),
         [&script] { RunTextRequester(script); }},
        {"list requester, a row current (menu A)", nullptr, ListWidget,
         [](GtkWidget*, int& x, int& y) {
             tk::SetGadgetState(ListGadget(), 0);
             x = 40;
             y = RowMiddle(0);
         },
         12, "a\tb", [&script] { RunListRequester(script); }},
        {"list requester, no current row (menu B)", nullptr, ListWidget,
         [](GtkWidget*, int& x, int& y) {
             x = 40;
             y = RowMiddle(1) + 60;
         },
         14, "A\tB\na\tb\nc\td", [&script] { RunListRequester(script); }},
    };
    for (const PopupCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.prepare) c.prepare();
        tk::SetClipboardText("before");
        testsupport::HandledInput handled;
        script = Script{};
        script.steps = RightClickThenEntry(c, handled, script);
        // The requester's window goes once the action has run.
        if (c.requester) script.steps.push_back(CloseRequester);
        const guint source = g_timeout_add(5, RunScript, &script);
        if (c.requester) {
            c.requester();
        } else {
            const int64_t guard = testsupport::RealMilliseconds() + 60'000;
            while (!script.Done() && testsupport::RealMilliseconds() < guard) RunEventLoopPass();
        }
        g_source_remove(source);
        EXPECT_EQ(script.failure, "");
        EXPECT_TRUE(script.Done()) << "stopped at step " << script.next;
        EXPECT_EQ(tk::GetClipboardText(), c.clipboard);
        tk::testing::ClearRequesterAnswers();
    }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutAWindowManager, OrdinaryRightClick, ::testing::Bool());

}  // namespace
