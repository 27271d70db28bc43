// The event loop with its heartbeat, debounce timers and after-event pipeline.
#pragma once

// Runs passes until QuitRequested is set.
void RunEventLoop();
// One pass of the loop (tests drive the loop pass by pass).
void RunEventLoopPass();
