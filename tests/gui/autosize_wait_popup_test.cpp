// The wait popup of long layout passes: it opens only after its delay, shows its text,
// progress, Cancel and log as asked, takes events at most once a calendar second in mode 1, and
// draws its frame.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include "gui/autosize.h"
#include "gui/memory_geometry_source.h"
#include "gui/wait_requester.h"
#include "tests/support/pixels.h"
#include "tests/support/settle_windows.h"
#include "tests/unit/autosize_design.h"
#include "toolkit/gadgets.h"
#include "toolkit/popup_window.h"
#include "toolkit/toolkit.h"

namespace {

// The clock value at which every popup here is armed; OpenAfterDelay and SlowSource both count
// forward from it, so the 500 ms delay ends at 50500.
constexpr int64_t kArmed = 50000;
// Passed as the log argument when a call adds no log line; the log test shows these calls leave
// the gathered lines unchanged.
const std::string kNoLog = kWaitNoLogLine;

// Called before reading the popup's size, position or pixels.
void Settle() { testsupport::SettleWindows(); }

class WaitPopup : public ::testing::Test {
  protected:
    // Each test starts with the elapsed-millisecond clock at kArmed and the requester's calendar
    // second at 100, so delays and once-per-second updates are measured from known values.
    // Flushing keeps earlier events out of QueuedEventCount.
    void SetUp() override {
        tk::testing::SetElapsedMillisecondsOverride(kArmed);
        testing_hooks::SetWaitRequesterCalendar(100);
        tk::FlushEvents();
    }
    // The requester is stopped before the clock hooks are reset, so a popup left open by a failed
    // test does not outlive its test.
    void TearDown() override {
        StopWaitRequester();
        tk::testing::SetElapsedMillisecondsOverride(-1);
        testing_hooks::SetWaitRequesterCalendar(-1);
        tk::FlushEvents();
    }
    // Arms the popup and lets its delay pass.
    void OpenAfterDelay(uint8_t showCancel, int64_t progressMax, int64_t parent = tk::kNone) {
        // The popup is armed at kArmed with a 500 ms delay.
        StartWaitRequester("Working ...", 500, parent, showCancel);
        // Exactly 500 ms later; StaysClosedBeforeItsDelay shows that 499 ms is not enough.
        tk::testing::SetElapsedMillisecondsOverride(kArmed + 500);
        // A mode 0 call after the delay opens the window. It returns 1, the same value the Cancel
        // test gets when no click was taken.
        EXPECT_EQ(UpdateWaitRequester(0, "", 0, progressMax, kNoLog), 1);
        ASSERT_NE(WaitRequester.window, 0);
    }
    // Narrows the window number for the int-based tk calls.
    int Popup() const { return static_cast<int>(WaitRequester.window); }
    // Emits GTK's clicked signal on the button itself, so no pointer or X input is needed.
    void Click(int64_t gadget) {
        gtk_button_clicked(GTK_BUTTON(tk::GadgetWidget(static_cast<int>(gadget))));
    }
};

TEST_F(WaitPopup, StaysClosedBeforeItsDelay) {
    // No parent and no Cancel button.
    StartWaitRequester("Working ...", 500, tk::kNone, 0);
    // One millisecond short of the 500 ms delay.
    tk::testing::SetElapsedMillisecondsOverride(kArmed + 499);
    // Even a mode 1 call with text and progress leaves the window unopened.
    UpdateWaitRequester(1, "", 1, 10, kNoLog);
    EXPECT_EQ(WaitRequester.window, 0);
    // With no log line ever given, Stop returns an empty log and resets the start time.
    EXPECT_EQ(StopWaitRequester(), "");
    EXPECT_EQ(WaitRequester.start, 0);
}

TEST_F(WaitPopup, OpensCentredOnTopWithTextAndProgressAndClosesAtTheEnd) {
    // The popup opens with a progress maximum of 50.
    OpenAfterDelay(0, 50);
    Settle();
    // With no Cancel and no log the popup is 400 by 35.
    EXPECT_EQ(tk::WindowWidth(Popup()), 400);
    EXPECT_EQ(tk::WindowHeight(Popup()), 35);
    // With no parent it is centred on a 1280 by 1024 screen: (1280 - 400) / 2 = 440 and (1024 -
    // 35) / 2 = 494 in integer division.
    EXPECT_EQ(tk::WindowX(Popup()), (1280 - 400) / 2);
    EXPECT_EQ(tk::WindowY(Popup()), (1024 - 35) / 2);
    EXPECT_FALSE(gtk_window_get_decorated(GTK_WINDOW(tk::WindowWidget(Popup()))));
    EXPECT_EQ(tk::popup::LabelText(static_cast<int>(WaitRequester.textGadget)), "Working ...");
    EXPECT_NE(WaitRequester.progressGadget, 0);
    // The numbers are kept before stopping so the test can check afterwards that both were freed.
    int window = Popup();
    int64_t label = WaitRequester.textGadget;
    StopWaitRequester();
    EXPECT_FALSE(tk::IsWindow(window));
    EXPECT_FALSE(tk::IsGadget(static_cast<int>(label)));
}

TEST_F(WaitPopup, ModeOneUpdatesProgressAndTextOncePerCalendarSecond) {
    OpenAfterDelay(0, 50);
    int bar = static_cast<int>(WaitRequester.progressGadget);
    int text = static_cast<int>(WaitRequester.textGadget);
    // Calendar second 101 is newer than the 100 at opening, so the first mode 1 call is taken.
    testing_hooks::SetWaitRequesterCalendar(101);
    UpdateWaitRequester(1, "first", 5, 50, kNoLog);
    EXPECT_EQ(tk::popup::ProgressValue(bar), 5);
    EXPECT_EQ(tk::popup::LabelText(text), "first");
    UpdateWaitRequester(1, "second", 6, 50, kNoLog);  // same second
    EXPECT_EQ(tk::popup::ProgressValue(bar), 5);
    EXPECT_EQ(tk::popup::LabelText(text), "first");
    testing_hooks::SetWaitRequesterCalendar(102);
    UpdateWaitRequester(1, "", 7, 50, kNoLog);  // an empty text never replaces the shown one
    EXPECT_EQ(tk::popup::ProgressValue(bar), 7);
    EXPECT_EQ(tk::popup::LabelText(text), "first");
    UpdateWaitRequester(2, "third", 8, 50, kNoLog);  // mode 2 updates at every call
    EXPECT_EQ(tk::popup::ProgressValue(bar), 8);
    EXPECT_EQ(tk::popup::LabelText(text), "third");
}

// The popup opens with a Cancel button and a progress maximum of 0.
TEST_F(WaitPopup, CancelIsReportedOnlyByTheCallThatTakesTheClick) {
    OpenAfterDelay(1, 0);
    // The Cancel button raises the height from 35 to 70.
    EXPECT_EQ(WaitRequester.height, 70);
    // The click only queues an event; a call that takes events still has to read it.
    Click(WaitRequester.cancelGadget);
    EXPECT_EQ(UpdateWaitRequester(0, "", 0, 0, kNoLog), 1);  // mode 0 takes no events
    // The first mode 2 call takes the click and reports it with 0; the next call returns 1 again,
    // so one click cancels once.
    EXPECT_EQ(UpdateWaitRequester(2, "", 0, 0, kNoLog), 0);
    EXPECT_EQ(UpdateWaitRequester(2, "", 0, 0, kNoLog), 1);
}

TEST_F(WaitPopup, OtherEventsAreDroppedWhileItTakesEvents) {
    OpenAfterDelay(0, 10);
    // A menu event unrelated to the popup.
    tk::PostEvent(tk::EventMenu, 0, 8);
    // Taking events in mode 2 also consumes the menu event, so the queue ends empty.
    UpdateWaitRequester(2, "", 1, 10, kNoLog);
    EXPECT_EQ(tk::QueuedEventCount(), 0u);
}

TEST_F(WaitPopup, TheLogGrowsThePopupAndItsToggleShowsIt) {
    OpenAfterDelay(0, 0);
    // Two lines go to the log in mode 2.
    UpdateWaitRequester(2, "", 0, 0, "line 1");
    UpdateWaitRequester(2, "", 0, 0, "line 2");
    // A collapsed log adds 15 pixels to the 35 of a plain popup.
    EXPECT_EQ(WaitRequester.height, 50);
    int toggle = static_cast<int>(WaitRequester.toggleGadget);
    int log = static_cast<int>(WaitRequester.logGadget);
    // The toggle sits at x 376 and y 22; the hidden log sits below it at y 52 and is 390 wide.
    EXPECT_EQ(tk::GadgetX(toggle), 376);
    EXPECT_EQ(tk::GadgetY(toggle), 22);
    EXPECT_EQ(tk::GadgetY(log), 52);
    EXPECT_EQ(tk::GadgetWidth(log), 390);
    EXPECT_FALSE(gtk_widget_get_visible(tk::FindGadget(log)->outer));

    // The click only counts once a mode 2 call has taken it.
    Click(toggle);
    UpdateWaitRequester(2, "", 0, 0, kNoLog);
    // The expanded log makes the popup 355 high, and the toggle shows "-".
    EXPECT_EQ(WaitRequester.height, 355);
    EXPECT_EQ(tk::popup::ButtonText(toggle), "-");
    EXPECT_TRUE(gtk_widget_get_visible(tk::FindGadget(log)->outer));
    Click(toggle);
    UpdateWaitRequester(2, "", 0, 0, kNoLog);
    EXPECT_EQ(WaitRequester.height, 50);
    EXPECT_EQ(tk::popup::ButtonText(toggle), "+");
    // Stop returns the log lines joined with newlines.
    EXPECT_EQ(StopWaitRequester(), "line 1\nline 2");
}

TEST_F(WaitPopup, AParentIsDisabledWhileItIsOpen) {
    // Window 77 is the parent: 600 by 400 at (100, 100).
    ASSERT_TRUE(tk::OpenWindow(77, 100, 100, 600, 400, "parent"));
    OpenAfterDelay(0, 10, 77);
    EXPECT_FALSE(gtk_widget_get_sensitive(tk::WindowWidget(77)));
    // The popup is centred on the parent, not the screen: 100 + (600 - 400) / 2 = 200.
    EXPECT_EQ(tk::WindowX(Popup()), 100 + (600 - 400) / 2);
    StopWaitRequester();
    // Stopping the popup makes the parent sensitive again.
    EXPECT_TRUE(gtk_widget_get_sensitive(tk::WindowWidget(77)));
    tk::CloseWindow(77);
}

TEST_F(WaitPopup, DrawsItsFrame) {
    OpenAfterDelay(0, 10);
    Settle();
    GtkWidget* widget = tk::WindowWidget(Popup());
    int w = gtk_widget_get_allocated_width(widget), h = gtk_widget_get_allocated_height(widget);
    // Asserting the width first makes the pixel coordinates below refer to the 400-pixel popup.
    ASSERT_EQ(w, 400);
    testsupport::WidgetPicture picture(widget);
    auto pixel = [&](int x, int y) { return picture.At(x, y); };
    // The top and left edges are 0xC8C8C8, the right and bottom edges 0x808080, and the inside is
    // white.
    EXPECT_EQ(pixel(0, 0), 0xC8C8C8u);
    EXPECT_EQ(pixel(w / 2, 0), 0xC8C8C8u);
    EXPECT_EQ(pixel(w - 1, h / 2), 0x808080u);
    EXPECT_EQ(pixel(w / 2, h - 1), 0x808080u);
    EXPECT_EQ(pixel(200, 2), 0xFFFFFFu);  // white inside
}

// A geometry source through which reading a gadget takes time on the test clock.
class SlowSource : public MemoryGeometrySource {
  public:
    // Each GadgetGeometry read moves this clock on by perRead and pushes it into the elapsed-time
    // override, so a layout pass takes time in proportion to its reads. popupHeight records the
    // popup's height whenever it is open during a read, because the popup is closed again by the
    // end of the pass.
    int64_t clock = kArmed;
    int64_t perRead = 0;
    int64_t popupHeight = 0;
    AutosizeGeometry GadgetGeometry(int64_t gadget) override {
        clock += perRead;
        tk::testing::SetElapsedMillisecondsOverride(clock);
        if (WaitRequester.window) popupHeight = WaitRequester.height;
        return MemoryGeometrySource::GadgetGeometry(gadget);
    }
};

TEST_F(WaitPopup, OnlyALongLayoutPassOpensThePopup) {
    // At 8 ms per read the pass stays under the 500 ms delay; at 40 ms per read it goes past it.
    for (auto [perRead, opens] : {std::pair{int64_t{8}, false}, {int64_t{40}, true}}) {
        SlowSource source;
        autosize_test::AddWorkbench(source);
        InitAutosize();
        // The source is installed after InitAutosize and before the layout is registered.
        SetAutosizeGeometrySource(&source);
        RegisterMainWindowLayout();
        source.perRead = perRead;  // 25 reads: 200 ms or 1 s
        source.ResizeWindowBy(0, 10, 10);
        // Runs the layout pass that makes the 25 reads.
        asgUpdate(tk::kNone, 0);
        // 35 is the height of a popup without Cancel or log, so a nonzero value shows it opened.
        EXPECT_EQ(source.popupHeight, opens ? 35 : 0) << perRead;
        EXPECT_EQ(WaitRequester.window, 0);  // closed at the end
        // The source is a loop-local object; clearing the pointer before it is destroyed means no
        // later pass reads a dead source.
        SetAutosizeGeometrySource(nullptr);
        InitAutosize();
    }
}

}  // namespace
