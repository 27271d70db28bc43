// The editable combo box: entries, text, change events for typing only, focus; and the height a
// gadget needs whatever height it has.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "toolkit/gadget_kinds.h"
#include "toolkit/gadgets.h"
#include "toolkit/toolkit.h"

namespace {

// Numbers chosen by the test; SetUp checks that the combo comes back under the number it asked
// for.
constexpr int kWindow = 4500;
constexpr int kCombo = 4501;

class ComboGadgetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(tk::OpenWindow(kWindow, 0, 0, 300, 200, "combo test"));
        ASSERT_EQ(tk::ComboBoxGadget(kCombo, kWindow, 10, 10, 200, 20), kCombo);
        Drain();
        tk::FlushEvents();
    }
    void TearDown() override {
        tk::CloseWindow(kWindow);
        tk::FlushEvents();
    }
    // Runs GTK's main loop until nothing is pending, so signals from earlier calls are delivered
    // before the event queue is read.
    static void Drain() {
        while (gtk_events_pending()) gtk_main_iteration();
    }
};

TEST_F(ComboGadgetTest, EntriesAndTextAreTheProgramsWithoutEventsTypingIsAChange) {
    EXPECT_EQ(tk::GadgetType(kCombo), tk::GadgetComboBox);
    tk::AddComboBoxEntry(kCombo, "one");
    tk::AddComboBoxEntry(kCombo, "two");
    EXPECT_EQ(tk::ComboBoxEntries(kCombo), (std::vector<std::string>{"one", "two"}));
    tk::SetGadgetText(kCombo, "typed");
    EXPECT_EQ(tk::GetGadgetText(kCombo), "typed");
    Drain();
    // Entries and text set by the program queue no window event.
    EXPECT_EQ(tk::WindowEvent(), tk::EventNone);

    // Setting the entry's text through GTK stands for typing, and it must yield a change event.
    gtk_entry_set_text(GTK_ENTRY(tk::GadgetWidget(kCombo)), "by hand");
    Drain();
    bool changed = false;
    // Reads every queued event, since the change event need not come first.
    while (tk::WindowEvent() != tk::EventNone) {
        changed |= tk::CurrentEvent() ==
                   tk::EventRecord{tk::EventGadget, kWindow, kCombo, tk::EventTypeChange};
    }
    EXPECT_TRUE(changed);
    EXPECT_EQ(tk::GetGadgetText(kCombo), "by hand");

    // Clearing the entries leaves the typed text as it was.
    tk::ClearComboBoxEntries(kCombo);
    EXPECT_TRUE(tk::ComboBoxEntries(kCombo).empty());
    EXPECT_EQ(tk::GetGadgetText(kCombo), "by hand");
}

TEST_F(ComboGadgetTest, RequiredHeightDoesNotDependOnTheHeightGiven) {
    const int needed = tk::GadgetRequiredHeight(kCombo);
    EXPECT_GT(needed, 0);
    // After a resize to 90, the height the combo needs stays what it was.
    tk::ResizeGadget(kCombo, tk::kNone, tk::kNone, tk::kNone, 90);
    EXPECT_EQ(tk::GadgetRequiredHeight(kCombo), needed);
    EXPECT_EQ(tk::GadgetHeight(kCombo), 90);
    // Both labels are given a height of 5, and the two-line label still needs more than the
    // one-line label.
    const int label = tk::TextGadget(tk::kNone, kWindow, 10, 50, 200, 5, "one\ntwo");
    const int line = tk::TextGadget(tk::kNone, kWindow, 10, 90, 200, 5, "one");
    EXPECT_GT(tk::GadgetRequiredHeight(label), tk::GadgetRequiredHeight(line));
}

TEST_F(ComboGadgetTest, ActiveGadgetIsTheOneWithTheFocusInTheActiveWindow) {
    const int field = tk::StringGadget(tk::kNone, kWindow, 10, 50, 200, 24, "");
    tk::SetActiveWindow(kWindow);
    tk::SetActiveGadget(kCombo);
    // Iterates the main loop at most 200 times while waiting for the window to become active.
    for (int i = 0; i < 200 && tk::GetActiveWindow() != kWindow; ++i) gtk_main_iteration();
    EXPECT_EQ(tk::GetActiveGadget(), kCombo);
    tk::SetActiveGadget(field);
    EXPECT_EQ(tk::GetActiveGadget(), field);
}

}  // namespace
