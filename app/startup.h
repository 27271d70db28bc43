// The program's start-up order and its end.
#pragma once

// Everything from the platform layer to the heartbeat timer, before the event loop runs.
// Returns false when the platform layer cannot start (no display).
bool StartUp(int argc, char** argv);
// The orderly end after the event loop: saves what the end saves and ends the process.
[[noreturn]] void ShutDown();
// The whole program: start-up, event loop, end.
int TekavoMain(int argc, char** argv);
