// The running workbench for the session tests: a private home with its work folder, the start-up
// as the program does it, single loop passes, menu items, the title check and the requesters shown.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/event_loop.h"
#include "app/gadget_numbers.h"
#include "app/startup.h"
#include "tests/gui/news_closer.h"
#include "tests/support/test_support.h"
#include "toolkit/menus.h"
#include "toolkit/toolkit.h"

namespace session_test {

inline const std::string kMark = "\xEF\xBB\xBF\n";
inline const std::string kEmptySession =
    kMark +
    "regex = 0000\nanynewline = 0\ndotall = 0\nextended = 0\nmultiline = 0\nnocase = 0\n"
    "refresh = 1\nnormalize_lfs = 1\ngroupid = 0\nsampledata = 0000\n";

inline bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

class SessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* old = std::getenv("HOME");
        oldHome_ = old ? old : "";
        home_ = testsupport::MakeTempDir("tekavo-session");
        testsupport::SetHome(home_);
        home_ += "/";
        mkdir((home_ + "Tekavo").c_str(), 0755);
        tk::testing::ClearRequesterAnswers();
        tk::testing::ClearShownRequesters();
    }
    void TearDown() override {
        tk::testing::SetElapsedMillisecondsOverride(-1);
        tk::testing::ClearRequesterAnswers();
        CloseAll();
        testsupport::RemoveTree(home_);
        testsupport::SetHome(oldHome_);
    }
    // Ends a started workbench so that the next start begins afresh.
    static void CloseAll() {
        for (int popup : {menu::RegexPopupMenu, menu::ResultListPopupMenu, menu::SamplePopupMenu}) {
            tk::ClosePopupMenu(popup);
        }
        for (int w : tk::OpenWindows()) tk::CloseWindow(w);
        tk::FlushEvents();
    }
    void Start() {
        char arg0[] = "tekavo";
        char* argv[] = {arg0, nullptr};
        tk::testing::SetElapsedMillisecondsOverride(-1);
        clock_ = tk::ElapsedMilliseconds() + 100'000;
        {
            newsclose::NewsCloser closer;
            ASSERT_TRUE(StartUp(1, argv));
        }
        for (int i = 0; i < 3; ++i) Pass(tk::EventRepaint, 0, 0);
    }
    // One pass for exactly one posted event.
    void Pass(int event, int window, int64_t object, int type = tk::EventTypeNone) {
        tk::FlushEvents();
        tk::PostEvent(event, window, object, type);
        RunEventLoopPass();
    }
    void Menu(int item) { Pass(tk::EventMenu, gadget::MainWindow, item); }
    void CloseBox() { Pass(tk::EventCloseWindow, gadget::MainWindow, 0); }
    // A pass with the title check due: the clock moves on by more than a second.
    void TitlePass() {
        clock_ += 1500;
        tk::testing::SetElapsedMillisecondsOverride(clock_);
        Pass(tk::EventRepaint, gadget::MainWindow, 0);
    }
    std::string Title() { return tk::GetWindowTitle(gadget::MainWindow); }
    std::string Session() { return home_ + "Tekavo/default.session"; }
    size_t Shown(const std::string& kind) {
        size_t n = 0;
        for (const auto& r : tk::testing::ShownRequesters()) n += r.kind == kind;
        return n;
    }
    bool ErrorShownAbout(const std::string& path) {
        for (const auto& r : tk::testing::ShownRequesters()) {
            if (r.kind == "message" && r.title == "Tekavo" &&
                r.text.find("could not be saved") != std::string::npos &&
                r.text.find(path) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    std::string home_, oldHome_;
    int64_t clock_ = 0;
    tk::testing::ShownRequesterRecording recording_;
};

}  // namespace session_test
