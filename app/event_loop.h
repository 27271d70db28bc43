// The event loop: one pass waits for an event, dispatches it and runs the after-event pipeline.
// The heartbeat (timer 0, 100 ms) makes the pipeline run at least ten times a second; timers 1
// and 2 debounce the expression check and the result refresh.
#pragma once

// Starts the heartbeat; it is never removed.
void StartHeartbeat();
// Runs passes until QuitRequested is set.
void RunEventLoop();
// One pass of the loop (tests drive the loop pass by pass).
void RunEventLoopPass();
// Re-arms the debounce timer of the expression check (100 ms after the last restart).
int RestartRegexCheckTimer();
// Re-arms the debounce timer of the result refresh (1000 ms after the last restart).
int RestartRefreshTimer();

// The start-up's check of the loaded session: the texts just loaded count as seen (the first
// pass refreshes them once, as it is asked to, instead of taking them for an edit that runs the
// expression again a second later), and the first pass's refresh spends from this check's time
// budget, as after an edit.
void CheckExpressionAtStartUp();

// Makes the editor that was not scrolled follow the one that was.
int SyncSampleAndVisualizerScroll();
// The next pass compares both editor texts whatever their change counters say (a new start).
void ForgetSeenEditorTexts();
