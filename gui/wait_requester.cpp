// The wait requester: arming, the delayed opening of the popup, progress reports that take the
// popup's events, and closing.
#include "gui/wait_requester.h"

#include <ctime>

#include "foundation/callstack.h"
#include "toolkit/gadgets.h"
#include "toolkit/popup_window.h"
#include "toolkit/toolkit.h"

// One requester at a time: every call works on this single state, and StopWaitRequester resets it
// to idle.
WaitRequesterState WaitRequester;
// The text of the previous report. The label is only rewritten when a report brings different
// text.
std::string WaitRequesterLastText;

namespace {

constexpr int kWidth = 400;
constexpr int kLogGrowth = 305;
// -1 means the real clock; the test hook puts fixed seconds here.
int64_t g_calendarOverride = -1;

// Used only to tell whether a report falls in a new second from the one before.
int64_t CalendarSeconds() {
    return g_calendarOverride >= 0 ? g_calendarOverride : static_cast<int64_t>(std::time(nullptr));
}

// Narrows without a range check; it is given numbers the popup calls returned, or a parent that
// ParentExists has bounded.
int AsInt(int64_t number) { return static_cast<int>(number); }

bool ParentExists(const WaitRequesterState& s) {
    // The header's "none" value of -65535 fails the first test, so no toolkit call is made for it.
    return s.parent >= 0 && s.parent <= INT32_MAX && tk::IsWindow(AsInt(s.parent));
}

void Resize(WaitRequesterState& s) { tk::popup::SetSize(AsInt(s.window), s.width, s.height); }

void OpenPopup(WaitRequesterState& s, int64_t progressMax) {
    WaitRequesterLastText.clear();
    // The final size is known before opening, so that the popup is centred at that size.
    s.width = kWidth;
    // With Cancel the popup is 70 high, with only a progress bar 35, else 25. So showCancel with
    // progressMax 0 still gives 70.
    s.height = s.showCancel ? 70 : progressMax != 0 ? 35 : 25;
    bool hasParent = ParentExists(s);
    int window = tk::popup::Open(hasParent ? AsInt(s.parent) : -1, s.width, s.height);
    // On failure the window stays 0, so a later report, being past the delay, tries to open again.
    if (window < 0) return;
    s.window = window;
    // The parent stays disabled until StopWaitRequester, which enables it again.
    if (hasParent) tk::DisableWindow(AsInt(s.parent), true);
    s.textGadget = tk::popup::AddLabel(window, 5, 4, 390, 23, s.text);
    if (progressMax != 0) {
        s.progressGadget = tk::popup::AddProgress(window, 5, 25, 390, 5, progressMax);
    }
    if (s.showCancel) s.cancelGadget = tk::popup::AddButton(window, 150, 40, 100, 25, "Cancel");
}

void AddLogLine(WaitRequesterState& s, const std::string& line) {
    // The log is built at its first line. Without Cancel the popup grows 25 (25 to 50) to hold the
    // toggle, which the 70-high Cancel layout already has room for.
    if (!s.logGadget) {
        int window = AsInt(s.window);
        if (!s.showCancel) {
            s.height += 25;
            Resize(s);
        }
        // With width 400 and height 50, the toggle lands at (376, 22) and the hidden log at y 52.
        int toggleX = s.width - 24, toggleY = s.height - 28;
        s.toggleGadget = tk::popup::AddButton(window, toggleX, toggleY, 20, 20, "+");
        s.logGadget =
            tk::popup::AddLog(window, 5, toggleY + 30, s.width - 10, 290, "Courier New", 8);
        tk::HideGadget(AsInt(s.logGadget), true);
    }
    tk::popup::AppendLog(AsInt(s.logGadget), line);
}

void ToggleLog(WaitRequesterState& s) {
    int toggle = AsInt(s.toggleGadget);
    // The button's own text holds the state: "+" means the log is hidden now. The 305 growth
    // covers the 290-high log plus margin.
    bool show = tk::popup::ButtonText(toggle) == "+";
    s.height += show ? kLogGrowth : -kLogGrowth;
    Resize(s);
    tk::popup::SetButtonText(toggle, show ? "-" : "+");
    tk::HideGadget(AsInt(s.logGadget), !show);
}

// Takes every waiting event: the popup's buttons act, everything else is dropped. Returns
// whether Cancel was clicked.
bool TakeEvents(WaitRequesterState& s) {
    bool cancelled = false;
    // Bounded, so that a source that keeps firing cannot hold the caller forever.
    for (int i = 0; i < 100000; ++i) {
        int event = tk::WindowEvent();
        if (event == tk::EventNone) break;
        // Only left clicks on gadgets count; every other event is taken from the queue and
        // dropped.
        if (event != tk::EventGadget || tk::EventKind() != tk::EventTypeLeftClick) continue;
        int64_t gadget = tk::EventGadgetNumber();
        // A Cancel click does not stop the loop, so the rest of the queue is still drained in this
        // call.
        if (s.cancelGadget && gadget == s.cancelGadget) cancelled = true;
        if (s.toggleGadget && gadget == s.toggleGadget) ToggleLog(s);
    }
    return cancelled;
}

}  // namespace

namespace testing_hooks {
void SetWaitRequesterCalendar(int64_t seconds) { g_calendarOverride = seconds; }
}  // namespace testing_hooks

int StartWaitRequester(const std::string& text, int64_t delayMs, int64_t parent,
                       uint8_t showCancel) {
    CallstackScope scope("StartWaitRequester");
    WaitRequesterState& s = WaitRequester;
    s.text = text;
    s.delay = delayMs;
    s.parent = parent;
    s.showCancel = showCancel;
    s.start = tk::ElapsedMilliseconds();
    return 0;
}

int UpdateWaitRequester(uint8_t mode, const std::string& text, int64_t progress,
                        int64_t progressMax, const std::string& logLine) {
    CallstackScope scope("UpdateWaitRequester");
    WaitRequesterState& s = WaitRequester;
    s.now = CalendarSeconds();
    // Only an armed requester (start not 0) opens, and only once the delay has passed without a
    // window.
    if (s.start != 0 && s.window == 0 && tk::ElapsedMilliseconds() - s.start >= s.delay) {
        OpenPopup(s, progressMax);
    }
    bool cancelled = false;
    if (s.window != 0) {
        bool newSecond = s.now != s.previous;
        // The label changes for new text in a new second, or on every report in mode 2. Empty text
        // never clears it.
        if (s.textGadget && !text.empty() &&
            ((text != WaitRequesterLastText && newSecond) || mode == WaitUpdateAlways)) {
            tk::popup::SetLabel(AsInt(s.textGadget), text);
        }
        if (s.progressGadget && (newSecond || mode == WaitUpdateAlways)) {
            tk::popup::SetProgress(AsInt(s.progressGadget), progress);
        }
        // The std::string is compared by content with the marker text.
        if (logLine != kWaitNoLogLine) AddLogLine(s, logLine);
        tk::popup::SetFrame(AsInt(s.window), {200, 200, 200}, {128, 128, 128});
        // Mode 0 never takes events; mode 1 takes them at most once per calendar second.
        if (mode != WaitUpdateNoEvents && (newSecond || mode == WaitUpdateAlways)) {
            cancelled = TakeEvents(s);
        }
    }
    s.previous = s.now;
    // Recorded even while no popup is open, and OpenPopup clears it, so the first report after
    // opening compares against nothing.
    WaitRequesterLastText = text;
    // Returns 0 only for a Cancel click taken during this very call.
    return cancelled ? 0 : 1;
}

std::string StopWaitRequester() {
    CallstackScope scope("StopWaitRequester");
    WaitRequesterState& s = WaitRequester;
    // The log text is read before its gadget is freed below.
    std::string log = s.logGadget ? tk::popup::LogText(AsInt(s.logGadget)) : std::string();
    if (s.window != 0) {
        // The popup's parts go from the gadget registry before their window takes the widgets.
        for (int64_t g :
             {s.textGadget, s.progressGadget, s.logGadget, s.toggleGadget, s.cancelGadget}) {
            // Gadgets never created are 0 and are skipped.
            if (g) tk::FreeGadget(AsInt(g));
        }
        tk::CloseWindow(AsInt(s.window));
    }
    // The parent is enabled again whether or not the popup ever opened.
    if (ParentExists(s)) tk::DisableWindow(AsInt(s.parent), false);
    // Back to idle: start 0, so later reports open nothing until the requester is armed again.
    s = WaitRequesterState{};
    return log;
}
