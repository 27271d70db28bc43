// Following the text requester's hyperlinks, and the Find list's cell notation.
#include <glib.h>
#include <gtest/gtest.h>

#include "gui/text_requester_commands.h"
#include "tests/support/test_support.h"

namespace {

// Each callback appends one entry naming its kind and argument, so the order and count of calls
// can be compared; SetUp empties it.
std::vector<std::string> g_calls;
void OpenNumber(int64_t n) { g_calls.push_back("open#" + std::to_string(n)); }
void OpenText(const std::string& t) { g_calls.push_back("open$" + t); }
void NumberOnly(int64_t n) { g_calls.push_back("num#" + std::to_string(n)); }

class LinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_calls.clear();
        // Cleared first so procedures registered by an earlier test cannot add calls; open then
        // gets one procedure for numbers and one for texts, num only a number one.
        ClearEditTextRequesterLinkCallbacks();
        RegisterEditTextRequesterLinkCallback("open", OpenNumber);
        RegisterEditTextRequesterLinkCallback("open", OpenText);
        RegisterEditTextRequesterLinkCallback("num", NumberOnly);
    }
    void TearDown() override { ClearEditTextRequesterLinkCallbacks(); }
};

struct LinkCase {
    const char* target;
    std::vector<std::string> calls;
};

class LinkTableTest : public LinkTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(LinkTableTest, CallsOnlyWhatTheCallerRegistered) {
    FollowEditTextRequesterLink(GetParam().target);
    EXPECT_EQ(g_calls, GetParam().calls) << GetParam().target;
}

// The scheme matches in any letter case; a number is read up to its first non-digit, an empty one
// gives 0, and one too large stops at the int64 maximum; after $ the rest, slashes included, is
// passed as the text.
INSTANTIATE_TEST_SUITE_P(
    Table, LinkTableTest,
    ::testing::Values(
        LinkCase{"callback://open/#42", {"open#42"}},
        LinkCase{"CALLBACK://open/#-7x9", {"open#-7"}}, LinkCase{"callback://open/#", {"open#0"}},
        LinkCase{"callback://open/#99999999999999999999", {"open#9223372036854775807"}},
        LinkCase{"callback://open/$abc/def", {"open$abc/def"}}, LinkCase{"callback://open", {}},
        LinkCase{"callback://open/x", {}}, LinkCase{"callback://nobody/#1", {}},
        // A name with only a number procedure ignores a text, and the other way.
        LinkCase{"callback://num/$x", {}}, LinkCase{"callback://num/#5", {"num#5"}}));

TEST_F(LinkTest, OtherTargetsGoToTheBrowserAsOneArgument) {
    std::string dir = testsupport::MakeTempDir();
    testsupport::WriteStubProgram(dir, "x-www-browser");
    testsupport::PrependPath(dir);
    FollowEditTextRequesterLink("HTTP://Example.ORG/x y");
    FollowEditTextRequesterLink("-x");
    // The browser runs on by itself: wait (generously) for its record.
    std::vector<std::vector<std::string>> calls;
    // At most 2000 polls of 5 ms each, about ten seconds.
    for (int i = 0; i < 2000 && calls.empty(); ++i) {
        calls = testsupport::ReadStubCalls(dir, "x-www-browser");
        if (calls.empty()) g_usleep(5000);
    }
    ASSERT_EQ(calls.size(), 1u);
    // The address with its space arrives as one argument, and no registered callback ran.
    EXPECT_EQ(calls[0], (std::vector<std::string>{"HTTP://Example.ORG/x y"}));
    EXPECT_TRUE(g_calls.empty());
    testsupport::RemoveTree(dir);
}

TEST(FindListCell, ReadsBackAsTheFoundText) {
    EXPECT_EQ(EscapeFindListCell("plain"), "plain");
    // A bar gains one backslash before it, a backslash becomes two, and the line feed becomes two
    // backslashes and an n.
    EXPECT_EQ(EscapeFindListCell("p|q\nr\\s"), "p\\|q\\\\nr\\\\s");
    EXPECT_EQ(EscapeFindListCell("a\\|b"), "a\\\\\\|b");
}

}  // namespace
