// The real program ended by a termination signal: it ends in order, through its loop, so the
// temporary directory goes and the layout is saved, and nobody is asked about unsaved changes. A
// signal that arrives while a dialog waits for an answer cancels the dialog: the program ends
// in order all the same, and so does every modal requester of the GUI library.
#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/temp_files.h"
#include "gui/edit_text_requester.h"
#include "gui/input_requester_history.h"
#include "gui/list_requester.h"
#include "gui/list_requester_rows.h"
#include "tests/support/test_support.h"
#include "toolkit/file_requesters.h"
#include "toolkit/input_requester.h"
#include "toolkit/toolkit.h"

namespace {

bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Runs the input tool of the X server; true when it succeeded. Its output goes to out.
bool Xdotool(const std::vector<std::string>& args, std::string* out = nullptr) {
    std::vector<gchar*> argv{const_cast<gchar*>("xdotool")};
    for (const std::string& a : args) argv.push_back(const_cast<gchar*>(a.c_str()));
    argv.push_back(nullptr);
    gchar* output = nullptr;
    gint status = 0;
    const bool ok =
        g_spawn_sync(nullptr, argv.data(), nullptr,
                     static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL),
                     nullptr, nullptr, &output, nullptr, &status, nullptr) &&
        g_spawn_check_wait_status(status, nullptr);
    if (out) *out = output ? output : "";
    g_free(output);
    return ok;
}

// The first window of the process that the X server shows with a title the pattern matches;
// empty when there is none.
std::string ShownWindow(GPid pid, const std::string& titlePattern) {
    std::string out;
    if (!Xdotool({"search", "--all", "--onlyvisible", "--pid", std::to_string(pid), "--name",
                  titlePattern},
                 &out)) {
        return {};
    }
    return out.substr(0, out.find('\n'));
}

// Waits until the window is shown; a generous guard only against a window that never comes.
std::string WaitForShownWindow(GPid pid, const std::string& titlePattern) {
    const int64_t guard = testsupport::RealMilliseconds() + 120'000;
    std::string window;
    while ((window = ShownWindow(pid, titlePattern)).empty() &&
           testsupport::RealMilliseconds() < guard) {
        usleep(20'000);
    }
    return window;
}

// --- The program -----------------------------------------------------------------------

const char kMainWindowTitle[] = "^Tekavo - \\[";
const std::string kPreferencesOfThisBuild = "\xEF\xBB\xBF\npreviously_used_build = 60\n";

class EndSignalTest : public ::testing::Test {
  protected:
    void SetUp() override { dir_ = testsupport::MakeTempDir("tekavo-signal"); }
    void TearDown() override { testsupport::RemoveTree(dir_); }
    // Starts the program with its home and temporary folder in dir_, and a logger of its own.
    GPid Start() {
        const std::string bin = dir_ + "/bin";
        mkdir(bin.c_str(), 0700);
        testsupport::WriteStubProgram(bin, "logger");
        gchar** env = g_get_environ();
        env = g_environ_setenv(env, "HOME", (dir_ + "/").c_str(), TRUE);
        env = g_environ_setenv(env, "TMPDIR", dir_.c_str(), TRUE);
        const char* path = g_environ_getenv(env, "PATH");
        env = g_environ_setenv(env, "PATH", (bin + ":" + (path ? path : "")).c_str(), TRUE);
        char program[] = TEKAVO_PROGRAM;
        char* argv[] = {program, nullptr};
        GPid pid = 0;
        GError* error = nullptr;
        gboolean ok = g_spawn_async(nullptr, argv, env, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                                    &pid, &error);
        g_strfreev(env);
        if (!ok) {
            ADD_FAILURE() << error->message;
            g_error_free(error);
            return 0;
        }
        return pid;
    }
    // Waits until the program has logged that it skipped the update check: its start-up is over
    // (no layout pass takes input events any more), and what a user does reaches its loop.
    bool WaitForStartUpEnd() const {
        const int64_t guard = testsupport::RealMilliseconds() + 120'000;
        while (testsupport::RealMilliseconds() < guard) {
            for (const auto& call : testsupport::ReadStubCalls(dir_ + "/bin", "logger")) {
                if (call.back().starts_with("Warning: Update check skipped")) return true;
            }
            usleep(20'000);
        }
        return false;
    }
    std::string TemporaryDirectory(GPid pid) const {
        return dir_ + "/halvik.pbi." + std::to_string(pid);
    }
    // Sends the signal and checks the orderly end: status 0, the temporary directory gone, the
    // layout saved.
    void ExpectOrderlyEndAfter(GPid pid, int signal) {
        ASSERT_EQ(kill(pid, signal), 0);
        int status = 0;
        pid_t ended = 0;
        // A program held by a dialog would never end: a generous guard against that hang.
        const int64_t guard = testsupport::RealMilliseconds() + 120'000;
        while ((ended = waitpid(pid, &status, WNOHANG)) == 0 &&
               testsupport::RealMilliseconds() < guard) {
            usleep(20'000);
        }
        if (ended == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        g_spawn_close_pid(pid);
        ASSERT_EQ(ended, pid) << "the program did not end after the signal";
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_FALSE(Exists(TemporaryDirectory(pid)));
        struct stat st;
        ASSERT_EQ(stat((dir_ + "/.tekavo.layout").c_str(), &st), 0);
        EXPECT_GT(st.st_size, 0);
    }
    std::string dir_;
};

struct SignalCase {
    const char* name;
    int signal;
};

class EndSignal : public EndSignalTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(EndSignal, EndsInOrderRemovingTheTemporaryDirectoryAndSavingTheLayout) {
    GPid pid = Start();
    ASSERT_GT(pid, 0);
    // The program watches the signals before it makes its temporary directory.
    const std::string temp = TemporaryDirectory(pid);
    const int64_t guard = testsupport::RealMilliseconds() + 120'000;
    while (!Exists(temp) && testsupport::RealMilliseconds() < guard) usleep(10'000);
    ASSERT_TRUE(Exists(temp));
    ExpectOrderlyEndAfter(pid, GetParam().signal);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndSignal,
                         ::testing::Values(SignalCase{"SIGTERM", SIGTERM},
                                           SignalCase{"SIGINT", SIGINT},
                                           SignalCase{"SIGHUP", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

// A dialog of the program, open when the signal comes.
struct ProgramDialogCase {
    const char* name;
    // The preferences file ("" for none: a first start, which shows the update news).
    std::string preferences;
    // The layout file ("" for none).
    std::string layout;
    // What a user does in the main window to open the dialog (xdotool commands; "{main}" stands
    // for the main window); none when the start-up opens it.
    std::vector<std::vector<std::string>> actions;
    const char* dialogTitle;
    int signal;
};

class EndSignalInDialog : public EndSignalTest,
                          public ::testing::WithParamInterface<ProgramDialogCase> {};

TEST_P(EndSignalInDialog, CancelsTheDialogAndEndsInOrder) {
    const ProgramDialogCase& c = GetParam();
    ASSERT_TRUE(Xdotool({"version"})) << "xdotool is needed (scripts/setup.sh installs it)";
    if (!c.preferences.empty()) testsupport::WriteFile(dir_ + "/.tekavo.pref", c.preferences);
    if (!c.layout.empty()) testsupport::WriteFile(dir_ + "/.tekavo.layout", c.layout);
    GPid pid = Start();
    ASSERT_GT(pid, 0);
    if (!c.actions.empty()) {
        const std::string main = WaitForShownWindow(pid, kMainWindowTitle);
        ASSERT_FALSE(main.empty()) << "the main window was not shown";
        ASSERT_TRUE(WaitForStartUpEnd());
        for (std::vector<std::string> action : c.actions) {
            for (std::string& word : action) {
                if (word == "{main}") word = main;
            }
            ASSERT_TRUE(Xdotool(action)) << action[0];
        }
    }
    ASSERT_FALSE(WaitForShownWindow(pid, c.dialogTitle).empty())
        << c.dialogTitle << " was not shown";
    ExpectOrderlyEndAfter(pid, c.signal);
    // Cancelled, not answered: nothing was saved.
    EXPECT_FALSE(Exists(dir_ + "/Tekavo/default.session"));
    if (!c.layout.empty()) {
        EXPECT_NE(testsupport::ReadFile(dir_ + "/.tekavo.layout"), c.layout);
    }
}

// Keys and clicks go to the main window, the pointer on its regex editor (below the menu bar).
const std::vector<std::string> kFocusMainWindow = {"windowfocus", "{main}"};
const std::vector<std::string> kPointAtRegexEditor = {"mousemove", "--window", "{main}", "300",
                                                      "80"};

INSTANTIATE_TEST_SUITE_P(
    Dialogs, EndSignalInDialog,
    ::testing::Values(ProgramDialogCase{"StartUpLayoutBox",
                                        kPreferencesOfThisBuild,
                                        "not a layout file\n",
                                        {},
                                        "^AutosizeGadget$",
                                        SIGHUP},
                      ProgramDialogCase{
                          "UpdateNews", "", "", {}, "^Update-News \\.\\.\\.$", SIGTERM},
                      ProgramDialogCase{"FileChooser",
                                        kPreferencesOfThisBuild,
                                        "",
                                        {kFocusMainWindow, kPointAtRegexEditor, {"key", "ctrl+o"}},
                                        "^Choose file to load as Tekavo Session",
                                        SIGINT},
                      ProgramDialogCase{"UnsavedModificationsQuestion",
                                        kPreferencesOfThisBuild,
                                        "",
                                        {kFocusMainWindow,
                                         kPointAtRegexEditor,
                                         {"click", "1"},
                                         {"type", "x"},
                                         {"key", "ctrl+o"}},
                                        "^Tekavo$",
                                        SIGTERM}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The modal requesters of the GUI library ----------------------------------------------

// A requester opened in a process of its own; open() is true when it came back cancelled.
struct RequesterCase {
    const char* name;
    const char* title;
    std::function<bool()> open;
    int signal;
};

std::string g_watchedTitle;
int g_watchedSignal = 0;

// Once the requester's window is on the screen, the process signals itself.
gboolean SignalWhenShown(gpointer) {
    if (ShownWindow(getpid(), "^" + g_watchedTitle + "$").empty()) return G_SOURCE_CONTINUE;
    kill(getpid(), g_watchedSignal);
    return G_SOURCE_REMOVE;
}

// Runs in the child of a death test: the status says whether the requester came back cancelled
// (0), answered (2) or never came back (3).
[[noreturn]] void OpenRequesterAndSignalIt(const RequesterCase& c) {
    tk::WatchEndSignals();
    MakeTemporaryDirectory4HalvikPbi();
    g_watchedTitle = c.title;
    g_watchedSignal = c.signal;
    g_timeout_add(20, SignalWhenShown, nullptr);
    // Against a requester whose loop never ends: a generous guard.
    g_timeout_add_seconds(
        120, [](gpointer) -> gboolean { _exit(3); }, nullptr);
    const bool cancelled = c.open();
    const int status = cancelled && tk::EndSignalReceived() ? 0 : 2;
    CleanUpTemporaryDirectory4HalvikPbi();
    testsupport::RemoveTree(tk::HomeDirectory());
    _exit(status);
}

class EndSignalInRequester : public ::testing::TestWithParam<RequesterCase> {};

TEST_P(EndSignalInRequester, CancelsItSoThatTheCallerCanEnd) {
    ASSERT_TRUE(Xdotool({"version"})) << "xdotool is needed (scripts/setup.sh installs it)";
    EXPECT_EXIT(OpenRequesterAndSignalIt(GetParam()), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Requesters, EndSignalInRequester,
    ::testing::Values(
        RequesterCase{"Message", "Question",
                      [] {
                          return tk::MessageRequester("Question", "Go on?",
                                                      tk::RequesterYesNoCancel) == tk::AnswerCancel;
                      },
                      SIGTERM},
        RequesterCase{"OpenFile", "Open a file",
                      [] { return tk::OpenFileRequester("Open a file", "", "").empty(); }, SIGINT},
        RequesterCase{"SaveFile", "Save a file",
                      [] { return tk::SaveFileRequester("Save a file", "", "").empty(); }, SIGHUP},
        RequesterCase{"Input", "Name",
                      [] { return tk::InputRequester("Name", "Your name:", "given").empty(); },
                      SIGTERM},
        RequesterCase{"InputWithHistory", "Find",
                      [] {
                          return InputRequesterWithHistory("Find", "Text:", "given", "", tk::kNone,
                                                           0, "find", tk::kNone)
                              .empty();
                      },
                      SIGTERM},
        RequesterCase{"List", "Pick",
                      [] {
                          return ListIconRequester("Pick", "", "", "A|B", "100|*", "one|1", "",
                                                   tk::kNone, 0, "pick") == kListCancel;
                      },
                      SIGHUP},
        RequesterCase{"Text", "News",
                      [] {
                          return EditTextRequesterFromString("News", "as given", tk::kNone, 0,
                                                             "news", nullptr, nullptr,
                                                             nullptr) == "as given";
                      },
                      SIGINT}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
