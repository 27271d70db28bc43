// A list gadget (column "A", 100 pixels wide) on a window of its own that is shown, for the tests
// of its rows and of its view.
#pragma once
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "tests/support/settle_windows.h"
#include "toolkit/gadget_kinds.h"
#include "toolkit/gadgets.h"
#include "toolkit/toolkit.h"

class ShownListTest : public ::testing::Test {
  protected:
    static constexpr int kWindow = 78;
    void SetUp() override {
        ASSERT_TRUE(tk::OpenWindow(kWindow, 0, 0, 400, 300, "rows"));
        list_ = tk::ListIconGadget(tk::kNone, kWindow, 0, 0, 300, 200, "A", 100);
        ASSERT_GE(list_, tk::kFirstDynamicGadget);
        Pump();
    }
    void TearDown() override {
        tk::CloseWindow(kWindow);
        tk::FlushEvents();
    }
    // Lets GTK lay out and paint the window; the toolkit events it caused are dropped.
    static void Pump() {
        testsupport::SettleWindows();
        tk::FlushEvents();
    }
    GtkWidget* View() const { return tk::GadgetWidget(list_); }
    int list_ = 0;
};
