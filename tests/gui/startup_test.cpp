// The start-up makes the library's resources, opens window 0 and runs the loop until the window
// is closed; the whole program ends through the orderly end with status 0.
#include "app/startup.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "app/app_state.h"
#include "app/event_loop.h"
#include "app/gadget_numbers.h"
#include "foundation/temp_files.h"
#include "gui/list_requester.h"
#include "tests/gui/news_closer.h"
#include "tests/support/test_support.h"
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

// Another user who creates the directory name of the next process id cannot stop the start.
TEST(StartUp, ADirectoryOfAnotherInThePlaceOfTheTemporaryOneDoesNotStopIt) {
    const std::string taken =
        PlatformTemporaryDirectory() + "halvik.pbi." + std::to_string(getpid());
    testsupport::RemoveTree(taken);
    ASSERT_EQ(mkdir(taken.c_str(), 0777), 0);
    ASSERT_EQ(chmod(taken.c_str(), 0777), 0);
    tk::testing::ShownRequesterRecording recording;
    char arg0[] = "tekavo";
    char* argv[] = {arg0, nullptr};
    {
        newsclose::NewsCloser closer;
        ASSERT_TRUE(StartUp(1, argv));
    }
    EXPECT_TRUE(tk::IsWindow(gadget::MainWindow));
    EXPECT_TRUE(tk::testing::ShownRequesters().empty());
    const std::string used = TempDirectoryPath();
    EXPECT_EQ(used.substr(0, taken.size() + 1), taken + ".");
    struct stat st;
    ASSERT_EQ(stat(used.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    for (int w : tk::OpenWindows()) tk::CloseWindow(w);
    tk::FlushEvents();
    testsupport::RemoveTree(used);
    testsupport::RemoveTree(taken);
    // The removed directory is no longer the process's: a later test makes its own.
    testing_hooks::ResetTempFiles();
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
