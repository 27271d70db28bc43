// What the user does inside the text requester besides closing it: following the hyperlinks of
// its text. Each requester is driven from its own timer callback; a click reaches the editor as
// the notification Scintilla sends for a released hotspot.
#include "gui/text_requester_commands.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Scintilla.h"
#include "editor/scintilla_core.h"
#include "editor/scintilla_markup.h"
#include "editor/scintilla_text.h"
#include "foundation/temp_files.h"
#include "gui/edit_text_requester.h"
#include "tests/gui/text_requester_script.h"
#include "tests/support/logger_stub.h"
#include "tests/support/test_support.h"
#include "toolkit/gadgets.h"
#include "toolkit/images.h"
#include "toolkit/menus.h"
#include "toolkit/toolbar.h"
#include "toolkit/toolkit.h"

namespace {

// Three bytes written before "old" in the close test; after the requester closes, the file must
// still hold exactly these bytes followed by "old".
const std::string kMark = "\xEF\xBB\xBF";

using requester_script::g_expiries;
using requester_script::g_script;
using requester_script::TimerScript;

// Counts the calls that ask the caller to style the text again, when a test points it anywhere.
int* g_cbEventCalls = nullptr;
// The requester's event callback for the whole fixture unless a test swaps event_. Only calls with
// beforeText 0 are counted, and only while g_cbEventCalls points at a counter. In the selection
// test the count is 1 after Escape and 2 after the wrap and styles toggles. With the pointer null,
// as in every other test, the calls are ignored.
void CountRestyling(EditTextRequesterState*, int64_t, int64_t beforeText) {
    if (g_cbEventCalls && beforeText == 0) ++*g_cbEventCalls;
}

// Each call of a registered link procedure, as "open#<number>" or "open$<text>". SetUp clears it,
// and the link test clears it again after reading each click's result.
std::vector<std::string> g_calls;
void OpenNumber(int64_t n) { g_calls.push_back("open#" + std::to_string(n)); }
void OpenText(const std::string& t) { g_calls.push_back("open$" + t); }

// Runs each requester with the logger stubbed and a home folder of its own. The requester's
// geometry file is written there. The first test to need it makes the process's temporary
// directory, and later tests reuse it.
class TextRequesterCommandsTest : public testsupport::LoggerStubTest {
  protected:
    void SetUp() override {
        LoggerStubTest::SetUp();
        // An unset HOME is kept as an empty string, and TearDown restores it in that form.
        const char* old = std::getenv("HOME");
        oldHome_ = old ? old : "";
        testsupport::SetHome(dir_);  // the geometry file goes here
        // The temporary directory belongs to the process, so it is made only while none exists. A
        // test that removes it must reset the temp-file state so the next one gets a new one.
        if (TempDirectoryPath().empty()) {
            ASSERT_TRUE(MakeTemporaryDirectory4HalvikPbi());
        }
        g_calls.clear();
        // Clearing first ensures that only this fixture's two procedures are registered under
        // "open", whatever an earlier test left.
        ClearEditTextRequesterLinkCallbacks();
        RegisterEditTextRequesterLinkCallback("open", OpenNumber);
        RegisterEditTextRequesterLinkCallback("open", OpenText);
        // Events queued by earlier tests would otherwise reach the requester's own loop.
        tk::FlushEvents();
    }
    void TearDown() override {
        // The script captures the test's locals by reference; dropping it ensures no later timer
        // runs a lambda whose frame is gone.
        g_script = nullptr;
        // Answers a script queued but never used must not answer a requester in the next test.
        tk::testing::ClearRequesterAnswers();
        ClearEditTextRequesterLinkCallbacks();
        // Closes any window a script left open, e.g. when an assertion ended it before it closed
        // the requester.
        for (int w : tk::OpenWindows()) tk::CloseWindow(w);
        tk::FlushEvents();
        testsupport::SetHome(oldHome_);
        LoggerStubTest::TearDown();
    }
    // Runs one requester modally and returns the text it ends with. Resetting g_expiries makes the
    // script's step number start again at 1. Every script returns at once when `first` is nonzero
    // and picks its step from n.
    std::string Run(const std::string& text, int64_t flags,
                    std::function<void(EditTextRequesterState*, int64_t, int)> script) {
        g_expiries = 0;
        g_script = std::move(script);
        return EditTextRequesterFromString("T", text, tk::kNone, flags, "C", event_, menu_,
                                           TimerScript);
    }
    std::string oldHome_;
    // Tests may replace it before Run, as the screenshot test does with PaintBackground.
    EtrEventCallback event_ = CountRestyling;
    // Null gives the requester no caller's menu callback; the popup test sets AddOwnItem.
    EtrMenuCallback menu_ = nullptr;
    // Records every requester shown while the fixture lives; LastShown and the counts in the find
    // tests read from it.
    tk::testing::ShownRequesterRecording recording_;
};

namespace fs = std::filesystem;

// The screenshot preset with the hand-over folder in a test folder of its own (TMPDIR).
class ScreenshotPresetTest : public TextRequesterCommandsTest {
  protected:
    // Points TMPDIR at a fresh folder, so the hand-over folder "Zentix" and its picture are looked
    // for there and not in the shared one.
    void SetUp() override {
        TextRequesterCommandsTest::SetUp();
        const char* old = std::getenv("TMPDIR");
        savedTmp_ = old ? old : "";
        // Kept apart from savedTmp_, so a TMPDIR that was unset is unset again rather than set to
        // an empty string.
        hadTmp_ = old != nullptr;
        tmp_ = testsupport::MakeTempDir("tekavo-pelsan");
        setenv("TMPDIR", tmp_.c_str(), 1);
    }
    void TearDown() override {
        if (hadTmp_) {
            setenv("TMPDIR", savedTmp_.c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
        // The folder goes only after TMPDIR is restored; anything the cases created inside it,
        // links included, is removed with it.
        testsupport::RemoveTree(tmp_);
        TextRequesterCommandsTest::TearDown();
    }
    // The hand-over cases check whether the requester wrote its geometry here when it closed.
    std::string GeometryFile() const { return dir_ + "/.Halvik/EditTextRequester"; }
    std::string tmp_, savedTmp_;
    bool hadTmp_ = false;
};

// Closes the requester as discarded, whatever keys its flags bound.
void CloseRequester(const EditTextRequesterState* state) {
    // Sends the discard command as a menu event rather than a key, so it closes the requester
    // under any flag word.
    tk::PostEvent(tk::EventMenu, static_cast<int>(state->Window), EtrCommandDiscard);
}

// Clicks the editor's link number `index` (in the order of the text) the way Scintilla reports
// a released click on a hotspot: the byte position of the link's text.
void ClickLink(const EditTextRequesterState* state, size_t index) {
    // Only this editor's links are kept, in the order of the shared hyperlink list; index counts
    // within that order.
    std::vector<const ScintillaHyperlink*> links;
    for (const ScintillaHyperlink& l : scintilla_testing::Hyperlinks()) {
        if (l.gadget == state->Editor) links.push_back(&l);
    }
    ASSERT_LT(index, links.size());
    SCNotification notification{};
    notification.nmhdr.code = SCN_HOTSPOTRELEASECLICK;
    // The link's start is passed through the editor's byte-to-character conversion before it
    // becomes the notification's position. The multi-byte character before each link makes a wrong
    // conversion land outside the link.
    notification.position = static_cast<Sci_Position>(
        Scintilla_ConvertBytePos2CharacterBytePos(state->Editor, links[index]->start));
    // Handles the notification as the editor's own, the same way a real release on a hotspot
    // arrives.
    Scintilla_DefaultCallBack(state->Editor, &notification);
}

TEST_F(TextRequesterCommandsTest, ClickedLinksCallTheRegisteredProceduresOrTheBrowser) {
    // The stub records each call into dir_ instead of opening a browser. Only the web address case
    // should call it.
    testsupport::WriteStubProgram(dir_, "x-www-browser");
    struct LinkCase {
        const char* href;
        std::vector<std::string> calls;  // of the registered procedures, after the click
    };
    // Only a registered name with a "#" or "$" marker calls a procedure. The bare name, an unknown
    // name and "-x" call none. The HTTP case is the one that reaches the browser, checked at the
    // end.
    const std::vector<LinkCase> cases = {
        {"callback://open/#42", {"open#42"}},
        {"callback://open/$abc", {"open$abc"}},
        {"callback://open", {}},
        {"callback://nobody/#1", {}},
        {"HTTP://Example.ORG/x", {}},
        {"-x", {}},
    };
    // A multi-byte character before every link: the click's byte position must still find it.
    std::string text = "{{{name:lnk;link:1}}}";
    // One line per case, each with the multi-byte character before its link.
    for (const LinkCase& c : cases) {
        text += "\xE2\x82\xAC <lnk href=\"" + std::string(c.href) + "\">link</lnk>\n";
    }
    std::vector<std::vector<std::string>> seen;
    // EtrEscapeDiscards lets the final Escape close the requester.
    Run(text, EtrEscapeDiscards, [&](EditTextRequesterState* s, int64_t first, int n) {
        if (first) return;
        // Each expiry first records what the previous click did, then clicks the next link.
        if (n > 1) {
            seen.push_back(g_calls);
            g_calls.clear();
        }
        // Steps 1 to 6 click links 0 to 5. Step 7 records the last click's result and then presses
        // Escape, so seen gets one entry per case.
        if (static_cast<size_t>(n) <= cases.size()) {
            ClickLink(s, static_cast<size_t>(n) - 1);
        } else {
            tk::testing::SimulateKey(static_cast<int>(s->Window), tk::KeyEscape);
        }
    });
    ASSERT_EQ(seen.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(seen[i], cases[i].calls) << cases[i].href;
    }
    // The browser runs on by itself: wait (generously) for its record.
    std::vector<std::vector<std::string>> browser;
    // Polls up to 2000 times at 5 ms, about ten seconds, because the browser stub runs as a
    // separate process.
    for (int i = 0; i < 2000 && browser.empty(); ++i) {
        browser = testsupport::ReadStubCalls(dir_, "x-www-browser");
        if (browser.empty()) g_usleep(5000);
    }
    // The "-x" href must not have started the browser, even as an argument.
    ASSERT_EQ(browser.size(), 1u) << "only the web address starts the browser";
    EXPECT_EQ(browser[0], (std::vector<std::string>{"HTTP://Example.ORG/x"}));
}

// The menu bar's entries as "Title:label", "Title:-" for a separator and a trailing "*" when
// checked.
std::vector<std::string> MenuLines(int menu) {
    std::vector<std::string> lines;
    for (const tk::MenuEntry& e : tk::MenuEntries(menu)) {
        // For example "Edit:Copy\tCtrl+C", "Edit:-" for a separator, or "View:Styles\tAlt+S*" when
        // the item is checked.
        lines.push_back(e.title + ":" + (e.separator ? "-" : e.text) + (e.checked ? "*" : ""));
    }
    return lines;
}

// A flag word and the menu lines its requester's bar must show, in order.
struct MenuCase {
    int64_t flags;
    std::vector<std::string> lines;
};

// The preset deletes the hand-over picture: the test's own folder stands for the shared one.
TEST_F(ScreenshotPresetTest, TheFlagWordGivesItsMenuBar) {
    // The find group appears in the same place in all three menus, so it is joined in rather than
    // written three times.
    const std::vector<std::string> find = {"Edit:-", "Edit:Find ...\tCtrl+F", "Edit:Find next\tF3",
                                           "Edit:Show find results as list\tCtrl+L"};
    // Concatenates the groups in the order given.
    auto join = [](std::vector<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    // The screenshot preset has no Cut or Paste. Wrapping starts checked only with EtrWrapLines.
    // Styles is checked in all three menus.
    const std::vector<MenuCase> cases = {
        // The screenshot preset.
        {kEtrScreenshotFlags, join({{"File:Save As ...", "File:-", "File:Close",
                                     "Edit:Copy\tCtrl+C", "Edit:-", "Edit:Screenshot\tCtrl+S"},
                                    find,
                                    {"Selection:All\tCtrl+A", "Selection:None",
                                     "View:Line wrapping\tCtrl+W", "View:Styles\tAlt+S*"}})},
        // Close alone gives no File menu; Escape selecting none shows in the label.
        {EtrMenuBar | EtrItemClose | EtrWrapLines,
         join({{"Edit:Cut\tCtrl+X", "Edit:Copy\tCtrl+C", "Edit:Paste\tCtrl+V"},
               find,
               {"Selection:All\tCtrl+A", "Selection:None\tEsc", "View:Line wrapping\tCtrl+W*",
                "View:Styles\tAlt+S*"}})},
        {EtrMenuBar | EtrItemNew | EtrItemOpen | EtrItemSave | EtrKeepOrDiscard | EtrItemClose |
             EtrEscapeDiscards,
         join({{"File:New\tCtrl+N", "File:Open ...\tCtrl+O", "File:Save\tCtrl+S", "File:-",
                "File:Keep modifications and close", "File:Discard modifications and close",
                "Edit:Cut\tCtrl+X", "Edit:Copy\tCtrl+C", "Edit:Paste\tCtrl+V"},
               find,
               {"Selection:All\tCtrl+A", "Selection:None", "View:Line wrapping\tCtrl+W",
                "View:Styles\tAlt+S*"}})},
    };
    // Each case opens and closes its own requester, with a fresh menu number.
    for (const MenuCase& c : cases) {
        const int bar = tk::AllocateMenuNumber();  // the number the requester's bar will get
        std::vector<std::string> lines;
        Run("x", c.flags, [&](EditTextRequesterState* s, int64_t first, int) {
            if (first) return;
            // If no bar was made, lines stays empty and the comparison below reports the whole
            // menu missing.
            if (tk::IsMenu(bar)) lines = MenuLines(bar);
            CloseRequester(s);
        });
        // The flags are printed in hex so a failing case can be told apart.
        EXPECT_EQ(lines, c.lines) << std::hex << c.flags;
    }
    // Without EtrMenuBar there is no menu bar and no shortcut of its items.
    const int bar = tk::AllocateMenuNumber();
    // Starts true, so a script that never reached its step fails the test.
    bool menu = true;
    int find_ = 0;
    Run("x", EtrEscapeDiscards, [&](EditTextRequesterState* s, int64_t first, int) {
        if (first) return;
        menu = tk::IsMenu(bar);
        // -1 means no item is bound to Ctrl+F in this window.
        find_ =
            tk::KeyboardShortcutItem(static_cast<int>(s->Window), int{tk::ShortcutControl} | 'f');
        CloseRequester(s);
    });
    EXPECT_FALSE(menu);
    EXPECT_EQ(find_, -1);
}

// What the bars, the popup menu and the keys offer, read-only or not.
struct OfferCase {
    // Shared by all three bars, the popup menu being checked as well.
    int64_t flags;
    std::vector<int> keys;      // items of Ctrl+X, C, V, F, L, A, W, F3 and Alt+S
    std::vector<bool> buttons;  // toolbar buttons 12, 13, 14
    std::vector<std::string> popup;
};

// Read-only must drop Cut and Paste from the keys, the toolbar and the popup, and nothing else.
TEST_F(TextRequesterCommandsTest, ReadOnlyOffersNoCutAndNoPaste) {
    // Both cases have every bar and the popup; only EtrReadOnly differs.
    const int64_t common = EtrMenuBar | EtrToolBar | EtrPopupMenu | EtrEscapeDiscards;
    // Read-only gives -1 for Ctrl+X and Ctrl+V, and no buttons 12 and 14. Its popup is Copy and
    // Select all only. The other case binds items 12, 13 and 14 and shows all three buttons.
    const std::vector<OfferCase> cases = {
        {common | EtrReadOnly,
         {-1, 13, -1, 15, 20, 3, 17, 16, 21},
         {false, true, false},
         {":Copy\tCtrl+C", ":Select all\tCtrl+A"}},
        {common,
         {12, 13, 14, 15, 20, 3, 17, 16, 21},
         {true, true, true},
         {":Cut\tCtrl+X", ":Copy\tCtrl+C", ":Paste\tCtrl+V", ":Select all\tCtrl+A"}},
    };
    for (const OfferCase& c : cases) {
        std::vector<int> keys;
        std::vector<bool> buttons;
        std::vector<std::string> popup;
        // Step 1 reads the keys and buttons and posts a right click. The popup exists only once
        // that event is handled, so step 2 reads it and closes the requester.
        Run("x", c.flags, [&](EditTextRequesterState* s, int64_t first, int n) {
            if (first) return;
            const int w = static_cast<int>(s->Window);
            if (n == 1) {
                for (int key : {'x', 'c', 'v', 'f', 'l', 'a', 'w'}) {
                    keys.push_back(tk::KeyboardShortcutItem(w, int{tk::ShortcutControl} | key));
                }
                keys.push_back(tk::KeyboardShortcutItem(w, tk::KeyF3));
                keys.push_back(tk::KeyboardShortcutItem(w, int{tk::ShortcutAlt} | 's'));
                for (int button : {12, 13, 14}) {
                    // A null picture means the button is not on the toolbar.
                    buttons.push_back(tk::testing::ToolBarButtonPicture(button) != nullptr);
                }
                // A right click in the editor.
                tk::PostEvent(tk::EventGadget, w, s->Editor, tk::EventTypeRightClick);
            } else {
                popup = MenuLines(tk::testing::LastDisplayedPopupMenu());
                CloseRequester(s);
            }
        });
        EXPECT_EQ(keys, c.keys) << std::hex << c.flags;
        EXPECT_EQ(buttons, c.buttons) << std::hex << c.flags;
        EXPECT_EQ(popup, c.popup) << std::hex << c.flags;
    }
}

// The caller's popup items reach cbMenu; New, Open and Save never do.
std::vector<std::pair<int64_t, int64_t>> g_menuCalls;  // (item, popup menu)
// The caller's popup hook. It records each call and adds item 100, "Mine", when it is given a
// popup menu. It returns the menu it was given. The test expects two calls: one with item 0 while
// the popup is built, and one with item 100 and no menu when that item is chosen.
int64_t AddOwnItem(EditTextRequesterState*, int64_t item, int64_t popupMenu) {
    g_menuCalls.emplace_back(item, popupMenu);
    if (popupMenu) tk::MenuItem(static_cast<int>(popupMenu), 100, "Mine");
    return popupMenu;
}

// cbMenu must see the popup it may fill and the caller's own item. The New, Open and Save items
// (7, 8, 9 here) must neither reach it nor close the requester.
TEST_F(TextRequesterCommandsTest, PopupItemsOfTheCallerReachCbMenu) {
    g_menuCalls.clear();
    menu_ = AddOwnItem;
    int popup = -1;
    bool open = false;
    Run("x", EtrMenuBar | EtrPopupMenu | EtrItemNew | EtrItemOpen | EtrItemSave,
        [&](EditTextRequesterState* s, int64_t first, int n) {
            if (first) return;
            const int w = static_cast<int>(s->Window);
            if (n == 1) {
                // These are posted before the right click, so a call they made would come before
                // the popup's in g_menuCalls.
                for (int item : {7, 8, 9}) tk::PostEvent(tk::EventMenu, w, item);
                tk::PostEvent(tk::EventGadget, w, s->Editor, tk::EventTypeRightClick);
            } else if (n == 2) {
                popup = tk::testing::LastDisplayedPopupMenu();
                tk::testing::ActivateMenuItem(popup, 100);
            } else {
                // Read at step 3, after the items and the popup choice, to show none of them
                // closed the window.
                open = tk::IsWindow(w);
                CloseRequester(s);
            }
        });
    EXPECT_TRUE(open) << "New, Open and Save have no command";
    ASSERT_GT(popup, 0);
    // Exactly these two calls: none for items 7 to 9.
    EXPECT_EQ(g_menuCalls, (std::vector<std::pair<int64_t, int64_t>>{{0, popup}, {100, 0}}));
    // The popup is destroyed with the requester, not left behind for the caller.
    EXPECT_FALSE(tk::IsMenu(popup)) << "the popup menu goes with the requester";
}

// The requester the test saw last (kind, title and text).
tk::testing::ShownRequester LastShown() {
    // A default-constructed entry when nothing was shown, so the find notes never index an empty
    // list.
    const auto& shown = tk::testing::ShownRequesters();
    return shown.empty() ? tk::testing::ShownRequester{} : shown.back();
}

// A byte position, which is why the expected carets count the euro sign as three bytes.
int64_t Caret(const EditTextRequesterState* s) {
    return _ScintillaSendMessage(s->Editor, SCI_GETCURRENTPOS);
}

// True when the indicator has a nonzero value at that byte.
bool Marked(const EditTextRequesterState* s, int indicator, int64_t bytePosition) {
    return _ScintillaSendMessage(s->Editor, SCI_INDICATORVALUEAT, indicator, bytePosition) != 0;
}

// Plain search ignores case here: "ab" also finds "AB" inside "AAB". The ten carets trace it. 6 is
// after "ab" (bytes 4 and 5). 13 is after "AB" (bytes 11 and 12). After "yes" at the end it
// restarts at 6. After "no" it stays at 13, and the next F3 shows nothing. "a+b" gives 6 then 13.
// The bad pattern and the cancel leave 13.
TEST_F(TextRequesterCommandsTest, FindAndFindNextWithPlainTextAndPatterns) {
    // A search string from an earlier test would change the first Find.
    LastFindString.clear();
    // Bytes: the euro sign takes 0 to 2, "ab" 4 and 5, "AAB" 10 to 12.
    const std::string text = "\xE2\x82\xAC ab\nxx AAB\n";
    const int ctrl = tk::ShortcutControl;
    std::vector<int64_t> carets;
    std::vector<std::string> notes;
    size_t shownAfterNo = 0;
    Run(text, EtrMenuBar, [&](EditTextRequesterState* s, int64_t first, int n) {
        if (first) return;
        const int w = static_cast<int>(s->Window);
        auto key = [&](int k) { tk::testing::SimulateKey(w, k); };
        auto answer = [](const std::string& a) { tk::testing::QueueRequesterAnswer(a); };
        // From step 2 on, each entry is the caret that the previous step left.
        if (n > 1) carets.push_back(Caret(s));
        switch (n) {
            case 1:
                answer("ab");
                key(ctrl | 'f');
                break;
            case 2:
                notes.push_back(LastFindString + "/" + s->FindText);
                key(tk::KeyF3);
                break;
            case 3:
                answer("yes");  // start again at the beginning
                key(tk::KeyF3);
                break;
            case 4:
                notes.push_back(LastShown().title + "|" + LastShown().text);
                key(tk::KeyF3);
                break;
            case 5:
                answer("no");
                key(tk::KeyF3);
                break;
            case 6:
                shownAfterNo = tk::testing::ShownRequesters().size();
                key(tk::KeyF3);  // nothing until the next Find
                break;
            case 7:
                notes.push_back(
                    std::to_string(tk::testing::ShownRequesters().size() - shownAfterNo));
                answer("REGEX:a+b");
                key(ctrl | 'f');
                break;
            case 8:
                key(tk::KeyF3);
                break;
            case 9:
                // Indicator 0 marks the current hit and indicator 1 the other occurrences, so
                // after "a+b" reaches AAB both marks are present.
                notes.push_back(std::string(Marked(s, 0, 10) ? "AAB is the hit" : "-") +
                                (Marked(s, 1, 4) ? ", ab marked" : ""));
                answer("regex:(");
                answer("ok");  // the error message
                key(ctrl | 'f');
                break;
            case 10:
                notes.push_back(LastShown().title + "|" + LastShown().text);
                answer("");  // cancelled
                key(ctrl | 'f');
                break;
            default:
                // After the cancelled Find, both search strings are empty and no mark is left.
                notes.push_back("[" + LastFindString + "/" + s->FindText + "]" +
                                (Marked(s, 0, 10) || Marked(s, 1, 4) ? " marked" : ""));
                CloseRequester(s);
        }
    });
    EXPECT_EQ(carets, (std::vector<int64_t>{6, 13, 6, 13, 13, 13, 6, 13, 13, 13}));
    EXPECT_EQ(notes, (std::vector<std::string>{
                         "ab/ab",
                         "Find ...|No more occurrences found.\nDo you want to start searching at "
                         "the beginning of the text?",
                         "0",
                         "AAB is the hit, ab marked",
                         "Find ...|Error in regular expression '('!",
                         "[/]",
                     }));
    // Every queued answer, the "ok" for the error message included, was taken by a requester.
    EXPECT_EQ(tk::testing::PendingRequesterAnswers(), 0u);
    EXPECT_EQ(LastFindString, "");
}

TEST_F(TextRequesterCommandsTest, FindListRowsAndTheChosenLine) {
    LastFindString.clear();
    // Four euro signs on line 1: a byte position taken for a character position would land a
    // line too early.
    const std::string text =
        "aaa\n\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\nzz p|q\nr\\s end\n";
    std::vector<tk::testing::ShownRequester> lists;
    int64_t line = -1;
    size_t messages = 0;
    Run(text, EtrMenuBar, [&](EditTextRequesterState* s, int64_t first, int n) {
        if (first) return;
        const int w = static_cast<int>(s->Window);
        auto item = [&](int i) { tk::PostEvent(tk::EventMenu, w, i); };
        auto answer = [](const std::string& a) { tk::testing::QueueRequesterAnswer(a); };
        // At steps 3, 5 and 7 this is the list requester the previous step opened.
        if (n > 2 && n % 2 == 1) lists.push_back(LastShown());
        switch (n) {
            case 1:
                answer("aa");
                item(EtrCommandFind);
                break;
            case 2:
                answer("***CANCEL***");
                item(EtrCommandFindList);
                break;
            case 3:
                answer("regex:p\\|q\\nr\\\\s");
                item(EtrCommandFind);
                break;
            case 4:
                answer("2|x");
                item(EtrCommandFindList);
                break;
            case 5:
                line = _ScintillaSendMessage(s->Editor, SCI_LINEFROMPOSITION, Caret(s));
                answer("regex:(");
                answer("ok");
                item(EtrCommandFind);
                break;
            case 6:
                messages = tk::testing::ShownRequesters().size();
                answer("***CANCEL***");
                item(EtrCommandFindList);
                break;
            default:
                // Only the list requester was shown after the bad pattern's error, so the
                // difference is 1.
                messages = tk::testing::ShownRequesters().size() - messages;
                CloseRequester(s);
        }
    });
    ASSERT_EQ(lists.size(), 3u);
    for (const auto& l : lists) {
        EXPECT_EQ(l.kind, "list");
        EXPECT_EQ(l.title, "Find results");
    }
    EXPECT_EQ(lists[0].text, "0|aa\n0|aa");
    EXPECT_EQ(lists[1].text, "2|p\\|q\\\\nr\\\\s");
    EXPECT_EQ(lists[2].text, "") << "a pattern that does not compile lists nothing";
    EXPECT_EQ(messages, 1u) << "and says nothing there";
    EXPECT_EQ(line, 2);
    EXPECT_EQ(tk::testing::PendingRequesterAnswers(), 0u);
}

TEST_F(TextRequesterCommandsTest, SelectionWrapAndStylesCommands) {
    int beforeText0 = 0;
    // Counting starts here, and case 2 resets it after Ctrl+A so only the later commands count.
    g_cbEventCalls = &beforeText0;
    std::vector<int64_t> seen;
    const int bar = tk::AllocateMenuNumber();
    Run("abc\ndef", EtrMenuBar, [&](EditTextRequesterState* s, int64_t first, int n) {
        if (first) return;
        const int w = static_cast<int>(s->Window);
        auto send = [&](int64_t m) { return _ScintillaSendMessage(s->Editor, m); };
        switch (n) {
            case 1:
                tk::testing::SimulateKey(w, int{tk::ShortcutControl} | 'a');
                break;
            case 2:
                seen.push_back(send(SCI_GETSELECTIONEND) - send(SCI_GETSELECTIONSTART));
                beforeText0 = 0;
                tk::testing::SimulateKey(w, tk::KeyEscape);  // selects none (18)
                break;
            case 3:
                seen.push_back(send(SCI_GETSELECTIONEND) - send(SCI_GETSELECTIONSTART));
                seen.push_back(send(SCI_GETCURRENTPOS));
                seen.push_back(beforeText0);
                tk::testing::SimulateKey(w, int{tk::ShortcutControl} | 'w');
                break;
            case 4:
                seen.push_back(send(SCI_GETWRAPMODE));
                // Item 17 is the wrap item; its check follows the wrap mode.
                seen.push_back(tk::GetMenuItemState(bar, 17));
                tk::testing::SimulateKey(w, int{tk::ShortcutAlt} | 's');
                break;
            case 5:
                // Styles start on, so Alt+S turns them off and item 21 loses its check.
                seen.push_back(s->StylesOn);
                seen.push_back(tk::GetMenuItemState(bar, 21));
                seen.push_back(beforeText0);
                tk::testing::SimulateKey(w, int{tk::ShortcutControl} | 'w');
                break;
            case 6:
                seen.push_back(send(SCI_GETWRAPMODE));
                seen.push_back(tk::GetMenuItemState(bar, 17));
                tk::PostEvent(tk::EventMenu, w, EtrCommandDiscard);
                break;
        }
    });
    // Cleared before beforeText0 goes out of scope, so no later callback writes to a dead local.
    g_cbEventCalls = nullptr;
    // In order: select all covers all 7 bytes. Escape leaves an empty selection at 0, and the
    // count is 1. Ctrl+W gives character wrap with the item checked. Alt+S turns styles off, item
    // unchecked, count 2. A second Ctrl+W gives no wrap with the item unchecked.
    EXPECT_EQ(seen, (std::vector<int64_t>{7, 0, 0, 1, SC_WRAP_CHAR, 1, 0, 0, 2, SC_WRAP_NONE, 0}));
}

TEST_F(TextRequesterCommandsTest, CloseDiscardsTheModifications) {
    const std::string file = dir_ + "/c.txt";
    testsupport::WriteFile(file, kMark + "old");
    const int bar = tk::AllocateMenuNumber();
    g_expiries = 0;
    // The requester is opened on a file rather than a string, so the script is set here instead of
    // through Run.
    g_script = [&](EditTextRequesterState* s, int64_t first, int) {
        if (first) return;
        _ScintillaSendMessage(s->Editor, SCI_APPENDTEXT, 3, reinterpret_cast<int64_t>("new"));
        // Item 11 closes the requester after the text was changed; the result is 0 and the file
        // keeps its old bytes.
        tk::testing::ActivateMenuItem(bar, 11);
    };
    EXPECT_EQ(_EditTextRequester("T", file, tk::kNone, EtrMenuBar | EtrItemSaveAs | EtrItemClose,
                                 "C", nullptr, nullptr, TimerScript),
              0);
    EXPECT_EQ(testsupport::ReadFile(file), kMark + "old");
}

// Save As with a file writes the text as shown, with no bytes before it. Save As with a folder
// writes nothing and keeps the requester open. Ctrl+Return then keeps the text, which becomes the
// result.
TEST_F(TextRequesterCommandsTest, SaveAsWritesTheTextWithoutMarkAndStaysOpen) {
    const std::string target = dir_ + "/saved.txt";
    const std::string folder = testsupport::MakeTempDir("tekavo-saveas");
    const int bar = tk::AllocateMenuNumber();
    bool stillOpen = false;
    std::string result =
        Run("\xE2\x82\xAC text", EtrMenuBar | EtrItemSaveAs | EtrCtrlReturnKeeps,
            [&](EditTextRequesterState* s, int64_t first, int n) {
                if (first) return;
                const int w = static_cast<int>(s->Window);
                if (n == 1) {
                    tk::testing::QueueRequesterAnswer(target);
                    tk::testing::ActivateMenuItem(bar, 10);
                } else if (n == 2) {
                    // The second answer names a folder; it must stay an empty folder.
                    tk::testing::QueueRequesterAnswer(folder);  // a directory takes nothing
                    tk::testing::ActivateMenuItem(bar, 10);
                } else {
                    stillOpen = tk::IsWindow(w);
                    tk::testing::SimulateKey(w, int{tk::ShortcutControl} | tk::KeyReturn);
                }
            });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(testsupport::ReadFile(target), "\xE2\x82\xAC text");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_EQ(result, "\xE2\x82\xAC text");
    testsupport::RemoveTree(folder);
}

}  // namespace

namespace {

// -1 by -1 stands for no image, so a missing picture compares equal only to an expected
// ImageSize{}.
struct ImageSize {
    int width = -1, height = -1;
    bool operator==(const ImageSize&) const = default;
};

// A file that is missing or does not load as an image gives the no-image size; a loaded image is
// freed after measuring.
ImageSize PngSize(const std::string& path) {
    if (!fs::is_regular_file(path)) return {};
    const std::string png = testsupport::ReadFile(path);
    const int image = tk::CatchImage(static_cast<int>(tk::kNone), png.data(), png.size());
    if (image <= 0) return {};
    ImageSize size{tk::ImageWidth(image), tk::ImageHeight(image)};
    tk::FreeImage(image);
    return size;
}

// Blocks until the clipboard answers. Text or nothing on it gives the no-image size.
ImageSize ClipboardImageSize() {
    GdkPixbuf* pixbuf = gtk_clipboard_wait_for_image(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    if (!pixbuf) return {};
    ImageSize size{gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf)};
    g_object_unref(pixbuf);
    return size;
}

// How the hand-over folder stands before the requester opens.
enum class Folder { Missing, Own, LinkToFolder, OwnWithLinkedPicture };

// One way the hand-over folder can stand, the answers given to the screenshot's questions, and
// where the picture must end up.
struct HandOverCase {
    const char* name;
    Folder folder;
    std::vector<std::string> answers;  // to "set as actual screen?" and "stored to clipboard?"
    bool picture;                      // pelsan.png is a PNG of the editor's size afterwards
    bool clipboard;                    // the clipboard holds an image of that size
    bool geometry;                     // the geometry was written at closing
};

// Lets gtest print a failing case by its name.
void PrintTo(const HandOverCase& c, std::ostream* out) { *out << c.name; }

class ScreenshotHandOverCaseTest : public ScreenshotPresetTest,
                                   public ::testing::WithParamInterface<HandOverCase> {};

// Whatever stands at the hand-over place, the victim file and the other folder's picture keep
// their contents. No symlink is left at pelsan.png. The picture is written only into a real folder
// the test made.
TEST_P(ScreenshotHandOverCaseTest, AnswersDecideWhereThePictureGoes) {
    if (system("which scrot >/dev/null 2>&1") != 0) GTEST_SKIP() << "scrot is not installed";
    const HandOverCase& c = GetParam();
    const std::string zentix = tmp_ + "/Zentix";
    const std::string picture = zentix + "/pelsan.png";
    // The linked-picture case puts a symlink to this file at pelsan.png; writing through it would
    // change "keep me".
    const std::string victim = tmp_ + "/victim";
    testsupport::WriteFile(victim, "keep me");
    // The link-to-folder case makes Zentix point here; this pelsan.png must stay "not ours".
    fs::create_directory(tmp_ + "/elsewhere");
    testsupport::WriteFile(tmp_ + "/elsewhere/pelsan.png", "not ours");
    switch (c.folder) {
        case Folder::Missing:
            break;
        case Folder::Own:
            fs::create_directory(zentix);
            testsupport::WriteFile(picture, "stale");  // an earlier screenshot's
            break;
        case Folder::LinkToFolder:
            fs::create_directory_symlink(tmp_ + "/elsewhere", zentix);
            break;
        case Folder::OwnWithLinkedPicture:
            fs::create_directory(zentix);
            fs::create_symlink(victim, picture);
            break;
    }
    // The clipboard starts with text, so an image found afterwards can only come from the
    // screenshot.
    gtk_clipboard_clear(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), "before", -1);
    ImageSize editor;
    std::string status;
    bool staleGone = false;
    // A single step measures the editor and reads the status bar. It checks the earlier picture is
    // gone, queues the case's answers and presses Ctrl+S.
    Run("text", EtrScreenshotPreset, [&](EditTextRequesterState* s, int64_t first, int) {
        if (first) return;
        editor = {tk::GadgetWidth(static_cast<int>(s->Editor)),
                  tk::GadgetHeight(static_cast<int>(s->Editor))};
        status = tk::GetStatusBarText(static_cast<int>(s->Window), 0);
        // symlink_status also finds a link whose target still exists, so a surviving symlink
        // counts as present.
        staleGone = !fs::exists(fs::symlink_status(picture));
        for (const std::string& a : c.answers) tk::testing::QueueRequesterAnswer(a);
        tk::testing::SimulateKey(static_cast<int>(s->Window), int{tk::ShortcutControl} | 's');
    });
    EXPECT_EQ(tk::testing::PendingRequesterAnswers(), 0u);
    EXPECT_EQ(status,
              "[Esc] ... Cancel        [Ctrl]+[f] ... Find        [Ctrl]+[s] ... Screenshot        "
              "[Ctrl]+[w] ... Wrap lines");
    if (c.folder == Folder::Own || c.folder == Folder::OwnWithLinkedPicture) {
        EXPECT_TRUE(staleGone) << "the opening deletes an earlier picture";
    }
    // A picture that was written must match the editor's size exactly.
    EXPECT_EQ(PngSize(picture), c.picture ? editor : ImageSize{});
    EXPECT_FALSE(fs::is_symlink(picture));
    EXPECT_EQ(testsupport::ReadFile(victim), "keep me");
    EXPECT_EQ(testsupport::ReadFile(tmp_ + "/elsewhere/pelsan.png"), "not ours");
    EXPECT_EQ(ClipboardImageSize(), c.clipboard ? editor : ImageSize{});
    // Only the case that answered "no" twice expects the geometry to have been written.
    const bool geometry =
        fs::exists(GeometryFile()) && !testsupport::ReadFile(GeometryFile()).empty();
    EXPECT_EQ(geometry, c.geometry);
}

// Two cases keep the picture in a folder of the test's own: one plain, one with the linked
// picture. Two cases have no usable folder: none at all, or one that is a link. "Clipboard"
// answers no then yes. "Neither" answers no twice.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenshotHandOverCaseTest,
    ::testing::Values(
        HandOverCase{"OwnFolder", Folder::Own, {"yes"}, true, false, false},
        HandOverCase{"LinkedPicture", Folder::OwnWithLinkedPicture, {"yes"}, true, false, false},
        HandOverCase{"NoFolder", Folder::Missing, {"yes"}, false, false, false},
        HandOverCase{"FolderIsALink", Folder::LinkToFolder, {"yes"}, false, false, false},
        HandOverCase{"Clipboard", Folder::Own, {"no", "yes"}, false, true, false},
        HandOverCase{"Neither", Folder::Own, {"no", "no"}, false, false, true}),
    [](const ::testing::TestParamInfo<HandOverCase>& info) { return info.param.name; });

// The photograph is the editor's: its rows are the editor's background, not the bars above it.
constexpr uint32_t kBackground = 0x2080C0;  // red 0x20, green 0x80, blue 0xC0

// Paints every style's background in one colour and removes both scroll bars, so the photographed
// rows right of the margins are background alone.
void PaintBackground(EditTextRequesterState* state, int64_t, int64_t) {
    // Scintilla takes 0xBBGGRR; this is the same colour as kBackground, which is read from a pixel
    // as 0xRRGGBB.
    _ScintillaSendMessage(state->Editor, SCI_STYLESETBACK, STYLE_DEFAULT, 0xC08020);  // BGR
    _ScintillaSendMessage(state->Editor, SCI_STYLECLEARALL);
    _ScintillaSendMessage(state->Editor, SCI_SETHSCROLLBAR, 0);
    _ScintillaSendMessage(state->Editor, SCI_SETVSCROLLBAR, 0);
}

TEST_F(ScreenshotPresetTest, TheScreenshotCommandPhotographsTheEditor) {
    if (system("which scrot >/dev/null 2>&1") != 0) GTEST_SKIP() << "scrot is not installed";
    // The folder must exist for the picture to be written there.
    fs::create_directory(tmp_ + "/Zentix");
    event_ = PaintBackground;
    bool drawn = false;
    int64_t margins = 0;
    Run("", EtrScreenshotPreset, [&](EditTextRequesterState* s, int64_t first, int) {
        // Called before the requester's steps, to watch the editor's first draw.
        if (first) {
            // The photograph waits until the editor has been drawn on the screen.
            g_signal_connect_after(tk::GadgetWidget(static_cast<int>(s->Editor)), "draw",
                                   G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer flag) -> gboolean {
                                       *static_cast<bool*>(flag) = true;
                                       return FALSE;
                                   }),
                                   &drawn);
            return;
        }
        // Steps are skipped until the editor has been drawn at least once.
        if (!drawn) return;
        // The left margin plus margins 0 to 4 gives the width of the columns to the left of the
        // text area, which are not counted.
        margins = _ScintillaSendMessage(s->Editor, SCI_GETMARGINLEFT);
        for (int m = 0; m < 5; ++m) {
            margins += _ScintillaSendMessage(s->Editor, SCI_GETMARGINWIDTHN, m);
        }
        tk::testing::QueueRequesterAnswer("yes");
        tk::testing::SimulateKey(static_cast<int>(s->Window), int{tk::ShortcutControl} | 's');
    });
    const std::string png = testsupport::ReadFile(tmp_ + "/Zentix/pelsan.png");
    const int image = tk::CatchImage(static_cast<int>(tk::kNone), png.data(), png.size());
    ASSERT_GT(image, 0);
    cairo_surface_t* surface = tk::ImageSurface(image);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    int64_t all = 0, background = 0;
    for (int y = 0; y < tk::ImageHeight(image); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        // Only columns right of the margins are counted.
        for (int x = static_cast<int>(margins); x < tk::ImageWidth(image); ++x) {
            ++all;
            if ((row[x] & 0xFFFFFFu) == kBackground) ++background;
        }
    }
    tk::FreeImage(image);
    ASSERT_GT(all, 0);
    // At least 95 percent of the counted pixels must be the editor's background.
    EXPECT_GE(background * 100, all * 95) << background << " of " << all;
}

}  // namespace
