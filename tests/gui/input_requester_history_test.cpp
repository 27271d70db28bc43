// The input requester with history as a real window: its geometry, the combo box's entries and
// focus, accepting and cancelling by every way there is, the history file left alone unless a
// text was accepted, and the parent disabled only while the requester is open.
#include "gui/input_requester_history.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/callstack.h"
#include "foundation/file_reading.h"
#include "gui/input_history.h"
#include "tests/support/file_kinds.h"
#include "tests/support/test_support.h"
#include "toolkit/gadget_kinds.h"
#include "toolkit/gadgets.h"
#include "toolkit/menus.h"
#include "toolkit/toolkit.h"

namespace {

// Number of the parent window that OpenParent opens and TearDown closes; tests pass it as the
// requester's parent where placement, disabling or focus depend on one.
constexpr int kParent = 4400;
// Drive finds the requester by this title, so Run must always open it with the same one.
const char* const kTitle = "Find text";

// What the driver saw of the open requester.
struct Seen {
    // Stays -1 until Drive has found the requester, so a test whose driver never ran sees an id
    // that is no window.
    int window = -1;
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<std::string> entries;
    std::string text;
    bool comboHasFocus = false;
    bool parentDisabled = false;
    int comboY = 0, comboHeight = 0;
    // -1 marks a button Drive did not find among the window's children.
    int okX = -1, okY = -1, cancelX = -1, cancelY = -1;
    // Stays -1 when the requester has no label child; the layout test relies on this to tell that
    // an empty message makes no label.
    int labelHeight = -1;
};

// The requester's widgets as Drive found them among the children of its content; any of them stays
// null if absent.
struct Parts {
    GtkWidget* combo = nullptr;
    GtkWidget* ok = nullptr;
    GtkWidget* cancel = nullptr;
};

// What the driver does to the open requester.
using Action = std::function<void(int window, const Parts& parts)>;

// Run hands this Script's address to a GLib timeout, so it must live until Drive has removed
// itself; Drive fills seen just before it calls act.
struct Script {
    Action act;
    Seen seen;
};

// Looks only at windows numbered from tk::kFirstDynamicWindow up whose title matches, and gives -1
// while the requester is not open yet.
int FindRequesterWindow() {
    for (int window : tk::OpenWindows()) {
        if (window >= tk::kFirstDynamicWindow && tk::GetWindowTitle(window) == kTitle)
            return window;
    }
    return -1;
}

// A timeout callback that fires every 20 ms inside the requester's own loop. It keeps returning
// G_SOURCE_CONTINUE until the window exists, is mapped and its width is no longer 1. It then
// records geometry, layout, text, focus and entries once, calls the action, and removes itself so
// the action never runs twice.
gboolean Drive(gpointer data) {
    auto* script = static_cast<Script*>(data);
    const int window = FindRequesterWindow();
    if (window < 0 || !gtk_widget_get_mapped(tk::WindowWidget(window)) ||
        tk::WindowWidth(window) == 1)
        return G_SOURCE_CONTINUE;
    Seen& seen = script->seen;
    seen.window = window;
    seen.x = tk::WindowX(window);
    seen.y = tk::WindowY(window);
    seen.width = tk::WindowWidth(window);
    seen.height = tk::WindowHeight(window);
    // Checked with IsWindow first, so a test without a parent window reads false rather than
    // asking about a window that does not exist.
    seen.parentDisabled = tk::IsWindow(kParent) && tk::IsWindowDisabled(kParent);
    Parts parts;
    GtkWidget* fixed = tk::WindowContent(window);
    // GTK gives the caller a new list of the children, which g_list_free releases below; the
    // widgets themselves stay owned by the container.
    GList* children = gtk_container_get_children(GTK_CONTAINER(fixed));
    for (GList* c = children; c; c = c->next) {
        auto* child = GTK_WIDGET(c->data);
        int x = 0, y = 0;
        // Positions are the child properties of the fixed container, so they are relative to the
        // window's content, not the screen.
        gtk_container_child_get(GTK_CONTAINER(fixed), child, "x", &x, "y", &y, nullptr);
        if (GTK_IS_COMBO_BOX(child)) {
            parts.combo = child;
            seen.comboY = y;
            int w = 0;
            gtk_widget_get_size_request(child, &w, &seen.comboHeight);
        } else if (GTK_IS_BUTTON(child)) {
            // Buttons are told apart by label alone: any button whose label is not "Ok" is taken
            // as Cancel.
            const std::string label = gtk_button_get_label(GTK_BUTTON(child));
            (label == "Ok" ? parts.ok : parts.cancel) = child;
            (label == "Ok" ? seen.okX : seen.cancelX) = x;
            (label == "Ok" ? seen.okY : seen.cancelY) = y;
        } else if (GTK_IS_LABEL(child)) {
            int w = 0;
            gtk_widget_get_size_request(child, &w, &seen.labelHeight);
        }
    }
    g_list_free(children);
    if (parts.combo) {
        // The text and the focus are read from the combo box's entry child, since that is where
        // typing lands and where focus goes.
        GtkWidget* entry = gtk_bin_get_child(GTK_BIN(parts.combo));
        seen.text = gtk_entry_get_text(GTK_ENTRY(entry));
        seen.comboHasFocus = gtk_widget_is_focus(entry);
        GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(parts.combo));
        GtkTreeIter iter;
        // Reads column 0 of every model row in order, so entries shows the combo box's list
        // exactly as offered; each string gtk_tree_model_get copies out is freed right after it is
        // stored.
        for (bool more = gtk_tree_model_get_iter_first(model, &iter); more;
             more = gtk_tree_model_iter_next(model, &iter)) {
            gchar* text = nullptr;
            gtk_tree_model_get(model, &iter, 0, &text, -1);
            seen.entries.emplace_back(text);
            g_free(text);
        }
    }
    // The action runs after everything is recorded, so seen shows the requester as it opened,
    // before any typing.
    script->act(window, parts);
    return G_SOURCE_REMOVE;
}

// Sets the entry's text directly, without key events, replacing whatever the requester had put
// there.
void Type(const Parts& parts, const std::string& text) {
    gtk_entry_set_text(GTK_ENTRY(gtk_bin_get_child(GTK_BIN(parts.combo))), text.c_str());
}

// The text is typed before the key, so the key ends the requester with that text if the flags let
// it.
Action TypeAndKey(const std::string& text, int key) {
    return [text, key](int window, const Parts& parts) {
        Type(parts, text);
        tk::testing::SimulateKey(window, key);
    };
}

// ok chooses the Ok button, otherwise Cancel; the button must have been found or the cast gets a
// null widget.
Action TypeAndClick(const std::string& text, bool ok) {
    return [text, ok](int, const Parts& parts) {
        Type(parts, text);
        gtk_button_clicked(GTK_BUTTON(ok ? parts.ok : parts.cancel));
    };
}

// Asks GTK to close the window as its close box would, which is a third way to cancel besides
// Escape and Cancel.
Action TypeAndClose(const std::string& text) {
    return [text](int window, const Parts& parts) {
        Type(parts, text);
        gtk_window_close(GTK_WINDOW(tk::WindowWidget(window)));
    };
}

class InputRequesterHistoryTest : public ::testing::Test {
  protected:
    // Drops any queued requester answers so that each test opens the real window Drive acts on;
    // path_ is the history file and key_ the key its line starts with.
    void SetUp() override {
        tk::testing::ClearRequesterAnswers();
        path_ = GetApplicationDirectoryPath4File("Halvik", "InputRequesterWithHistory");
        key_ = InputHistoryKey(tk::ProgramFilename(), "find");
    }
    // The history file is removed and pending events flushed, so the next test starts with no file
    // and no leftover window events.
    void TearDown() override {
        if (tk::IsWindow(kParent)) tk::CloseWindow(kParent);
        std::remove(path_.c_str());
        tk::FlushEvents();
    }
    // The timeout is armed before the blocking call so that it fires inside the requester's loop.
    // The last argument bounds the history: with a|b|c stored, accepting "new" writes new|a|b.
    std::string Run(Script& script, const std::string& message, const std::string& defaultText,
                    const std::string& entries, int64_t parent, int64_t flags) {
        g_timeout_add(20, Drive, &script);
        return InputRequesterWithHistory(kTitle, message, defaultText, entries, parent, flags,
                                         "find", 3);
    }
    // Drains pending GTK events so the parent is on screen with its geometry before a requester is
    // placed against it or disables it.
    void OpenParent() {
        ASSERT_TRUE(tk::OpenWindow(kParent, 100, 100, 600, 400, "parent"));
        while (gtk_events_pending()) gtk_main_iteration();
    }
    std::string path_, key_;
};

// History plus both key flags, for the tests in which Return or Escape must end the requester.
const int64_t kKeys = IrhUseHistory | IrhEscapeCancels | IrhReturnAccepts;

// One way of ending the requester and the result it must give.
struct EndCase {
    const char* name;
    Action act;
    std::string result;  // "" for a cancel
};

TEST_F(InputRequesterHistoryTest, AcceptingStoresTheTextAndCancellingLeavesTheFileAlone) {
    // A history line as the file holds it: the prefix bytes, the key, a tab, then the entries
    // joined by '|'.
    const std::string start = "\xEF\xBB\xBF" + key_ + "\ta|b|c\n";
    const EndCase cases[] = {
        {"Return", TypeAndKey("new", tk::KeyReturn), "new"},
        {"keypad Enter", TypeAndKey("new", tk::KeyPadEnter), "new"},
        {"Ok", TypeAndClick("new", true), "new"},
        {"Escape", TypeAndKey("new", tk::KeyEscape), ""},
        {"Cancel", TypeAndClick("new", false), ""},
        {"close box", TypeAndClose("new"), ""},
    };
    // The file is rewritten for each case, so no case sees what an earlier accept stored.
    for (const EndCase& c : cases) {
        testsupport::WriteFile(path_, start);
        Script script{c.act, {}};
        EXPECT_EQ(Run(script, "", "", "", tk::kNone, kKeys), c.result) << c.name;
        EXPECT_EQ(script.seen.entries, (std::vector<std::string>{"a", "b", "c"})) << c.name;
        EXPECT_TRUE(script.seen.comboHasFocus) << c.name;
        EXPECT_FALSE(tk::IsWindow(script.seen.window)) << c.name;
        // An accepted text goes to the front and the oldest entry drops beyond three: a|b|c with
        // new gives new|a|b. Every cancel must leave the file byte for byte.
        const std::string expected =
            c.result.empty() ? start : "\xEF\xBB\xBF" + key_ + "\tnew|a|b\n";
        EXPECT_EQ(testsupport::ReadFile(path_), expected) << c.name;
    }
}

// An empty text comes back as "", the same as a cancel, and is not stored. A text with a tab is
// returned but not stored either, since the line already uses a tab after the key.
TEST_F(InputRequesterHistoryTest, EmptyOrTabbedTextsAreReturnedButNotStored) {
    const std::string start = "\xEF\xBB\xBF" + key_ + "\tx|y\n";
    testsupport::WriteFile(path_, start);
    Script empty{TypeAndKey("", tk::KeyReturn), {}};
    EXPECT_EQ(Run(empty, "", "", "", tk::kNone, kKeys), "");
    EXPECT_EQ(testsupport::ReadFile(path_), start);
    Script tabbed{TypeAndClick("a\tb", true), {}};
    EXPECT_EQ(Run(tabbed, "", "", "", tk::kNone, kKeys), "a\tb");
    EXPECT_EQ(testsupport::ReadFile(path_), start);
}

// With flags 0, Escape and Return must do nothing: if either ended the requester, the result would
// be "" or the Ok click would find no window.
TEST_F(InputRequesterHistoryTest, WithoutReturnAndEscapeFlagsOnlyTheButtonsEndIt) {
    Script script{[](int window, const Parts& parts) {
                      Type(parts, "t");
                      tk::testing::SimulateKey(window, tk::KeyEscape);
                      tk::testing::SimulateKey(window, tk::KeyReturn);
                      gtk_button_clicked(GTK_BUTTON(parts.ok));
                  },
                  {}};
    EXPECT_EQ(Run(script, "", "", "", tk::kNone, 0), "t");
}

struct PlaceCase {
    int64_t flags;
    bool parent;
    int x, y;
};

// A parent at 100,100 sized 600x400 with the 300-wide requester gives x = 100 + (600 - 300) / 2 =
// 250. Parent centring wins when both flags are set; without a parent it falls back to desktop
// centring if that is set, otherwise to 0,0.
TEST_F(InputRequesterHistoryTest, WindowIsPlacedByItsCentringFlags) {
    OpenParent();
    const PlaceCase cases[] = {
        {0, true, 0, 0},
        {IrhCenterOnDesktop, false, 490, 475},
        {IrhCenterOnParent, true, 250, 263},
        {IrhCenterOnParent | IrhCenterOnDesktop, true, 250, 263},
        {IrhCenterOnParent, false, 0, 0},
        {IrhCenterOnParent | IrhCenterOnDesktop, false, 490, 475},
    };
    for (const PlaceCase& c : cases) {
        Script script{TypeAndClick("", false), {}};
        Run(script, "", "", "", c.parent ? kParent : tk::kNone, c.flags);
        EXPECT_EQ(script.seen.x, c.x) << c.flags << " " << c.parent;
        EXPECT_EQ(script.seen.y, c.y) << c.flags << " " << c.parent;
        // The width is 300 whatever the flags and the parent.
        EXPECT_EQ(script.seen.width, 300) << c.flags;
    }
}

// A message adds its label height plus 10 above the combo box. The buttons sit 10 below the combo
// box, and 10 of margin stays under them. With an empty message and combo height h: comboY = 10,
// okY = 20 + h, height = 55 + h, and 55 + h - (20 + h + 25) = 10.
TEST_F(InputRequesterHistoryTest, LayoutFollowsTheMessageAndTheComboBoxHeights) {
    for (const std::string message : {"", "Search for:"}) {
        Script script{TypeAndClick("", false), {}};
        Run(script, message, "", "", tk::kNone, 0);
        const Seen& s = script.seen;
        const int label = message.empty() ? 0 : s.labelHeight + 10;
        EXPECT_EQ(message.empty(), s.labelHeight == -1) << message;
        EXPECT_EQ(s.comboY, 10 + label) << message;
        EXPECT_EQ(s.okX, s.width - 165) << message;
        EXPECT_EQ(s.cancelX, s.width - 85) << message;
        EXPECT_EQ(s.okY, s.comboY + s.comboHeight + 10) << message;
        EXPECT_EQ(s.cancelY, s.okY) << message;
        EXPECT_EQ(s.height, 75 + label + s.comboHeight - 20) << message;
        EXPECT_EQ(s.height - (s.okY + 25), 10) << message;
    }
}

// The default becomes the text and is moved first without repeating: "b" with a|b|c offers b, a,
// c. Sorting orders only the rest, and ignores case (a, B, c), while the default z stays first.
TEST_F(InputRequesterHistoryTest, DefaultIsOfferedFirstAndOnceAndSortingLeavesItThere) {
    Script plain{TypeAndClick("", false), {}};
    Run(plain, "", "b", "a|b|c", tk::kNone, 0);
    EXPECT_EQ(plain.seen.text, "b");
    EXPECT_EQ(plain.seen.entries, (std::vector<std::string>{"b", "a", "c"}));
    Script sorted{TypeAndClick("", false), {}};
    Run(sorted, "", "z", "c|B|a", tk::kNone, IrhSortEntries);
    EXPECT_EQ(sorted.seen.entries, (std::vector<std::string>{"z", "a", "B", "c"}));
}

// A focused field in the parent checks that the requester gives focus back to it when it closes.
TEST_F(InputRequesterHistoryTest, ParentIsDisabledOnlyWhileOpenAndGetsItsFocusBack) {
    OpenParent();
    const int field = tk::StringGadget(tk::kNone, kParent, 10, 10, 200, 24, "");
    tk::SetActiveWindow(kParent);
    tk::SetActiveGadget(field);
    // Bounded at 200 iterations so a focus change that never arrives fails the assert instead of
    // hanging.
    for (int i = 0; i < 200 && tk::GetActiveGadget() != field; ++i) gtk_main_iteration();
    ASSERT_EQ(tk::GetActiveGadget(), field);

    Script script{TypeAndClick("x", true), {}};
    EXPECT_EQ(Run(script, "", "", "", kParent, IrhDisableParent), "x");
    EXPECT_TRUE(script.seen.parentDisabled);
    // Once it is closed the parent must be enabled again; without IrhDisableParent, below, it is
    // never disabled at all.
    EXPECT_FALSE(tk::IsWindowDisabled(kParent));
    EXPECT_TRUE(gtk_widget_is_focus(tk::GadgetWidget(field)));

    Script free{TypeAndClick("x", true), {}};
    Run(free, "", "", "", kParent, 0);
    EXPECT_FALSE(free.seen.parentDisabled);
}

// No Drive is armed: the queued answer stands in for the window and is recorded as a shown
// requester of kind "input-history". A non-empty answer is stored even into an empty file, and an
// empty one is a cancel that leaves the file as it was.
TEST_F(InputRequesterHistoryTest, QueuedAnswerIsAcceptedWithItsHistoryAndEmptyIsACancel) {
    testsupport::WriteFile(path_, "");
    tk::testing::ShownRequesterRecording recording;
    tk::testing::QueueRequesterAnswer("q");
    EXPECT_EQ(InputRequesterWithHistory(kTitle, "msg", "", "", tk::kNone, IrhUseHistory, "find", 3),
              "q");
    ASSERT_EQ(tk::testing::ShownRequesters().size(), 1u);
    EXPECT_EQ(tk::testing::ShownRequesters()[0].kind, "input-history");
    EXPECT_EQ(testsupport::ReadFile(path_), "\xEF\xBB\xBF" + key_ + "\tq\n");
    tk::testing::QueueRequesterAnswer("");
    EXPECT_EQ(InputRequesterWithHistory(kTitle, "msg", "", "", tk::kNone, IrhUseHistory, "find", 3),
              "");
    EXPECT_EQ(testsupport::ReadFile(path_), "\xEF\xBB\xBF" + key_ + "\tq\n");
}

// A history file that is no regular file this user can read (a pipe, a device, a folder, links
// to them or without end) is neither read nor written, whatever ends the requester, and one
// warning names it; a regular file, also through a link, is read and rewritten in place; a
// missing one, also behind a link to nothing, is made (at the link's target), as every file the
// program writes.
TEST_F(InputRequesterHistoryTest, OnlyARegularHistoryFileIsReadOrWritten) {
    // A stub logger early on PATH records the system-log warnings, so each case can count the
    // entries that name the history file.
    const std::string logs = testsupport::MakeTempDir();
    testsupport::WriteStubProgram(logs, "logger");
    testsupport::PrependPath(logs);
    const std::string stored = "\xEF\xBB\xBF" + key_ + "\ta\n";
    // The number of logger calls already counted, so each case checks only the warnings it caused.
    size_t seenCalls = 0;
    int index = 0;
    for (const testsupport::FileKind& kind : testsupport::FileKinds()) {
        for (bool accept : {false, true}) {
            SCOPED_TRACE(std::string(kind.name) + (accept ? ", Return" : ", Escape"));
            std::remove(path_.c_str());
            // A fresh scratch folder per case; the index keeps the names apart across kinds and
            // both endings.
            const std::string scratch = logs + "/scratch" + std::to_string(index++);
            ASSERT_EQ(mkdir(scratch.c_str(), 0700), 0);
            // Kinds this environment cannot make are skipped.
            if (!testsupport::MakeFileKind(kind.name, path_, scratch, stored)) continue;
            const std::string before = testsupport::DescribeFile(path_);
            Script script{TypeAndKey("new", accept ? tk::KeyReturn : tk::KeyEscape), {}};
            EXPECT_EQ(Run(script, "", "", "", tk::kNone, kKeys), accept ? "new" : "");
            // Only a history that was a regular file, possibly reached through a link, offers its
            // entries.
            const bool hadHistory = before.find("regular") != std::string::npos;
            EXPECT_EQ(script.seen.entries,
                      hadHistory ? std::vector<std::string>{"a"} : std::vector<std::string>{});
            const std::string after = testsupport::DescribeFile(path_);
            if (!kind.writable) {
                EXPECT_EQ(after, before);
            } else if (accept) {
                const std::string list = hadHistory ? "\tnew|a\n" : "\tnew\n";
                // WrittenThrough gives what the file would look like with this content written at
                // the path, or at a link's target, keeping the same kind of file.
                EXPECT_EQ(after, testsupport::WrittenThrough(before, "\xEF\xBB\xBF" + key_ + list));
            } else {
                // Escape leaves a history as it was; a missing one (also the target of a link to
                // nothing) is made empty.
                EXPECT_EQ(after, testsupport::WrittenThrough(before, hadHistory ? stored : ""));
            }
            FlushSystemLog();
            const auto calls = testsupport::ReadStubCalls(logs, "logger");
            // A file that cannot be used gets exactly one warning naming it; a usable one gets
            // none.
            EXPECT_EQ(testsupport::EntriesNaming(calls, seenCalls, path_), kind.writable ? 0u : 1u);
            seenCalls = calls.size();
            std::remove(path_.c_str());
        }
    }
    testsupport::RemoveTree(logs);
}

// A history the user made read-only stays as it is when a text is accepted: its entries are
// offered, the text is returned, and one warning says why the file was not written. One without
// any permission is the same for root; this user cannot read it, and it is neither read nor
// written.
TEST_F(InputRequesterHistoryTest, AHistoryTheUserMayNotWriteIsLeftAsItIs) {
    const std::string logs = testsupport::MakeTempDir();
    testsupport::WriteStubProgram(logs, "logger");
    testsupport::PrependPath(logs);
    const std::string stored = "\xEF\xBB\xBF" + key_ + "\ta\n";
    size_t seenCalls = 0;
    // 0444 is read-only. 0000 takes away every permission, though root can still read the file.
    for (mode_t mode : {0444, 0000}) {
        SCOPED_TRACE(mode);
        testsupport::WriteFile(path_, stored);
        ASSERT_EQ(chmod(path_.c_str(), mode), 0);
        struct stat before;
        ASSERT_EQ(stat(path_.c_str(), &before), 0);
        Script script{TypeAndKey("new", tk::KeyReturn), {}};
        EXPECT_EQ(Run(script, "", "", "", tk::kNone, kKeys), "new");
        // Root reads a file even with mode 0000, so only a non-root user sees no entries.
        const bool readable = mode != 0 || geteuid() == 0;
        EXPECT_EQ(script.seen.entries,
                  readable ? std::vector<std::string>{"a"} : std::vector<std::string>{});
        struct stat after;
        ASSERT_EQ(stat(path_.c_str(), &after), 0);
        // The same inode, mode and size show that the file was neither replaced nor rewritten.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_size, before.st_size);
        if (readable) {
            EXPECT_EQ(testsupport::ReadFile(path_), stored);
        }
        FlushSystemLog();
        const auto calls = testsupport::ReadStubCalls(logs, "logger");
        EXPECT_EQ(testsupport::EntriesNaming(calls, seenCalls, path_), 1u);
        // The warning's wording is checked only where the file was readable, and only if a new
        // call was logged.
        if (readable && calls.size() > seenCalls) {
            // The system log shows double quotes as single ones.
            EXPECT_EQ(calls.back().back(),
                      "Warning: Couldn't save '" + path_ + "': the file is read-only");
        }
        seenCalls = calls.size();
        // Write permission is restored before the file is removed, leaving no read-only file for
        // the next case.
        chmod(path_.c_str(), 0644);
        std::remove(path_.c_str());
    }
    testsupport::RemoveTree(logs);
}

}  // namespace
