// The main event loop.
#include "app/event_loop.h"

#include "app/app_state.h"
#include "app/gadget_numbers.h"
#include "toolkit/toolkit.h"

void RunEventLoopPass() {
    int event = tk::WaitWindowEvent();
    if (event == tk::EventCloseWindow && tk::EventWindow() == gadget::MainWindow) {
        QuitRequested = true;
    }
}

void RunEventLoop() {
    while (!QuitRequested) RunEventLoopPass();
}
