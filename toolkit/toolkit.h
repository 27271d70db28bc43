// The widget-toolkit layer over GTK 3: numbered windows, the program event queue, window timers,
// status bars and message requesters with a test answer queue (process facts: platform/).
// Only toolkit/ and the editor wrapper talk to GTK directly; everything else goes through here.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/process_facts.h"

typedef struct _GtkWidget GtkWidget;

namespace tk {

// Program event kinds delivered by the event queue.
enum Event : int {
    EventNone = 0,
    EventMenu = 1,         // menu item or keyboard shortcut; EventMenuNumber() tells which
    EventCloseWindow = 2,  // the close box of a window
    EventGadget = 3,       // EventGadgetNumber() and EventKind() tell which and what
    EventRepaint = 4,
    EventMoveWindow = 5,
    EventSizeWindow = 6,
    EventActivateWindow = 7,
    EventDeactivateWindow = 8,
    EventMinimizeWindow = 9,
    EventMaximizeWindow = 10,
    EventRestoreWindow = 11,
    EventTimer = 12,      // EventTimerNumber() tells which
    EventUser = 0x10000,  // first number free for posted program events of the application
};

// Gadget event types (EventKind()).
enum GadgetEventType : int {
    EventTypeNone = 0,
    EventTypeLeftClick = 1,
    EventTypeRightClick = 2,
    EventTypeLeftDoubleClick = 3,
    EventTypeRightDoubleClick = 4,
    EventTypeChange = 5,
    EventTypeFocus = 6,
    EventTypeLostFocus = 7,
    EventTypeSizeItem = 8,
    EventTypeDragStart = 9,
    // Input on a canvas (toolkit/canvas_gadgets.h); the record carries the pointer position in
    // the canvas, the wheel notches and the key.
    EventTypeMouseEnter = 10,
    EventTypeMouseLeave = 11,
    EventTypeMouseMove = 12,
    EventTypeLeftButtonDown = 13,
    EventTypeLeftButtonUp = 14,
    EventTypeRightButtonDown = 15,
    EventTypeRightButtonUp = 16,
    EventTypeMouseWheel = 17,
    EventTypeKeyDown = 18,
};

struct EventRecord {
    int event = EventNone;
    int window = -1;
    int64_t object = -1;  // gadget, menu item or timer number
    int type = EventTypeNone;
    int64_t data = 0;
    int mouseX = 0, mouseY = 0;  // canvas input: the pointer in the canvas
    int wheelDelta = 0;          // +1 per notch up, -1 per notch down
    int key = 0;                 // a key code of toolkit/menus.h

    bool operator==(const EventRecord&) const = default;
};

// Initialises GTK and the layer. Returns false when no display can be opened.
bool Init();
bool IsInitialised();

// --- Event queue -------------------------------------------------------------------------
// Waits for the toolkit to wake up; returns the next program event, or 0 when the toolkit woke
// without queuing one (a key stroke inside an editor, say).
int WaitWindowEvent();
// Returns the next program event without waiting, or 0 when there is none.
int WindowEvent();
// Queues a program event; an event identical to the last queued one is merged with it.
void PostEvent(int event, int window, int64_t object, int type = EventTypeNone, int64_t data = 0);
// Queues an event exactly as given (used by the layer for GTK signals).
void QueueEvent(const EventRecord& record);
// The fields of the event last returned by WaitWindowEvent or WindowEvent.
const EventRecord& CurrentEvent();
// Makes the record the current event again: a routine that fetched events itself (and so replaced
// the current one) hands the loop's event back to the steps after it.
void SetCurrentEvent(const EventRecord& record);
int EventWindow();
int64_t EventGadgetNumber();
int64_t EventMenuNumber();
int64_t EventTimerNumber();
int EventKind();
int64_t EventData();
// Drops every queued event (tests use it to start clean).
void FlushEvents();
size_t QueuedEventCount();
// From this call on, SIGTERM, SIGINT and SIGHUP no longer end the process at once: the toolkit
// notes them in its loop, so that the program can end in order. Queued events may be dropped
// without losing the note. Each call forgets a signal noted before it. A signal cancels the
// dialogs open at that moment and every one opened after it.
void WatchEndSignals();
// True once one of those signals has arrived.
bool EndSignalReceived();

// --- Windows -------------------------------------------------------------------------------
enum WindowFlags : unsigned {
    WindowSystemMenu = 1u << 0,
    WindowSizeGadget = 1u << 1,
    WindowMinimizeGadget = 1u << 2,
    WindowMaximizeGadget = 1u << 3,
    WindowInvisible = 1u << 4,
    WindowBorderless = 1u << 5,
    WindowScreenCentered = 1u << 6,
    WindowTool = 1u << 7,
};

// Geometry is the outer position and the inner size (the area the gadgets live in).
bool OpenWindow(int window, int x, int y, int width, int height, const std::string& title,
                unsigned flags = WindowSystemMenu, int parent = -1);
bool IsWindow(int window);
void CloseWindow(int window);
void HideWindow(int window, bool hide);
bool IsWindowHidden(int window);
// Sets the title; the same title again changes and queues nothing.
void SetWindowTitle(int window, const std::string& title);
std::string GetWindowTitle(int window);
void ResizeWindow(int window, int x, int y, int width, int height);  // kNone keeps a value
int WindowX(int window);
int WindowY(int window);
int WindowWidth(int window);   // inner width
int WindowHeight(int window);  // inner height
void WindowBounds(int window, int minWidth, int minHeight, int maxWidth, int maxHeight);
void StickyWindow(int window, bool keepAbove);
bool IsWindowSticky(int window);
// Brings the window to the front and gives it the keyboard focus.
void SetActiveWindow(int window);
// The window that has the keyboard focus, or -1.
int GetActiveWindow();
// The pointer's position in the window's inner area, -1 when it is outside the area.
int WindowMouseX(int window);
int WindowMouseY(int window);
// Background colour 0xRRGGBB; -1 returns to the theme's colour.
void SetWindowColor(int window, int rgb);
int GetWindowColor(int window);
enum WindowState { WindowNormal = 0, WindowMinimized = 1, WindowMaximized = 2 };
void SetWindowState(int window, WindowState state);
WindowState GetWindowState(int window);
GtkWidget* WindowWidget(int window);
// The fixed container in which the window's gadgets are placed.
GtkWidget* WindowContent(int window);
std::vector<int> OpenWindows();
// Lets GTK draw everything pending and the display catch up, before the program blocks on
// something that photographs or reads the screen. Program events may be queued meanwhile.
void FlushPendingDrawing();
// First number handed out for windows made inside library procedures (requesters, popups).
constexpr int kFirstDynamicWindow = 1 << 20;
// The first window number from kFirstDynamicWindow up that no open window has.
int AllocateWindowNumber();
// A disabled window takes no input (a modal requester disables its parent while it is open).
void DisableWindow(int window, bool disabled);
bool IsWindowDisabled(int window);

// --- Timers ----------------------------------------------------------------------------------
// A timer repeats until removed; adding a timer number the window already has replaces it.
void AddWindowTimer(int window, int timer, int intervalMs);
// Removes the timer and discards its queued expiries.
void RemoveWindowTimer(int window, int timer);
bool HasWindowTimer(int window, int timer);

// --- Status bar -----------------------------------------------------------------------------
bool CreateStatusBar(int window);
enum StatusBarFieldFlags : unsigned { StatusBarRight = 1u << 0, StatusBarCenter = 1u << 1 };
// A field of the width in pixels; kNone makes it take the rest of the bar. The flags align its
// text.
void AddStatusBarField(int window, int width, unsigned flags = 0);
// Sets a field's text; the text it already has queues no event and no repaint.
void StatusBarText(int window, int field, const std::string& text);
std::string GetStatusBarText(int window, int field);
int StatusBarHeight(int window);

// --- Requesters -------------------------------------------------------------------------------
enum RequesterFlags : unsigned {
    RequesterOk = 0,
    RequesterYesNo = 1,
    RequesterYesNoCancel = 2,
    RequesterInfo = 1u << 4,
    RequesterWarning = 1u << 5,
    RequesterError = 1u << 6,
};
enum RequesterAnswer : int { AnswerOk = 1, AnswerYes = 6, AnswerNo = 7, AnswerCancel = 2 };
// Shows a modal message box; the answer comes from the test queue when it holds one.
int MessageRequester(const std::string& title, const std::string& text,
                     unsigned flags = RequesterOk);

namespace testing {
// Answers that requesters take instead of opening their dialog; only tests fill this.
void QueueRequesterAnswer(const std::string& answer);
void ClearRequesterAnswers();
size_t PendingRequesterAnswers();
// The requesters shown (kind, title and text) while a test records them; nothing is kept, and
// nothing copied, while no ShownRequesterRecording lives.
struct ShownRequester {
    std::string kind, title, text;
};
const std::vector<ShownRequester>& ShownRequesters();
void ClearShownRequesters();
// Records the requesters shown from its construction to its end, which forgets the record.
class ShownRequesterRecording {
  public:
    ShownRequesterRecording();
    ~ShownRequesterRecording();
    ShownRequesterRecording(const ShownRequesterRecording&) = delete;
    ShownRequesterRecording& operator=(const ShownRequesterRecording&) = delete;
};
// The interval a window timer was started with, or -1 when the window has no such timer.
int WindowTimerInterval(int window, int timer);
// Called with each requester dialog once it shows (nullptr: none), so that a test can read it
// and answer it as a user would.
void SetDialogHook(void (*hook)(GtkWidget* dialog));
}  // namespace testing
// Takes the next queued test answer; false when the queue is empty.
bool TakeQueuedAnswer(std::string& answer);
// Notes a requester for the tests that record them; does nothing otherwise.
void RecordShownRequester(const char* kind, const std::string& title, const std::string& text);

}  // namespace tk
