// Start-up and shutdown of the workbench, in their fixed order.
#include "app/startup.h"

#include <cstdio>

#include "app/app_state.h"
#include "app/event_loop.h"
#include "app/gadget_numbers.h"
#include "app/main_window.h"
#include "foundation/callstack.h"
#include "foundation/temp_files.h"
#include "toolkit/toolkit.h"

bool QuitRequested = false;
bool RegexCheckPending = true;
bool ResultRefreshPending = true;

bool StartUp(int /*argc*/, char** /*argv*/) {
    // Arguments are read and ignored: the program has no command-line options.
    // 1. Platform layer.
    if (!tk::Init()) {
        std::fprintf(stderr, "tekavo: cannot open the display\n");
        return false;
    }
    // 2. Library state: the calling thread's call-stack record comes with its first use.
    // 5. The per-process temporary directory (its failure ends the program) and its finalizer,
    // the first on the list. 6. The temporary-file registry exists from the program's load.
    StartTemporaryDirectory();
    RegisterFinalizer(CleanUpTemporaryDirectory4HalvikPbi, false);
    // 14. Workbench state.
    QuitRequested = false;
    ResultRefreshPending = true;
    RegexCheckPending = true;
    // 19. The main window and its set-up.
    OpenMainWindow();
    // 25. The heartbeat.
    tk::AddWindowTimer(gadget::MainWindow, 0, 100);
    return true;
}

void ShutDown() { EndProgram(0); }

int TekavoMain(int argc, char** argv) {
    if (!StartUp(argc, argv)) return 1;
    RunEventLoop();
    ShutDown();
}
