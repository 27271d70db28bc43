// The start-up makes the library's resources, opens window 0 and runs the loop until the window
// is closed; the whole program ends through the orderly end with status 0.
#include "app/startup.h"

#include <glib.h>
#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/event_loop.h"
#include "app/gadget_numbers.h"
#include "gui/list_requester.h"
#include "tests/gui/news_closer.h"
#include "toolkit/images.h"
#include "toolkit/toolkit.h"

TEST(StartUp, OpensWindowZeroAndTheLoopEndsOnItsCloseBox) {
    char arg0[] = "tekavo";
    char arg1[] = "--ignored";
    char* argv[] = {arg0, arg1, nullptr};
    {
        newsclose::NewsCloser closer;
        ASSERT_TRUE(StartUp(2, argv));
    }
    EXPECT_TRUE(tk::IsWindow(gadget::MainWindow));
    EXPECT_FALSE(tk::IsWindowHidden(gadget::MainWindow));
    EXPECT_TRUE(tk::HasWindowTimer(gadget::MainWindow, 0));
    // The list requester's resources are made before any window.
    for (int image : {CheckAllImage, UncheckAllImage, CheckInverseImage}) {
        EXPECT_EQ(tk::ImageWidth(image), 16);
        EXPECT_EQ(tk::ImageHeight(image), 16);
    }
    EXPECT_EQ(ListIconRequesterDefaultWidth, 400);
    EXPECT_EQ(ListIconRequesterDefaultHeight, 300);
    tk::PostEvent(tk::EventCloseWindow, gadget::MainWindow, -1);
    RunEventLoop();
    EXPECT_TRUE(QuitRequested);
    tk::CloseWindow(gadget::MainWindow);
}

void RunWholeProgramClosingAtOnce() {
    char arg0[] = "tekavo";
    char* argv[] = {arg0, nullptr};
    // The child starts in a fresh home, where the start-up shows the update news first.
    newsclose::StartClosingNews();
    // The start-up drains the queue while it lays out the window, so keep asking to close
    // until the loop takes it.
    g_timeout_add(
        300,
        [](gpointer) -> gboolean {
            tk::PostEvent(tk::EventCloseWindow, gadget::MainWindow, -1);
            return G_SOURCE_CONTINUE;
        },
        nullptr);
    TekavoMain(1, argv);
}

TEST(StartUpDeathTest, TheProgramEndsWithStatusZeroAfterTheCloseBox) {
    EXPECT_EXIT(RunWholeProgramClosingAtOnce(), ::testing::ExitedWithCode(0), "");
}
