// The text requester: kept and discarded texts, the file it rewrites, the geometry file per name
// and desktop arrangement, placement, the flags, the caller's timer, the styling calls around the
// initial text and the modal loop. Each requester call is driven from its own timer callback.
#include "gui/edit_text_requester.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "Scintilla.h"
#include "editor/scintilla_core.h"
#include "editor/scintilla_indicators.h"
#include "editor/scintilla_markup.h"
#include "editor/scintilla_text.h"
#include "foundation/file_reading.h"
#include "foundation/temp_files.h"
#include "tests/gui/text_requester_script.h"
#include "tests/support/logger_stub.h"
#include "tests/support/settle_windows.h"
#include "tests/support/test_support.h"
#include "tests/support/x_input.h"
#include "toolkit/gadgets.h"
#include "toolkit/menus.h"
#include "toolkit/toolkit.h"

namespace {

const std::string kMark = "\xEF\xBB\xBF";

using requester_script::g_expiries;
using requester_script::g_script;
using requester_script::TimerScript;

// Sends Escape to the requester's window through the toolkit's simulated input, so the modal loop
// ends as if the user pressed the key. With EtrEscapeDiscards set, the text is not kept.
void PressEscape(const EditTextRequesterState* state) {
    tk::testing::SimulateKey(static_cast<int>(state->Window), tk::KeyEscape);
}

// Sends a Scintilla message straight to the requester's editor and returns its answer. The tests
// use it to read editor states such as read-only, wrap mode and margin width while the requester
// is open.
int64_t Send(const EditTextRequesterState* state, int64_t message, int64_t w = 0, int64_t l = 0) {
    return _ScintillaSendMessage(state->Editor, message, w, l);
}

class TextRequesterTest : public testsupport::LoggerStubTest {
  protected:
    void SetUp() override {
        LoggerStubTest::SetUp();
        // getenv gives null when HOME is unset; that case is kept as an empty string so TearDown
        // has a value to restore.
        const char* old = std::getenv("HOME");
        oldHome_ = old ? old : "";
        home_ = testsupport::MakeTempDir("tekavo-etr") + "/";
        testsupport::SetHome(home_);
        // The requester writes its PBTEMP files into the temporary directory, so one is made when
        // none is set yet. If that fails, the test stops.
        if (TempDirectoryPath().empty()) {
            ASSERT_TRUE(MakeTemporaryDirectory4HalvikPbi());
        }
        // Resets the expiry count that the shared timer script keeps, so each test's script sees
        // its calls counted from the start.
        g_expiries = 0;
        tk::FlushEvents();
    }
    void TearDown() override {
        // Scripts capture the finished test's locals by reference, so the script is dropped before
        // anything else can fire its timer.
        g_script = nullptr;
        // Closes any window a test opened itself, such as a parent at window 0, so the next test
        // starts with none open.
        for (int w : tk::OpenWindows()) tk::CloseWindow(w);
        tk::FlushEvents();
        testsupport::RemoveTree(home_);
        testsupport::SetHome(oldHome_);
        LoggerStubTest::TearDown();
    }
    // Runs the requester on a file with the script.
    int64_t Run(const std::string& file, int64_t parent, int64_t flags, const std::string& name,
                std::function<void(EditTextRequesterState*, int64_t, int)> script,
                EtrEventCallback cbEvent = nullptr) {
        // The count and script are set before the call because TimerScript reads them from the
        // requester's timer inside the modal loop. The result is 1 when the text was kept and 0
        // otherwise, as the tests below check.
        g_expiries = 0;
        g_script = std::move(script);
        return _EditTextRequester("T", file, parent, flags, name, cbEvent, nullptr, TimerScript);
    }
    // Writes the bytes to a file under the test's HOME and returns that file's full path.
    std::string File(const std::string& name, const std::string& bytes) {
        testsupport::WriteFile(home_ + name, bytes);
        return home_ + name;
    }
    // The file where the requester keeps window geometries for EtrRememberGeometry, one line per
    // key.
    std::string GeometryFile() const { return home_ + ".Halvik/EditTextRequester"; }
    // The key a geometry line is stored under: program file name, requester name and the desktop
    // size, which these tests take to be 1280 by 1024. For example, the name Geo gives
    // '<program>-Geo-1280-1024'.
    static std::string KeyOf(const std::string& name) {
        return tk::ProgramFilename() + "-" + name + "-1280-1024";
    }
    // Counts the entries named PBTEMP.* in the temporary directory. Zero after a string-form call
    // means the requester removed its own file. A directory that cannot be opened counts as zero.
    size_t TempFilesLeft() const {
        size_t n = 0;
        if (DIR* d = opendir(TempDirectoryPath().c_str())) {
            while (dirent* e = readdir(d)) n += std::string(e->d_name).starts_with("PBTEMP.");
            closedir(d);
        }
        return n;
    }
    std::string home_, oldHome_;
};

// A geometry as the window layer reports it.
struct Geometry {
    // The fields come in the same order ValueOf writes them: x, y, width, height.
    int x = 0, y = 0, width = 0, height = 0;
    // The defaulted comparison lets EXPECT_EQ compare whole geometries, and PrintTo makes failures
    // show them readably.
    bool operator==(const Geometry&) const = default;
};
// Reads the window's position and size from the toolkit. The int64 handle is narrowed to the int
// the toolkit takes.
Geometry GeometryOf(int64_t window) {
    int w = static_cast<int>(window);
    return {tk::WindowX(w), tk::WindowY(w), tk::WindowWidth(w), tk::WindowHeight(w)};
}
// Formats a geometry as the value part of a geometry line. For example, {40,50,420,330} gives
// '40,50,420,330'.
std::string ValueOf(const Geometry& g) {
    return std::to_string(g.x) + "," + std::to_string(g.y) + "," + std::to_string(g.width) + "," +
           std::to_string(g.height);
}
// gtest finds this overload by name and uses it to print a Geometry in failure messages.
void PrintTo(const Geometry& g, std::ostream* os) { *os << ValueOf(g); }

// Two rounds of the string form. In the first, Escape with EtrEscapeDiscards returns the text
// exactly as passed in. In the second, Control+Return with EtrCtrlReturnKeeps returns the editor's
// text, with X inserted at position 0. Both rounds must leave no PBTEMP file behind.
TEST_F(TextRequesterTest, EscapeReturnsTheGivenTextAndCtrlReturnTheEditedOne) {
    const std::string text = "h\xC3\xA9llo\nw\xC3\xB6rld";
    // The first call (first nonzero) comes before the window is in use, so keys are only sent from
    // later timer calls.
    g_script = [](EditTextRequesterState* s, int64_t first, int) {
        if (!first) PressEscape(s);
    };
    EXPECT_EQ(EditTextRequesterFromString("T", text, 0, EtrEscapeDiscards | EtrReadOnly, "T",
                                          nullptr, nullptr, TimerScript),
              text);
    EXPECT_EQ(TempFilesLeft(), 0u);

    // The count is reset by hand here, since this test calls EditTextRequesterFromString directly
    // instead of going through Run.
    g_expiries = 0;
    g_script = [](EditTextRequesterState* s, int64_t first, int) {
        if (first) return;
        ScintillaSendText(s->Editor, SCI_INSERTTEXT, 0, "X");
        tk::testing::SimulateKey(static_cast<int>(s->Window),
                                 int{tk::ShortcutControl} | int{tk::KeyReturn});
    };
    EXPECT_EQ(EditTextRequesterFromString("T", text, 0, EtrEscapeDiscards | EtrCtrlReturnKeeps, "T",
                                          nullptr, nullptr, TimerScript),
              "X" + text);
    EXPECT_EQ(TempFilesLeft(), 0u);
}

TEST_F(TextRequesterTest, ATemporaryFileThatCannotBeMadeGivesTheTextBackWithoutAWindow) {
    // With no temporary directory set, the text comes back unchanged. No window opens, the timer
    // never fires, and the failure is logged.
    testing_hooks::ResetTempFiles();  // no temporary directory: no file can be created
    g_script = [](EditTextRequesterState* s, int64_t first, int) {
        if (!first) PressEscape(s);
    };
    EXPECT_EQ(EditTextRequesterFromString("T", "kept as given", tk::kNone, EtrEscapeDiscards, "T",
                                          nullptr, nullptr, TimerScript),
              "kept as given");
    EXPECT_TRUE(tk::OpenWindows().empty());
    EXPECT_EQ(g_expiries, 0);
    // Restores a temporary directory so that TearDown and later tests can make files again.
    ASSERT_TRUE(MakeTemporaryDirectory4HalvikPbi());
    bool logged = false;
    // Each logger call holds several arguments, and the message may sit in any of them, so every
    // argument is searched.
    for (const auto& call : LoggerCalls()) {
        for (const std::string& arg : call) {
            logged |= arg.find("Couldn't write the text requester's temporary file!") !=
                      std::string::npos;
        }
    }
    EXPECT_TRUE(logged);
}

// Escape leaves the file as it was and returns 0. Control+Return writes the editor's text back
// after kMark and returns 1. A path under missing folders returns 0, creates no folder and logs
// exactly one warning naming that path.
TEST_F(TextRequesterTest, TheFileIsRewrittenOnlyWhenKeptAndAFailedWriteKeepsNothing) {
    const std::string file = File("t.txt", "abc\n");
    // Builds a script that inserts Z at the start and then sends the given key, so each run
    // differs only in how it ends.
    auto edit = [](int key) {
        return [key](EditTextRequesterState* s, int64_t first, int) {
            if (first) return;
            ScintillaSendText(s->Editor, SCI_INSERTTEXT, 0, "Z");
            tk::testing::SimulateKey(static_cast<int>(s->Window), key);
        };
    };
    const int64_t flags = EtrEscapeDiscards | EtrCtrlReturnKeeps;
    const int ctrlReturn = int{tk::ShortcutControl} | int{tk::KeyReturn};
    EXPECT_EQ(Run(file, tk::kNone, flags, "F", edit(tk::KeyEscape)), 0);
    EXPECT_EQ(testsupport::ReadFile(file), "abc\n");
    EXPECT_EQ(Run(file, tk::kNone, flags, "F", edit(ctrlReturn)), 1);
    EXPECT_EQ(testsupport::ReadFile(file), kMark + "Zabc\n");

    // The requester must not create folders on the way. The access check below returns -1 only if
    // 'no' was never made.
    const std::string missing = home_ + "no/such/folder/t.txt";
    EXPECT_EQ(Run(missing, tk::kNone, flags, "F", edit(ctrlReturn)), 0);
    EXPECT_EQ(access((home_ + "no").c_str(), F_OK), -1);
    size_t warnings = 0;
    for (const auto& call : LoggerCalls()) {
        for (const std::string& arg : call) {
            // The system log shows double quotes as single ones.
            warnings += arg.find("Couldn't save '" + missing + "': ") != std::string::npos;
        }
    }
    EXPECT_EQ(warnings, 1u);
}

// A file the user made read-only, or took every permission from, stays as it is: the geometry
// file when the requester closes, and the requester's file when its text is kept (which then
// counts as not kept). The log names each.
TEST_F(TextRequesterTest, FilesTheUserMayNotWriteAreLeftAsTheyAre) {
    // The .Halvik folder is made up front so that the geometry file can be placed in it.
    mkdir((home_ + ".Halvik").c_str(), 0755);
    const int64_t flags = EtrRememberGeometry | EtrEscapeDiscards | EtrCtrlReturnKeeps;
    const int ctrlReturn = int{tk::ShortcutControl} | int{tk::KeyReturn};
    // Each round runs once read-only (0444) and once with every permission removed (0000).
    for (mode_t mode : {0444, 0000}) {
        SCOPED_TRACE(mode);
        // Stores a geometry for the name Kept, giving the requester a line to read and later to
        // write back.
        testsupport::WriteFile(GeometryFile(), KeyOf("Kept") + "\x01" + "40,50,420,330\n");
        const std::string file = File("kept.txt", "text\n");
        struct stat geometryBefore, fileBefore;
        for (const std::string& path : {GeometryFile(), file}) {
            ASSERT_EQ(chmod(path.c_str(), mode), 0);
        }
        // Inode, mode, size and modification time are taken before the run. Replacing the file or
        // writing into it would change at least one of them.
        ASSERT_EQ(stat(GeometryFile().c_str(), &geometryBefore), 0);
        ASSERT_EQ(stat(file.c_str(), &fileBefore), 0);
        // Only logger calls past this count belong to the current round.
        const size_t logged = LoggerCalls().size();

        EXPECT_EQ(Run(file, tk::kNone, flags, "Kept",
                      [&](EditTextRequesterState* s, int64_t first, int) {
                          if (first) return;
                          ScintillaSendText(s->Editor, SCI_INSERTTEXT, 0, "Z");
                          tk::testing::SimulateKey(static_cast<int>(s->Window), ctrlReturn);
                      }),
                  0);
        for (const auto& [path, before] :
             {std::pair{GeometryFile(), geometryBefore}, std::pair{file, fileBefore}}) {
            SCOPED_TRACE(path);
            struct stat after;
            ASSERT_EQ(stat(path.c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_size, before.st_size);
            EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        }
        auto wasLogged = [&](const std::string& text) {
            const auto calls = LoggerCalls();
            for (size_t i = logged; i < calls.size(); ++i) {
                // Here only the last argument of each call is searched.
                if (calls[i].back().find(text) != std::string::npos) return true;
            }
            return false;
        };
        // The system log shows double quotes as single ones.
        EXPECT_TRUE(wasLogged("Couldn't save '" + file + "': the file is read-only"));
        // A geometry file this user cannot read is neither read nor written (only root reads
        // it, and is refused the write).
        EXPECT_TRUE(mode != 0 || geteuid() == 0
                        ? wasLogged("Couldn't save '" + GeometryFile() + "': the file is read-only")
                        : wasLogged("The requester file '" + GeometryFile() +
                                    "' is neither read nor written"));
        // Permissions go back to 0644 so the next round can rewrite both files and TearDown can
        // remove them.
        for (const std::string& path : {GeometryFile(), file}) chmod(path.c_str(), 0644);
    }
}

// A line stored for another desktop size survives untouched. This name's line for the current
// desktop is written in front of it, and the next opening comes back at that geometry.
TEST_F(TextRequesterTest, TheGeometryIsStoredPerNameAndDesktopsAndUsedAtTheNextOpening) {
    // The desktop part '1280-1024' is nine characters long. Cutting it off and adding '640-480'
    // gives the same name's key for another desktop, which the assert confirms.
    const std::string other = KeyOf("Geo").substr(0, KeyOf("Geo").size() - 9) + "640-480";
    ASSERT_EQ(other, tk::ProgramFilename() + "-Geo-640-480");
    mkdir((home_ + ".Halvik").c_str(), 0755);
    testsupport::WriteFile(GeometryFile(), other + "\x01" + "1,2,300,301\n");
    const std::string file = File("g.txt", "geometry");
    const int64_t flags = EtrRememberGeometry | EtrEscapeDiscards;

    Geometry closed;
    Run(file, tk::kNone, flags, "Geo", [&](EditTextRequesterState* s, int64_t first, int n) {
        if (first) return;
        // The resize is requested once, at the first timer call. Later calls wait until the window
        // reports the new geometry before recording it and pressing Escape.
        if (n == 1) tk::ResizeWindow(static_cast<int>(s->Window), 50, 60, 420, 330);
        if (GeometryOf(s->Window) == Geometry{50, 60, 420, 330}) {
            closed = GeometryOf(s->Window);
            PressEscape(s);
        }
    });
    // The new line comes first, followed by the untouched line for the other desktop.
    EXPECT_EQ(testsupport::ReadFile(GeometryFile()),
              KeyOf("Geo") + "\x01" + ValueOf(closed) + "\n" + other + "\x01" + "1,2,300,301\n");

    Geometry reopened;
    Run(file, tk::kNone, flags, "Geo", [&](EditTextRequesterState* s, int64_t first, int) {
        if (first) return;
        reopened = GeometryOf(s->Window);
        PressEscape(s);
    });
    EXPECT_EQ(reopened, closed);
}

// The inner size the X server shows: the window's own size there, less what its bars take.
Geometry ShownInnerSize(int64_t window) {
    GtkWidget* toplevel = tk::WindowWidget(static_cast<int>(window));
    GtkWidget* content = tk::WindowContent(static_cast<int>(window));
    int x = 0, y = 0, width = 0, height = 0;
    gdk_window_get_geometry(gtk_widget_get_window(toplevel), &x, &y, &width, &height);
    const int bars =
        gtk_widget_get_allocated_height(toplevel) - gtk_widget_get_allocated_height(content);
    return {0, 0, width, height - bars};
}

// Under a window manager too, which answers a size asked for while the window is being mapped
// by a size of its own.
class TextRequesterBarsTest : public TextRequesterTest,
                              public ::testing::WithParamInterface<bool> {};

// Covers all eight mixes of menu, tool and status bar, with five openings each. Every opening must
// show the stored geometry, have a server-side inner size equal to the stored size, and leave the
// line unchanged, so bars never make the stored size drift between openings.
TEST_P(TextRequesterBarsTest, EveryOpeningWithAnyBarsHasTheStoredSize) {
    std::unique_ptr<testsupport::WindowManager> manager;
    if (GetParam()) {
        manager = std::make_unique<testsupport::WindowManager>();
        ASSERT_TRUE(manager->Running()) << "openbox is needed (scripts/setup.sh installs it)";
    }
    const std::string file = File("b.txt", "bars");
    mkdir((home_ + ".Halvik").c_str(), 0755);
    const Geometry stored{40, 50, 420, 330};
    const std::string line = KeyOf("Bars") + "\x01" + ValueOf(stored) + "\n";
    // bars counts from 0 to 7. Bit 0 adds the menu bar, bit 1 the tool bar and bit 2 the status
    // bar; for example, 5 gives the menu and status bars.
    for (int64_t bars = 0; bars < 8; ++bars) {
        const int64_t flags = EtrRememberGeometry | EtrEscapeDiscards |
                              ((bars & 1) ? EtrMenuBar : 0) | ((bars & 2) ? EtrToolBar : 0) |
                              ((bars & 4) ? EtrStatusBar : 0);
        SCOPED_TRACE(flags);
        // The line is rewritten before each mix, so every mix starts from the same stored
        // geometry.
        testsupport::WriteFile(GeometryFile(), line);
        for (int opening = 1; opening <= 5; ++opening) {
            SCOPED_TRACE(opening);
            Geometry inner, shown;
            Run(file, tk::kNone, flags, "Bars", [&](EditTextRequesterState* s, int64_t first, int) {
                if (first) return;
                // Lets pending window changes finish, including any window manager's answer,
                // before the sizes are read.
                testsupport::SettleWindows();
                inner = GeometryOf(s->Window);
                shown = ShownInnerSize(s->Window);
                PressEscape(s);
            });
            EXPECT_EQ(inner, stored);
            EXPECT_EQ(shown, (Geometry{0, 0, stored.width, stored.height}));
            EXPECT_EQ(testsupport::ReadFile(GeometryFile()), line);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutAWindowManager, TextRequesterBarsTest, ::testing::Bool());

// Covers a line with no separator, too few fields, non-numbers, out-of-range numbers and an empty
// line. None of them stops the requester, and each still opens at least 250 by 250.
TEST_F(TextRequesterTest, DamagedGeometryLinesStillOpenAWindowOfTheMinimumSize) {
    const std::string file = File("d.txt", "damaged");
    const std::string key = KeyOf("Dmg");
    const std::string lines[] = {
        key + "\n",
        key + "\x01" + "1,2\n",
        key + "\x01" + "a,b,c,d\n",
        key + "\x01" + "99999999999,-99999999999,5,5\n",
        "\n",
    };
    mkdir((home_ + ".Halvik").c_str(), 0755);
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        testsupport::WriteFile(GeometryFile(), line);
        Geometry seen;
        Run(file, tk::kNone, EtrRememberGeometry | EtrEscapeDiscards, "Dmg",
            [&](EditTextRequesterState* s, int64_t first, int) {
                if (first) return;
                seen = GeometryOf(s->Window);
                PressEscape(s);
            });
        EXPECT_GE(seen.width, 250);
        EXPECT_GE(seen.height, 250);
    }
}

TEST_F(TextRequesterTest, PlacementOverTheParentOrTheScreenAndTheEditorBesideTheStrip) {
    // Window 0, at 100,80 and sized 600 by 500, serves as the parent.
    ASSERT_TRUE(tk::OpenWindow(0, 100, 80, 600, 500, "parent"));
    const std::string file = File("p.txt", "placed");
    Geometry parent = GeometryOf(0), over;
    bool transient = false;
    Run(file, 0, EtrEscapeDiscards, "P", [&](EditTextRequesterState* s, int64_t first, int) {
        if (first) return;
        over = GeometryOf(s->Window);
        // The parent's geometry is read again while the requester is open, so the expected place
        // is worked out from the same reading.
        parent = GeometryOf(0);
        transient = gtk_window_get_transient_for(GTK_WINDOW(tk::WindowWidget(
                        static_cast<int>(s->Window)))) == GTK_WINDOW(tk::WindowWidget(0));
        PressEscape(s);
    });
    // The requester is 400 by 300, centred on the parent. With the parent at x 100 and width 600,
    // x is 100 + 300 - 200 = 200; likewise y is 80 + 250 - 150 = 180.
    EXPECT_EQ(over.x, parent.x + parent.width / 2 - 200);
    EXPECT_EQ(over.y, parent.y + parent.height / 2 - 150);
    EXPECT_EQ(over.width, 400);
    EXPECT_EQ(over.height, 300);
    EXPECT_TRUE(transient);

    // No parent: centred on the screen, no owner; the editor and strip follow every resize.
    struct Sizes {
        Geometry window;
        int editorWidth, editorHeight, stripX, stripWidth, stripHeight;
    };
    std::vector<Sizes> seen;
    bool owned = true;
    int phase = 0, checksAtMinimum = 0;
    Run(file, tk::kNone, EtrEscapeDiscards, "P",
        [&](EditTextRequesterState* s, int64_t first, int) {
            if (first) return;
            const int w = static_cast<int>(s->Window);
            // The strip is the gadget numbered one after the editor.
            const int strip = static_cast<int>(s->Editor) + 1;
            auto record = [&] {
                seen.push_back({GeometryOf(w), tk::GadgetWidth(static_cast<int>(s->Editor)),
                                tk::GadgetHeight(static_cast<int>(s->Editor)), tk::GadgetX(strip),
                                tk::GadgetWidth(strip), tk::GadgetHeight(strip)});
            };
            // Phase 0 records the first sizes and asks for 640 by 420. Phase 1 waits until both
            // the window and the editor (640 - 20 = 620) show that size. Phase 2 asks for 100 by
            // 100 and records after five more calls.
            if (phase == 0) {
                owned = gtk_window_get_transient_for(GTK_WINDOW(tk::WindowWidget(w))) != nullptr;
                record();
                tk::ResizeWindow(w, tk::kNone, tk::kNone, 640, 420);
                phase = 1;
            } else if (phase == 1 && tk::WindowWidth(w) == 640 &&
                       tk::GadgetWidth(static_cast<int>(s->Editor)) == 620) {
                record();
                tk::ResizeWindow(w, tk::kNone, tk::kNone, 100, 100);
                phase = 2;
            } else if (phase == 2 && ++checksAtMinimum == 5) {
                record();
                PressEscape(s);
            }
        });
    EXPECT_FALSE(owned);
    ASSERT_EQ(seen.size(), 3u);
    // Centred on a 1280 by 1024 screen, the window's centre is 640,512, within one pixel for
    // rounding.
    EXPECT_NEAR(seen[0].window.x + seen[0].window.width / 2, 640, 1);
    EXPECT_NEAR(seen[0].window.y + seen[0].window.height / 2, 512, 1);
    for (const Sizes& z : seen) {
        EXPECT_GE(z.window.width, 250);
        EXPECT_GE(z.window.height, 250);
        // In every recorded size, the editor takes the width less the 20-pixel strip and the full
        // height, and the strip starts where the editor ends.
        EXPECT_EQ(z.editorWidth, z.window.width - 20);
        EXPECT_EQ(z.editorHeight, z.window.height);
        EXPECT_EQ(z.stripX, z.window.width - 20);
        EXPECT_EQ(z.stripWidth, 20);
        EXPECT_EQ(z.stripHeight, z.window.height);
    }
}

TEST_F(TextRequesterTest, FlagsGiveTheirEditorAndWindowStates) {
    ASSERT_TRUE(tk::OpenWindow(0, 10, 10, 500, 400, "parent"));
    const std::string file = File("f.txt", "flags flags flags");
    struct Seen {
        int64_t readOnly = -1, wrapMode = -1, wrapFlags = -1, margin = -1, flags = -1;
        bool parentDisabled = false;
    };
    // Returns a script that fills the given Seen while the requester is open, because the editor
    // and window are gone once Run returns.
    auto look = [](Seen& seen) {
        return [&seen](EditTextRequesterState* s, int64_t first, int) {
            if (first) return;
            seen.readOnly = Send(s, SCI_GETREADONLY);
            seen.wrapMode = Send(s, SCI_GETWRAPMODE);
            seen.wrapFlags = Send(s, SCI_GETWRAPVISUALFLAGS);
            // Reads the width of margin 1, which is nonzero only with EtrLineNumbers.
            seen.margin = Send(s, SCI_GETMARGINWIDTHN, 1);
            seen.flags = s->Flags;
            seen.parentDisabled = tk::IsWindowDisabled(0);
            PressEscape(s);
        };
    };
    Seen plain, flagged, preset;
    Run(file, 0, EtrEscapeDiscards, "F", look(plain));
    EXPECT_EQ(plain.readOnly, 0);
    EXPECT_EQ(plain.wrapMode, SC_WRAP_NONE);
    EXPECT_EQ(plain.margin, 0);
    EXPECT_FALSE(plain.parentDisabled);

    Run(file, 0, EtrEscapeDiscards | EtrReadOnly | EtrWrapLines | EtrLineNumbers | EtrDisableParent,
        "F", look(flagged));
    EXPECT_EQ(flagged.readOnly, 1);
    EXPECT_EQ(flagged.wrapMode, SC_WRAP_CHAR);
    EXPECT_EQ(flagged.wrapFlags, SC_WRAPVISUALFLAG_END);
    EXPECT_GT(flagged.margin, 0);
    EXPECT_TRUE(flagged.parentDisabled);
    // Once the requester closes, the parent it disabled is enabled again.
    EXPECT_FALSE(tk::IsWindowDisabled(0));

    // Raw bits are passed as numbers here. After opening, the requester's Flags must equal the
    // asserted value, and the editor must be read-only.
    Run(file, 0, 0x10000 | 0x20000 | 0x100000 | 0x8, "F", look(preset));
    EXPECT_EQ(preset.flags, 0x5BF41 | 0x20000 | 0x100000);
    EXPECT_EQ(preset.readOnly, 1);
}

// A TimerInterval of 500 set in the first call becomes the timer's first interval. Changing it to
// 200 at n == 1 moves the timer to 200, and CallTipText set there shows a call tip by the call at
// n == 2.
TEST_F(TextRequesterTest, TheCallersTimerFollowsTimerIntervalAndCallTipsShow) {
    const std::string file = File("c.txt", "call tip here");
    std::vector<int> intervals;
    int64_t tipActive = -1;
    Run(file, tk::kNone, EtrEscapeDiscards, "C",
        [&](EditTextRequesterState* s, int64_t first, int n) {
            const int w = static_cast<int>(s->Window);
            if (first) {
                s->TimerInterval = 500;
                return;
            }
            // Records the interval the toolkit holds for timer 2 of the requester window at each
            // timer call.
            intervals.push_back(tk::testing::WindowTimerInterval(w, 2));
            if (n == 1) {
                s->TimerInterval = 200;
                s->CallTipText = "a tip";
            } else if (n == 2) {
                tipActive = Send(s, SCI_CALLTIPACTIVE);
                PressEscape(s);
            }
        });
    EXPECT_EQ(intervals, (std::vector<int>{500, 200}));
    EXPECT_EQ(tipActive, 1);
}

// Records each cbEvent call as a pair: the beforeText argument and the editor's whole text at that
// moment.
std::vector<std::pair<int64_t, std::string>> g_eventCalls;
void RecordEvent(EditTextRequesterState* state, int64_t kind, int64_t beforeText) {
    // The requester is expected to call with kind 1 only.
    EXPECT_EQ(kind, 1);
    g_eventCalls.emplace_back(beforeText, Scintilla_GetText(state->Editor, 0));
}

// The callback runs twice around the initial text. The first call has beforeText 1 and an empty
// editor; the second has 0 once the text is in, without the kMark bytes.
TEST_F(TextRequesterTest, CbEventIsCalledAroundTheInitialText) {
    g_eventCalls.clear();
    const std::string file = File("e.txt", kMark + "styled text");
    Run(
        file, tk::kNone, EtrEscapeDiscards, "E",
        [](EditTextRequesterState* s, int64_t first, int) {
            if (!first) PressEscape(s);
        },
        RecordEvent);
    EXPECT_EQ(g_eventCalls,
              (std::vector<std::pair<int64_t, std::string>>{{1, ""}, {0, "styled text"}}));
}

// While the requester runs it is the open one. A menu event posted for window 0 is taken off the
// queue by its loop and dropped, so no event is left afterwards and no requester is open once it
// closes.
TEST_F(TextRequesterTest, EventsOfOtherWindowsAreTakenAndDropped) {
    ASSERT_TRUE(tk::OpenWindow(0, 10, 10, 500, 400, "main"));
    const std::string file = File("m.txt", "modal");
    bool openDuring = false;
    Run(file, 0, EtrEscapeDiscards, "M", [&](EditTextRequesterState* s, int64_t first, int) {
        if (first) return;
        openDuring = testing_hooks::OpenEditTextRequester() == s;
        tk::PostEvent(tk::EventMenu, 0, 5);
        PressEscape(s);
    });
    EXPECT_TRUE(openDuring);
    EXPECT_EQ(tk::QueuedEventCount(), 0u);
    EXPECT_EQ(testing_hooks::OpenEditTextRequester(), nullptr);
}

// When the geometry file's path is a folder, the requester still opens at its 400 by 300 default
// and returns 0 for Escape. The folder is left as it was.
TEST_F(TextRequesterTest, AGeometryFileThatCannotBeOpenedIsNeitherReadNorWritten) {
    // A folder where the file belongs: the requester opens at its default place all the same.
    ASSERT_EQ(mkdir((home_ + ".Halvik").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(GeometryFile().c_str(), 0755), 0);
    const std::string file = File("n.txt", "no geometry");
    Geometry seen;
    EXPECT_EQ(Run(file, tk::kNone, EtrRememberGeometry | EtrEscapeDiscards, "N",
                  [&](EditTextRequesterState* s, int64_t first, int) {
                      if (first) return;
                      seen = GeometryOf(s->Window);
                      PressEscape(s);
                  }),
              0);
    EXPECT_EQ(seen.width, 400);
    EXPECT_EQ(seen.height, 300);
    struct stat st;
    ASSERT_EQ(stat(GeometryFile().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// The wrapper keeps per-editor lists of styles, indicators and links; a closed requester's
// editor must leave none behind, or they would grow with every opening.
TEST_F(TextRequesterTest, ClosingForgetsTheEditorsIndicatorsAndLinks) {
    // The text starts with kMark and a style block that makes lnk a blue link, followed by one lnk
    // element, so the editor gets indicator styles and one link.
    const std::string file =
        File("l.txt", kMark + "{{{name:lnk;link:1;color:blue}}}see <lnk href=\"x\">here</lnk>");
    int64_t editor = 0;
    size_t linksOpen = 0;
    int64_t indicatorsOpen = 0;
    Run(file, tk::kNone, EtrEscapeDiscards, "L",
        [&](EditTextRequesterState* s, int64_t first, int) {
            if (first) return;
            editor = s->Editor;
            indicatorsOpen = Scintilla_CountIndicatorStyles(editor);
            for (const ScintillaHyperlink& l : scintilla_testing::Hyperlinks()) {
                linksOpen += l.gadget == editor;
            }
            PressEscape(s);
        });
    // While open, this editor has two indicator styles and one link. After closing, both counts
    // for the same editor number must be zero.
    EXPECT_EQ(indicatorsOpen, 2);
    EXPECT_EQ(linksOpen, 1u);
    size_t linksAfter = 0;
    for (const ScintillaHyperlink& l : scintilla_testing::Hyperlinks()) {
        linksAfter += l.gadget == editor;
    }
    EXPECT_EQ(linksAfter, 0u);
    EXPECT_EQ(Scintilla_CountIndicatorStyles(editor), 0);
}

}  // namespace
