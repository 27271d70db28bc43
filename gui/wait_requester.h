// The wait requester: a small borderless progress popup for long work on the GUI thread. It
// opens only when the work outlasts the delay given when arming it; each progress report may
// let the popup take the platform's events (Cancel, the log toggle; everything else is dropped).
#pragma once
#include <cstdint>
#include <string>

struct WaitRequesterState {
    int64_t start = 0;   // elapsed-time clock when armed; 0 = idle
    int64_t window = 0;  // the popup's window, 0 while none is open
    std::string text;
    int64_t textGadget = 0, progressGadget = 0, logGadget = 0, toggleGadget = 0, cancelGadget = 0;
    int64_t parent = 0;  // -65535 = none
    int64_t delay = 0;
    int64_t now = 0, previous = 0;  // calendar seconds at this and at the previous report
    uint8_t showCancel = 0;
    int width = 0, height = 0;  // the popup's current size
};

extern WaitRequesterState WaitRequester;
extern std::string WaitRequesterLastText;

// A log line with this text means the report carries none.
inline constexpr const char* kWaitNoLogLine = "***nothing***";

enum WaitUpdateMode : uint8_t {
    WaitUpdateNoEvents = 0,  // update the popup, take no events
    WaitUpdateOncePerSecond = 1,
    WaitUpdateAlways = 2,
};

int StartWaitRequester(const std::string& text, int64_t delayMs, int64_t parent,
                       uint8_t showCancel);
// 1 = go on; 0 = Cancel was clicked during this call.
int UpdateWaitRequester(uint8_t mode, const std::string& text, int64_t progress,
                        int64_t progressMax, const std::string& logLine);
// Closes the popup; returns the text of its log (empty when it had none).
std::string StopWaitRequester();

namespace testing_hooks {
// Replaces the calendar clock of the popup (seconds); a negative value returns to the real one.
void SetWaitRequesterCalendar(int64_t seconds);
}  // namespace testing_hooks
