// Start-up and shutdown of the workbench, in their fixed order.
#include "app/startup.h"

#include <sys/stat.h>

#include <cstdio>
#include <utility>

#include "app/app_state.h"
#include "app/event_loop.h"
#include "app/gadget_numbers.h"
#include "app/layout_setup.h"
#include "app/main_window.h"
#include "app/session.h"
#include "editor/scintilla_core.h"
#include "editor/scintilla_setup.h"
#include "foundation/callstack.h"
#include "foundation/temp_files.h"
#include "gui/canvas_text.h"
#include "gui/edit_text_requester.h"
#include "gui/list_requester.h"
#include "toolkit/fonts.h"
#include "toolkit/gadget_kinds.h"
#include "toolkit/toolkit.h"
#include "update/patching.h"
#include "update/update_check.h"
#include "update/update_news.h"

namespace {

const char kMakersNotice[] = "Tekavo - a workbench for PCRE regular expressions";

// The loop state a fresh start begins with (the start-up may run more than once in a test).
void ResetWorkbenchState() {
    QuitRequested = false;
    ResultRefreshPending = true;
    RegexCheckPending = true;
    CurrentEvent = CurrentEventGadget = CurrentEventType = CurrentEventMenu = 0;
    LastRegexText.clear();
    LastSampleText = std::make_shared<const std::string>();
    ForgetSeenEditorTexts();
    LastTitleCheck = 0;
    SampleScrollState = {};
    VisualizerScrollState = {};
}

}  // namespace

bool StartUp(int /*argc*/, char** /*argv*/) {
    // Arguments are read and ignored: the program has no command-line options.
    // 1. Platform layer.
    if (!tk::Init()) {
        std::fprintf(stderr, "tekavo: cannot open the display\n");
        return false;
    }
    // A termination signal asks for the orderly end (finalizers, the layout) through the loop.
    tk::WatchEndSignals();
    // 2. Library state: the calling thread's call-stack record comes with its first use;
    // TextRunCache and PendingExtensionEvents are static objects made before main.
    // 3. Fonts 0, 1 and 2, which markup selects by number.
    for (auto [font, points] : {std::pair{0, 8}, std::pair{1, 10}, std::pair{2, 8}}) {
        tk::LoadFont(font, "Courier New", points);
    }
    // 5. The per-process temporary directory (its failure ends the program) and its finalizer,
    // the first on the list. 6. The temporary-file registry exists from the program's load.
    StartTemporaryDirectory([](const std::string& text) {
        // The log alone would leave the user with a start that silently did nothing.
        tk::MessageRequester("Tekavo", text, tk::RequesterOk | tk::RequesterError);
    });
    RegisterFinalizer(CleanUpTemporaryDirectory4HalvikPbi, false);
    // 7. The start-up half of a self-update: the updater copy ends inside it.
    PatchCompletion();
    // 8. Locks, memory strings, program parameters, suffix rules: they exist from program load.
    // 9. The list requester's check-box pictures and default size.
    InitListIconRequester();
    // 10. The editor wrapper, before any editor exists.
    Scintilla_InitWrapper();
    // 11. The GUI library's settings.
    EditTextRequesterDefaultWidth = 400;
    EditTextRequesterDefaultHeight = 300;
    LastFindString.clear();
    // 12. The auto-size registry.
    InitLayoutState();
    // 13. Markup drawing and extension objects, with the canvas fonts.
    InitCanvasLibrary();
    // 14. Workbench state.
    ResetWorkbenchState();
    ResetSessionState();
    // 15. Popup menus, before any window exists.
    CreatePopupMenus();
    // 16. Preferences (an older build's layout file goes before it is read).
    LoadPreferences();
    // 17. The work directory; it may exist already. Working files that a kill left there (and
    // beside the other files of the workbench) in an earlier run go.
    mkdir(WorkDirectoryPath().c_str(), 0777);
    RemoveLeftoversOfEarlierSaves();
    // 18. The saved layout, before the windows it places exist.
    LoadWorkbenchLayout();
    // 19. The main window and its set-up, the cheat-sheet window last.
    OpenMainWindow(392, 141, 800, 600);
    SetUpMainWindow();
    // What the user types first goes into the expression.
    tk::SetActiveGadget(gadget::RegexEditor);
    // 20. The last session, with its title.
    LoadSession();
    // 21. The first check, so that the token tree and the information panel are filled before
    // the first event. It is the check step 14 asked for: the first loop pass does not make it
    // again, and its refresh shares this check's time budget.
    CheckExpressionAtStartUp();
    // 22. Two layout passes, the cheat-sheet window hidden between them.
    RunStartUpLayoutPasses();
    // 23. Status bar.
    tk::StatusBarText(gadget::MainWindow, 0, "State: OK");
    tk::StatusBarText(gadget::MainWindow, 1, "[F1] ... Cheatsheet");
    tk::StatusBarText(gadget::MainWindow, 2, kMakersNotice);
    // 24. The update check, which may end the program, then the news of the builds the user has
    // not seen yet, over the shown main window. A program asked to end while it started (a
    // dialog of the start-up was cancelled by it) neither asks the server nor marks the news as
    // seen: its loop ends at once.
    if (!tk::EndSignalReceived()) {
        CheckForUpdate();
        ShowUpdateNews(Preferences.previously_used_build, SavePreferences);
    }
    // 25. The heartbeat.
    StartHeartbeat();
    return true;
}

void ShutDown() {
    SaveWorkbenchLayout();
    EndProgram(0);
}

int TekavoMain(int argc, char** argv) {
    if (!StartUp(argc, argv)) return 1;
    // 26. The event loop.
    RunEventLoop();
    ShutDown();
}
