// The update news at start-up: shown once over the main window for a build below the running
// one, read-only and wrapped, closed by Escape; then the running build is stored. Also the
// layout file, which a start-up dropped for as long as no build was stored.
#include "update/update_news.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Scintilla.h"
#include "app/event_loop.h"
#include "app/gadget_numbers.h"
#include "app/layout_setup.h"
#include "app/preferences.h"
#include "app/session.h"
#include "app/startup.h"
#include "editor/scintilla_core.h"
#include "editor/scintilla_text.h"
#include "foundation/temp_files.h"
#include "gui/edit_text_requester.h"
#include "resources/resources.h"
#include "tests/gui/run_until.h"
#include "tests/gui/session_fixture.h"
#include "toolkit/desktop.h"
#include "toolkit/menus.h"
#include "toolkit/toolkit.h"

namespace {

using session_test::kMark;
using session_test::SessionTest;

// What the open news window looked like when a repeating GLib timeout found it; the timeout then
// presses Escape in it.
struct NewsSeen {
    // Count tells how often the watcher found the window open. The -1 defaults show a Scintilla
    // query never ran. Heartbeat starts true, so a false proves timer 0 was absent.
    int count = 0;
    std::string title, text;
    int x = 0, y = 0, width = 0, height = 0;
    int64_t readOnly = -1, wrapMode = -1, wrapFlags = -1, margin = -1;
    int parentX = 0, parentY = 0, parentWidth = 0, parentHeight = 0;
    bool mainShown = false, heartbeat = true;
};

// Always returns G_SOURCE_CONTINUE so the timeout keeps firing until Watch removes it. With no
// requester open, or with a hidden one, it just waits for the next tick. Once values are recorded,
// Escape closes the window, so each showing is counted once.
gboolean LookAndClose(gpointer data) {
    auto* seen = static_cast<NewsSeen*>(data);
    const EditTextRequesterState* s = testing_hooks::OpenEditTextRequester();
    if (!s || tk::IsWindowHidden(static_cast<int>(s->Window))) return G_SOURCE_CONTINUE;
    const int w = static_cast<int>(s->Window);
    ++seen->count;
    seen->title = tk::GetWindowTitle(w);
    seen->text = Scintilla_GetText(s->Editor, 0);
    seen->x = tk::WindowX(w);
    seen->y = tk::WindowY(w);
    seen->width = tk::WindowWidth(w);
    seen->height = tk::WindowHeight(w);
    seen->readOnly = _ScintillaSendMessage(s->Editor, SCI_GETREADONLY);
    seen->wrapMode = _ScintillaSendMessage(s->Editor, SCI_GETWRAPMODE);
    seen->wrapFlags = _ScintillaSendMessage(s->Editor, SCI_GETWRAPVISUALFLAGS);
    seen->margin = _ScintillaSendMessage(s->Editor, SCI_GETMARGINWIDTHN, 1);
    seen->parentX = tk::WindowX(gadget::MainWindow);
    seen->parentY = tk::WindowY(gadget::MainWindow);
    seen->parentWidth = tk::WindowWidth(gadget::MainWindow);
    seen->parentHeight = tk::WindowHeight(gadget::MainWindow);
    seen->mainShown = tk::IsWindow(gadget::MainWindow) && !tk::IsWindowHidden(gadget::MainWindow);
    seen->heartbeat = tk::HasWindowTimer(gadget::MainWindow, 0);
    // Pressed only after every value is read, since it closes the window.
    tk::testing::SimulateKey(w, tk::KeyEscape);
    return G_SOURCE_CONTINUE;
}

// Runs the action with the watcher on.
NewsSeen Watch(const std::function<void()>& action) {
    NewsSeen seen;
    // The GLib timeout fires every 50 ms, but only while the action runs the GLib main loop.
    guint source = g_timeout_add(50, LookAndClose, &seen);
    action();
    // Removed before the local struct goes out of scope, so the callback never writes into it
    // afterwards.
    g_source_remove(source);
    return seen;
}

// The expected text for a build, made from the embedded updatenews.txt by the same BuildUpdateNews
// call.
std::string NewsFor(int64_t build) {
    const EmbeddedResource* r = FindEmbeddedResource("updatenews.txt");
    return BuildUpdateNews(ReadBinaryFromDatasection2String(r->data, r->data + r->size), build);
}

class UpdateNewsTest : public SessionTest {
  protected:
    void SetUp() override {
        SessionTest::SetUp();
        // Reset here and in TearDown so a stored build never carries from one test to the next.
        Preferences = {};
        // The news travels through a temporary file, as after the start-up's own step.
        if (TempDirectoryPath().empty()) {
            ASSERT_TRUE(MakeTemporaryDirectory4HalvikPbi());
        }
    }
    void TearDown() override {
        Preferences = {};
        SessionTest::TearDown();
    }
    std::string Prefs() const { return home_ + ".tekavo.pref"; }
    std::string GeometryFile() const { return home_ + ".Halvik/EditTextRequester"; }
    // Passes the stored build, and SavePreferences as the callback the news step uses to write the
    // new build.
    static void Show() { ShowUpdateNews(Preferences.previously_used_build, SavePreferences); }
};

TEST_F(UpdateNewsTest, ANewUserSeesAllNewsOverTheMainWindowOnceAndBuild60IsStored) {
    ASSERT_TRUE(tk::OpenWindow(gadget::MainWindow, 120, 90, 700, 560, "Tekavo"));
    NewsSeen seen = Watch(Show);
    ASSERT_EQ(seen.count, 1);
    EXPECT_EQ(seen.title, "Update-News ...");
    EXPECT_EQ(seen.text, NewsFor(0));
    // Build 0 gets every entry, starting with the Build 56 heading.
    EXPECT_TRUE(seen.text.starts_with("Update-News for Tekavo V2.0 (Build 56)\n\nBugfixes\n"));
    // A 400 by 300 window centred on the parent: with width 700 and height 560, x is parentX + 150
    // and y is parentY + 130.
    EXPECT_EQ(seen.x, seen.parentX + seen.parentWidth / 2 - 200);
    EXPECT_EQ(seen.y, seen.parentY + seen.parentHeight / 2 - 150);
    EXPECT_EQ(seen.width, 400);
    EXPECT_EQ(seen.height, 300);
    EXPECT_EQ(seen.readOnly, 1);
    EXPECT_EQ(seen.wrapMode, SC_WRAP_CHAR);
    EXPECT_EQ(seen.wrapFlags, SC_WRAPVISUALFLAG_END);
    EXPECT_EQ(seen.margin, 0);

    // Build 60 is stored in memory and in the file, with the other two preferences at 0.
    EXPECT_EQ(Preferences.previously_used_build, 60);
    EXPECT_EQ(testsupport::ReadFile(Prefs()),
              kMark + "previously_used_build = 60\nline_wrap = 0\nshow_tokens = 0\n");
    // The geometry key is the program filename, "-UpdateNews-", the desktop width and height, then
    // \x01. The next line pins the test display at 1280 by 1024 so the key is exact.
    const std::string key = tk::ProgramFilename() + "-UpdateNews-" +
                            std::to_string(tk::DesktopWidth(0)) + "-" +
                            std::to_string(tk::DesktopHeight(0)) + "\x01";
    EXPECT_EQ(key, tk::ProgramFilename() + "-UpdateNews-1280-1024\x01");
    EXPECT_NE(testsupport::ReadFile(GeometryFile()).find(key), std::string::npos);

    // Shown once: the next start finds build 60 and shows nothing.
    EXPECT_EQ(Watch(Show).count, 0);
}

TEST_F(UpdateNewsTest, BuildsAtOrAbove60ShowNothingAndWriteNothing) {
    ASSERT_TRUE(tk::OpenWindow(gadget::MainWindow, 120, 90, 700, 560, "Tekavo"));
    // The file holds a comment line and line_wrap = 1, which a save would not reproduce, so byte
    // equality shows nothing was written.
    for (int64_t build : {60, 61}) {
        const std::string bytes = kMark + "previously_used_build = " + std::to_string(build) +
                                  "\n; kept as it is\nline_wrap = 1\n";
        testsupport::WriteFile(Prefs(), bytes);
        Preferences.previously_used_build = build;
        EXPECT_EQ(Watch(Show).count, 0) << build;
        // Only the main window is open, so no news window was left behind.
        EXPECT_EQ(tk::OpenWindows().size(), 1u);
        EXPECT_EQ(testsupport::ReadFile(Prefs()), bytes);
        EXPECT_EQ(Preferences.previously_used_build, build);
    }
}

TEST_F(UpdateNewsTest, ABuildWithoutNewerEntriesShowsAnEmptyWindowAndStores60) {
    ASSERT_TRUE(tk::OpenWindow(gadget::MainWindow, 120, 90, 700, 560, "Tekavo"));
    // BuildUpdateNews gives an empty text for 57. The window still opens and 60 is stored.
    Preferences.previously_used_build = 57;
    NewsSeen seen = Watch(Show);
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(seen.text, "");
    EXPECT_EQ(testsupport::ReadFile(Prefs()),
              kMark + "previously_used_build = 60\nline_wrap = 0\nshow_tokens = 0\n");
}

TEST_F(UpdateNewsTest, AStartUpInAnEmptyHomeShowsTheNewsAfterTheMainWindowBeforeTheHeartbeat) {
    // StartUp runs inside Watch, so the watcher sees the news while start-up is still running.
    NewsSeen seen = Watch([] {
        char arg0[] = "tekavo";
        char* argv[] = {arg0, nullptr};
        ASSERT_TRUE(StartUp(1, argv));
    });
    EXPECT_EQ(seen.count, 1);
    EXPECT_TRUE(seen.mainShown);
    // When the news was open, the main window was shown but had no timer 0. The timer exists once
    // StartUp returns.
    EXPECT_FALSE(seen.heartbeat);
    EXPECT_EQ(seen.text, NewsFor(0));
    EXPECT_TRUE(tk::HasWindowTimer(gadget::MainWindow, 0));
    EXPECT_EQ(Preferences.previously_used_build, 60);
}

// The layout file was deleted at every start while no build was stored, so a resized main
// window always came back at its first size.
TEST_F(UpdateNewsTest, TheLayoutSurvivesARestartFromAFreshHome) {
    Start();
    // kNone keeps the position. Only the size changes.
    tk::ResizeWindow(gadget::MainWindow, static_cast<int>(tk::kNone), static_cast<int>(tk::kNone),
                     1100, 850);
    // True only when WindowNormalGeometry succeeds and reports this width and height.
    auto normalIs = [](int width, int height) {
        int x, y, w, h;
        return tk::WindowNormalGeometry(gadget::MainWindow, x, y, w, h) && w == width &&
               h == height;
    };
    // The new size reaches the window later, so passes run until it shows.
    testwait::RunPassesUntil([&] { return normalIs(1100, 850); });
    ASSERT_TRUE(normalIs(1100, 850));
    // The normal end of the program without its process exit.
    SaveWorkbenchLayout();
    CloseAll();

    // The second start in the same home must read the saved layout and come back at 1100 by 850.
    Start();
    testwait::RunPassesUntil([] { return tk::WindowWidth(gadget::MainWindow) == 1100; });
    EXPECT_EQ(tk::WindowWidth(gadget::MainWindow), 1100);
    EXPECT_EQ(tk::WindowHeight(gadget::MainWindow), 850);
}

}  // namespace
