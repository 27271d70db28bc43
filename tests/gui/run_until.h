// Waiting for a condition in GUI tests: the condition ends a healthy wait; the guard, in real
// time, only ends one that would never end, so that a broken run fails instead of hanging.
#pragma once
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdint>
#include <functional>

#include "app/event_loop.h"
#include "tests/support/test_support.h"
#include "tests/support/x_input.h"

namespace testwait {

// Runs the workbench's loop passes (the heartbeat keeps them coming) until the condition holds;
// returns the condition.
inline bool RunPassesUntil(const std::function<bool()>& done, int64_t guardMs = 20'000) {
    const int64_t guard = testsupport::RealMilliseconds() + guardMs;
    while (!done() && testsupport::RealMilliseconds() < guard) RunEventLoopPass();
    return done();
}

// Runs GTK's own loop until the condition holds (what GTK has pending, then a short nap while
// the X server answers); returns the condition.
inline bool PumpGtkUntil(const std::function<bool()>& done, int64_t guardMs = 20'000) {
    const int64_t guard = testsupport::RealMilliseconds() + guardMs;
    while (!done() && testsupport::RealMilliseconds() < guard) {
        if (!g_main_context_iteration(nullptr, FALSE)) usleep(2000);
    }
    return done();
}

// A key through the X server to the window that has the keyboard, with Shift or Control held
// around it when asked; returns when GTK has handled all of it (false if it never did).
inline bool TapKeyHandled(unsigned keysym, bool shift = false, bool control = false) {
    testsupport::HandledInput handled;
    testsupport::TapKey(keysym, shift, control);
    const int releases = 1 + shift + control;
    return PumpGtkUntil([&] { return handled.keyReleases >= releases; });
}

}  // namespace testwait
