// The keyboard and the canvases: real keys through the X server move the focus on from a
// rich-text canvas and a list canvas to the gadgets before and after them, while the list canvas
// keeps the keys it scrolls with.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "app/gadget_numbers.h"
#include "app/upload_form.h"
#include "gui/canvas_list.h"
#include "gui/canvas_text.h"
#include "gui/gadget_extension.h"
#include "tests/gui/run_until.h"
#include "tests/gui/workbench_fixture.h"
#include "tests/support/settle_windows.h"
#include "tests/support/x_input.h"
#include "toolkit/gadget_kinds.h"
#include "toolkit/gadgets.h"
#include "toolkit/toolkit.h"

namespace canvas_focus {

// The gadget whose widget has the window's focus, or -1.
int FocusedGadget(int window, const std::vector<int>& gadgets) {
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(tk::WindowWidget(window)));
    for (int g : gadgets) {
        if (focus && tk::GadgetWidget(g) == focus) return g;
    }
    return -1;
}

// The key goes through the X server to the window that has the keyboard; returns when GTK has
// handled all of it.
void Press(unsigned keysym, bool shift = false, bool control = false) {
    testwait::TapKeyHandled(keysym, shift, control);
}

struct Move {
    const char* name;
    int from;
    unsigned keysym;
    bool shift, control;
    int to;
};

// From each canvas the key moves the focus to the gadget named.
void ExpectMoves(int window, const std::vector<Move>& moves, const std::vector<int>& gadgets) {
    testsupport::GiveKeyboardTo(tk::WindowWidget(window));
    for (const Move& m : moves) {
        SCOPED_TRACE(m.name);
        tk::SetActiveGadget(m.from);
        tk::FlushEvents();
        ASSERT_EQ(FocusedGadget(window, gadgets), m.from);
        Press(m.keysym, m.shift, m.control);
        EXPECT_EQ(FocusedGadget(window, gadgets), m.to);
    }
}

int CanvasOfText(int64_t gadget) {
    return static_cast<int>(
        static_cast<CanvasTextData*>(GadgetExtensions.at(gadget)->data)->canvas);
}

}  // namespace canvas_focus

namespace {

using namespace canvas_focus;
constexpr int kWindow = 81;

class CanvasFocusTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(testsupport::XInputAvailable());
        InitCanvasLibrary();
        ASSERT_TRUE(tk::OpenWindow(kWindow, 10, 10, 300, 400, "canvases"));
    }
    void TearDown() override {
        ResetGadgetExtensions();
        workbench_test::CloseAllWindows();
    }
};

TEST_F(CanvasFocusTest, TabAndShiftTabLeaveEveryCanvasAndTheListKeepsItsKeys) {
    const int before = tk::StringGadget(tk::kNone, kWindow, 10, 10, 200, 20, "");
    const int64_t text = CanvasTextGadget(kWindow, -1, 10, 40, 200, 100, "rich text", 0);
    std::vector<std::string> items;
    for (int i = 0; i < 20; ++i) items.push_back("Item " + std::to_string(i));
    const int64_t list = CanvasListGadget(kWindow, -1, 10, 160, 200, 100, items, 0);
    const int after = tk::StringGadget(tk::kNone, kWindow, 10, 300, 200, 20, "");
    ASSERT_GT(text, 0);
    ASSERT_GT(list, 0);
    testsupport::SettleWindows();
    const auto& data = *static_cast<CanvasListData*>(GadgetExtensions.at(list)->data);
    const int textCanvas = CanvasOfText(text);
    const int listCanvas = static_cast<int>(data.canvas);
    const std::vector<int> gadgets = {before, textCanvas, listCanvas, after};
    ExpectMoves(kWindow,
                {
                    {"Tab from the rich text", textCanvas, XK_Tab, false, false, listCanvas},
                    {"Shift+Tab from the rich text", textCanvas, XK_Tab, true, false, before},
                    {"Ctrl+Tab from the rich text", textCanvas, XK_Tab, false, true, listCanvas},
                    {"Tab from the list", listCanvas, XK_Tab, false, false, after},
                    {"Shift+Tab from the list", listCanvas, XK_Tab, true, false, textCanvas},
                    {"Ctrl+Tab from the list", listCanvas, XK_Tab, false, true, after},
                },
                gadgets);

    // Down still scrolls the list by one line, and the focus stays.
    tk::SetActiveGadget(listCanvas);
    const int64_t top = tk::GetGadgetState(static_cast<int>(data.verticalScrollBar));
    Press(XK_Down);
    DispatchGadgetExtensionEventRecord(tk::EventRecord{});
    while (tk::WindowEvent() != tk::EventNone)
        DispatchGadgetExtensionEvents(tk::CurrentEvent().event);
    EXPECT_EQ(tk::GetGadgetState(static_cast<int>(data.verticalScrollBar)), top + 1);
    EXPECT_EQ(FocusedGadget(kWindow, gadgets), listCanvas);
}

using UploadFormFocus = workbench_test::WorkbenchTest;

// The form opens with the focus in its rules; the keyboard reaches its fields from there.
TEST_F(UploadFormFocus, TabAndShiftTabLeaveTheFormsCanvases) {
    ASSERT_TRUE(testsupport::XInputAvailable());
    OpenUploadForm();
    const int window = gadget::UploadWindow;
    ASSERT_TRUE(testwait::RunPassesUntil([window] {
        return tk::IsWindow(window) && gtk_widget_get_mapped(tk::WindowWidget(window));
    }));
    testsupport::SettleWindows();
    const int rules = CanvasOfText(gadget::UploadRules);
    const int expression = CanvasOfText(gadget::UploadExpression);
    std::vector<int> gadgets = {rules, expression};
    for (int g = gadget::UploadDotAll; g <= gadget::UploadCancel; ++g) gadgets.push_back(g);
    ExpectMoves(
        window,
        {
            {"Tab from the rules", rules, XK_Tab, false, false, expression},
            {"Shift+Tab from the expression", expression, XK_Tab, true, false, rules},
            {"Tab from the expression", expression, XK_Tab, false, false, gadget::UploadDotAll},
            {"Shift+Tab from the rules", rules, XK_Tab, true, false, gadget::UploadCancel},
        },
        gadgets);
}

}  // namespace
