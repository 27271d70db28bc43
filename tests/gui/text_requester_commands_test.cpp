// What the user does inside the text requester besides closing it: following the hyperlinks of
// its text. Each requester is driven from its own timer callback; a click reaches the editor as
// the notification Scintilla sends for a released hotspot.
#include "gui/text_requester_commands.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Scintilla.h"
#include "editor/scintilla_core.h"
#include "editor/scintilla_markup.h"
#include "editor/scintilla_text.h"
#include "foundation/temp_files.h"
#include "gui/edit_text_requester.h"
#include "tests/gui/text_requester_script.h"
#include "tests/support/logger_stub.h"
#include "tests/support/test_support.h"
#include "toolkit/menus.h"
#include "toolkit/toolkit.h"

namespace {

const std::string kMark = "\xEF\xBB\xBF";

using requester_script::g_expiries;
using requester_script::g_script;
using requester_script::TimerScript;

// Counts the calls that ask the caller to style the text again, when a test points it anywhere.
int* g_cbEventCalls = nullptr;
void CountRestyling(EditTextRequesterState*, int64_t, int64_t beforeText) {
    if (g_cbEventCalls && beforeText == 0) ++*g_cbEventCalls;
}

std::vector<std::string> g_calls;
void OpenNumber(int64_t n) { g_calls.push_back("open#" + std::to_string(n)); }
void OpenText(const std::string& t) { g_calls.push_back("open$" + t); }

class TextRequesterCommandsTest : public testsupport::LoggerStubTest {
  protected:
    void SetUp() override {
        LoggerStubTest::SetUp();
        const char* old = std::getenv("HOME");
        oldHome_ = old ? old : "";
        testsupport::SetHome(dir_);  // the geometry file goes here
        if (TempDirectoryPath().empty()) {
            ASSERT_TRUE(MakeTemporaryDirectory4HalvikPbi());
        }
        g_calls.clear();
        ClearEditTextRequesterLinkCallbacks();
        RegisterEditTextRequesterLinkCallback("open", OpenNumber);
        RegisterEditTextRequesterLinkCallback("open", OpenText);
        tk::FlushEvents();
    }
    void TearDown() override {
        g_script = nullptr;
        ClearEditTextRequesterLinkCallbacks();
        for (int w : tk::OpenWindows()) tk::CloseWindow(w);
        tk::FlushEvents();
        testsupport::SetHome(oldHome_);
        LoggerStubTest::TearDown();
    }
    std::string Run(const std::string& text, int64_t flags,
                    std::function<void(EditTextRequesterState*, int64_t, int)> script) {
        g_expiries = 0;
        g_script = std::move(script);
        return EditTextRequesterFromString("T", text, tk::kNone, flags, "C", CountRestyling,
                                           nullptr, TimerScript);
    }
    std::string oldHome_;
};

// Clicks the editor's link number `index` (in the order of the text) the way Scintilla reports
// a released click on a hotspot: the byte position of the link's text.
void ClickLink(const EditTextRequesterState* state, size_t index) {
    std::vector<const ScintillaHyperlink*> links;
    for (const ScintillaHyperlink& l : scintilla_testing::Hyperlinks()) {
        if (l.gadget == state->Editor) links.push_back(&l);
    }
    ASSERT_LT(index, links.size());
    SCNotification notification{};
    notification.nmhdr.code = SCN_HOTSPOTRELEASECLICK;
    notification.position = static_cast<Sci_Position>(
        Scintilla_ConvertBytePos2CharacterBytePos(state->Editor, links[index]->start));
    Scintilla_DefaultCallBack(state->Editor, &notification);
}

TEST_F(TextRequesterCommandsTest, ClickedLinksCallTheRegisteredProceduresOrTheBrowser) {
    testsupport::WriteStubProgram(dir_, "x-www-browser");
    struct LinkCase {
        const char* href;
        std::vector<std::string> calls;  // of the registered procedures, after the click
    };
    const std::vector<LinkCase> cases = {
        {"callback://open/#42", {"open#42"}},
        {"callback://open/$abc", {"open$abc"}},
        {"callback://open", {}},
        {"callback://nobody/#1", {}},
        {"HTTP://Example.ORG/x", {}},
        {"-x", {}},
    };
    // A multi-byte character before every link: the click's byte position must still find it.
    std::string text = "{{{name:lnk;link:1}}}";
    for (const LinkCase& c : cases) {
        text += "\xE2\x82\xAC <lnk href=\"" + std::string(c.href) + "\">link</lnk>\n";
    }
    std::vector<std::vector<std::string>> seen;
    Run(text, EtrEscapeDiscards, [&](EditTextRequesterState* s, int64_t first, int n) {
        if (first) return;
        // Each expiry first records what the previous click did, then clicks the next link.
        if (n > 1) {
            seen.push_back(g_calls);
            g_calls.clear();
        }
        if (static_cast<size_t>(n) <= cases.size()) {
            ClickLink(s, static_cast<size_t>(n) - 1);
        } else {
            tk::testing::SimulateKey(static_cast<int>(s->Window), tk::KeyEscape);
        }
    });
    ASSERT_EQ(seen.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(seen[i], cases[i].calls) << cases[i].href;
    }
    // The browser runs on by itself: wait (generously) for its record.
    std::vector<std::vector<std::string>> browser;
    for (int i = 0; i < 2000 && browser.empty(); ++i) {
        browser = testsupport::ReadStubCalls(dir_, "x-www-browser");
        if (browser.empty()) g_usleep(5000);
    }
    ASSERT_EQ(browser.size(), 1u) << "only the web address starts the browser";
    EXPECT_EQ(browser[0], (std::vector<std::string>{"HTTP://Example.ORG/x"}));
}

}  // namespace
