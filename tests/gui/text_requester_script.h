// Drives a text requester from its own timer: the test's script runs at each call of cbTimer.
#pragma once
#include <gtest/gtest.h>

#include <functional>

#include "gui/edit_text_requester.h"
#include "toolkit/toolkit.h"

namespace requester_script {

// What the test does at each call of cbTimer: (state, first, number of the expiry from 1).
inline std::function<void(EditTextRequesterState*, int64_t, int)> g_script;
inline int g_expiries = 0;

inline void TimerScript(EditTextRequesterState* state, int64_t first) {
    if (!first) ++g_expiries;
    // A script that never closes the requester must not hold the suite until its time-out.
    if (g_expiries > 600) {
        ADD_FAILURE() << "the requester was not closed by its script";
        // Escape closes only with EtrEscapeDiscards; item 1 closes every requester.
        tk::PostEvent(tk::EventMenu, static_cast<int>(state->Window), 1);
        return;
    }
    g_script(state, first, g_expiries);
}

}  // namespace requester_script
