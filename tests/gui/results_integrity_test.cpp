// Results that are never silently wrong and a place that is never lost, through the running
// workbench: a count that PCRE ended early is shown as a lower bound with a notice, the panel's
// sample lines follow the list, the visualizer keeps its scroll position, a strip never hides
// matches, and a refresh of an unchanged sample neither copies the sample into the visualizer
// again nor examines it twice.
#include <cairo.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/panels/regex_check.h"
#include "app/panels/result_list.h"
#include "app/panels/result_visualizer.h"
#include "app/session.h"
#include "editor/scintilla_text.h"
#include "editor/workbench_styles.h"
#include "foundation/callstack.h"
#include "tests/gui/result_test_fixture.h"
#include "tests/gui/run_until.h"
#include "tests/gui/xdotool.h"
#include "tests/support/settle_windows.h"
#include "toolkit/gadgets.h"

namespace {

constexpr int64_t v = gadget::ResultVisualizer;

class ResultsIntegrityTest : public ResultsTest {
  protected:
    void TearDown() override {
        tk::testing::SetRegexTimeBudget(-1);
        tk::SetGadgetState(gadget::MultiLine, 0);
        tk::SetGadgetState(gadget::Refresh, 1);
        tk::testing::SetRegexClock(nullptr);
        ResultsTest::TearDown();
    }
    // One pass of the loop with the given work pending, as when the debounce timers expire; the
    // timers the edits armed are spent first, so that nothing else runs.
    static void PassWith(bool check, bool refresh) {
        tk::RemoveWindowTimer(gadget::MainWindow, 1);
        tk::RemoveWindowTimer(gadget::MainWindow, 2);
        tk::FlushEvents();
        RegexCheckPending = check;
        ResultRefreshPending = refresh;
        tk::PostEvent(tk::EventGadget, gadget::MainWindow, gadget::RegexLabel);
        RunEventLoopPass();
    }
    static void CheckAndRefresh() { PassWith(true, true); }
    static void Refresh() { PassWith(false, true); }
    // The status a pass with nothing to do begins with.
    static std::string Status() {
        PassWith(false, false);
        PassWith(false, false);  // the first one may still see the edits of the test
        return tk::GetStatusBarText(gadget::MainWindow, 0);
    }
    static void TypeRegex(const std::string& text) {
        Scintilla_SetPlainText(gadget::RegexEditor, text);
    }
    static std::string Panel() { return Scintilla_GetText(gadget::InformationPanel, 0); }
    static int64_t FirstLine(int64_t editor) { return Send(editor, SCI_GETFIRSTVISIBLELINE); }
    static int64_t XOffset(int64_t editor) { return Send(editor, SCI_GETXOFFSET); }
};

// The expression gives up on the first line's 3000 start positions (each over the match
// limit), but the lines behind it still match.
TEST_F(ResultsIntegrityTest, AMatchLimitIsShownAndTheLaterMatchesAreListed) {
    // Only the match limit may end anything here, however slow the machine.
    tk::testing::SetRegexTimeBudget(600000);
    tk::SetGadgetState(gadget::MultiLine, 1);
    SetSample(std::string(3000, 'a') + "!\nxx aaa\nlast line aaaa");
    TypeRegex("(a+)+$");
    CheckAndRefresh();
    EXPECT_EQ(ItemTexts(), (std::vector<std::string>{"aaa", "aaaa"}));
    EXPECT_EQ(Panel(),
              "CreateRegularExpression:\t\tOK\nMatchRegularExpression:\t\tYES\n"
              "CountRegularExpressionGroups:\t1\nExtractRegularExpression:\t2+");
    EXPECT_EQ(Status(), "State: OK (Matching stopped after 2 matches: match limit)");

    // A harmless expression takes the notice away again.
    TypeRegex("last");
    CheckAndRefresh();
    EXPECT_EQ(Status(), "State: OK");
    EXPECT_EQ(Panel(),
              "CreateRegularExpression:\t\tOK\nMatchRegularExpression:\t\tYES\n"
              "CountRegularExpressionGroups:\t0\nExtractRegularExpression:\t1");
}

// A clock that moves on by one millisecond at every reading: the regex budget is spent by the
// work done, the same on every machine.
int64_t g_regexNowNs = 0;
int64_t SteppingRegexClock() { return g_regexNowNs += 1000000; }

// Twelve matches on the first lines, then thousands of lines on which every try is hopeless: the
// check of the edit counts the twelve and runs out of its time, and the refresh of the same edit
// still lists them; the panel keeps its count and its colours, and the edit spends one budget.
std::string TwelveMatchesThenHopelessLines() {
    std::string sample;
    for (int i = 0; i < 12; ++i) sample += "x\n";
    for (int i = 0; i < 3000; ++i) sample += std::string(22, 'a') + "c\n";
    return sample;
}

TEST_F(ResultsIntegrityTest, TheRefreshListsWhatTheCheckOfTheEditFound) {
    SetSample(TwelveMatchesThenHopelessLines());
    TypeRegex("x|(a+)+b");
    tk::testing::SetRegexClock(SteppingRegexClock);
    g_regexNowNs = 0;
    CheckAndRefresh();
    const int64_t spentMs = g_regexNowNs / 1000000;
    tk::testing::SetRegexClock(nullptr);
    EXPECT_EQ(ItemTexts(), std::vector<std::string>(12, "x"));
    const std::string panel = Panel();
    EXPECT_EQ(panel,
              "CreateRegularExpression:\t\tOK\nMatchRegularExpression:\t\tYES\n"
              "CountRegularExpressionGroups:\t1\nExtractRegularExpression:\t12+");
    // However much of the budget the expression spent, the panel's own expressions colour it.
    const std::vector<int> styles = Styles(gadget::InformationPanel);
    for (const char* value : {"OK", "YES", "\t12"}) {
        const size_t at = panel.find(value);
        ASSERT_NE(at, std::string::npos) << value;
        for (size_t i = at; i < at + std::string_view(value).size(); ++i) {
            EXPECT_EQ(styles[i], static_cast<int>(InfoValueStyle)) << value << " at " << i;
        }
    }
    // Which limit ends the walk first depends on what a hopeless try may cost; the count stays.
    const std::string status = Status();
    EXPECT_EQ(status.rfind("State: OK (Matching stopped after 12 matches: ", 0), 0u) << status;
    // One budget, with the few readings of the clock around it.
    EXPECT_LT(spentMs, tk::kRegexTimeBudgetMs * 11 / 10);
}

// With "Refresh" unticked no refresh follows the check, which may spend the whole budget; the
// refresh after the box is ticked again has a budget of its own and lists what the check found.
TEST_F(ResultsIntegrityTest, TheRefreshAfterTickingRefreshHasABudgetOfItsOwn) {
    SetSample(TwelveMatchesThenHopelessLines());
    tk::SetGadgetState(gadget::Refresh, 0);
    TypeRegex("x|(a+)+b");
    tk::testing::SetRegexClock(SteppingRegexClock);
    CheckAndRefresh();
    EXPECT_NE(Panel().find("ExtractRegularExpression:\t12+"), std::string::npos) << Panel();
    tk::SetGadgetState(gadget::Refresh, 1);
    Refresh();  // as the tick of the box asks for
    tk::testing::SetRegexClock(nullptr);
    EXPECT_EQ(ItemTexts(), std::vector<std::string>(12, "x"));
    EXPECT_NE(Panel().find("ExtractRegularExpression:\t12+"), std::string::npos) << Panel();
}

// A clock on which a try costs the list three times what it costs the count, as a walk with many
// groups does, where PCRE copies the groups at every try: each reading during the fill of the
// list moves it on by 3 ms, any other by 1 ms.
int64_t GroupsCostMoreClock() {
    const bool listing = GetCallstack().find("FillResultList") != std::string::npos;
    return g_regexNowNs += listing ? 3000000 : 1000000;
}

int64_t CountOfPanel(const std::string& panel) {
    const std::string label = "ExtractRegularExpression:\t";
    const size_t at = panel.find(label);
    return at == std::string::npos ? -1 : std::stoll(panel.substr(at + label.size()));
}

// The check of an edit counts the matches, the refresh of the same edit lists them with their
// groups, which costs more per try: the list still holds every match the panel counted, since
// the refresh goes on with the check's walk instead of walking the sample again.
TEST_F(ResultsIntegrityTest, TheListHoldsEveryMatchThePanelCountedThoughGroupsCostMore) {
    std::string sample;
    for (int i = 0; i < 300; ++i) sample += std::string(10, 'a') + "c\nname=42\n";
    SetSample(sample);
    TypeRegex("(\\w+)=(\\d+)|(a+)+b");
    tk::testing::SetRegexClock(GroupsCostMoreClock);
    g_regexNowNs = 0;
    PassWith(true, false);  // the check
    const int64_t counted = CountOfPanel(Panel());
    PassWith(false, true);  // the refresh of the same edit
    tk::testing::SetRegexClock(nullptr);
    // The budget ended the walk on the way: a lower bound.
    ASSERT_GT(counted, 0);
    ASSERT_LT(counted, 300);
    const std::vector<std::string> rows = ItemTexts();
    EXPECT_GE(static_cast<int64_t>(rows.size()), counted);
    EXPECT_EQ(rows, std::vector<std::string>(rows.size(), "name=42"));
    // The panel and the status say what the list holds.
    EXPECT_EQ(CountOfPanel(Panel()), static_cast<int64_t>(rows.size())) << Panel();
    EXPECT_NE(Panel().find("\t" + std::to_string(rows.size()) + "+"), std::string::npos);
    EXPECT_EQ(Status(), "State: OK (Matching stopped after " + std::to_string(rows.size()) +
                            " matches: time limit)");
}

// The panel's sample lines are what PCRE gives for the sample as it is, line ends and all, while
// the list searches its normal form with "Normalize LFs" ticked; where normalising changes
// nothing, the list's count serves the panel.
TEST_F(ResultsIntegrityTest, ThePanelCountsTheSampleAsItIs) {
    auto panelOf = [](const char* match, const char* count) {
        return std::string("CreateRegularExpression:\t\tOK\nMatchRegularExpression:\t\t") + match +
               "\nCountRegularExpressionGroups:\t0\nExtractRegularExpression:\t" + count;
    };
    tk::SetGadgetState(gadget::MultiLine, 1);
    SetSample("a1\r\nb2\r\nc3\r\n");
    TypeRegex("\\d$");
    CheckAndRefresh();
    EXPECT_EQ(ItemTexts(), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(Panel(), panelOf("NO", "0"));
    EXPECT_EQ(Status(), "State: OK");

    // A sample edit is refreshed alone: the panel counts the new sample itself.
    SetSample("d4\r\ne5\n");
    Refresh();
    EXPECT_EQ(ItemTexts(), (std::vector<std::string>{"4", "5"}));
    EXPECT_EQ(Panel(), panelOf("YES", "1"));
    // Unticked, the list searches the sample as it is; neither that nor ticking the box again
    // changes the panel.
    SetNormalize(false);
    Refresh();
    EXPECT_EQ(ItemTexts(), (std::vector<std::string>{"5"}));
    EXPECT_EQ(Panel(), panelOf("YES", "1"));
    SetNormalize(true);
    Refresh();
    EXPECT_EQ(Panel(), panelOf("YES", "1"));

    SetSample("6\n7");
    Refresh();
    EXPECT_EQ(Panel(), panelOf("YES", "2"));
}

// A 5 MB log whose only match is at its very end, with an expression that backtracks without end
// at every word: the time budget ends the edit, and the user is told.
TEST_F(ResultsIntegrityTest, TheTimeBudgetIsShownAsALowerBound) {
    tk::testing::SetRegexTimeBudget(200);
    std::string log;
    const std::string line = "2026-12-14 10:00:00.123 INFO request served for user42 in 17 ms\n";
    while (log.size() < (5u << 20)) log += line;
    SetSample(log + "marker#");
    TypeRegex("(\\w+)*(\\w+)*(\\w+)*[!#]");
    CheckAndRefresh();
    EXPECT_EQ(tk::CountGadgetItems(gadget::ResultList), 0);
    EXPECT_EQ(Panel(),
              "CreateRegularExpression:\t\tOK\nMatchRegularExpression:\t\tNO?\n"
              "CountRegularExpressionGroups:\t3\nExtractRegularExpression:\t0+");
    // The budget is spent, yet the panel's own expressions still colour it.
    const std::vector<int> styles = Styles(gadget::InformationPanel);
    const int value = static_cast<int>(InfoValueStyle);
    const size_t ok = Panel().find("OK");
    EXPECT_EQ(std::vector<int>(styles.begin() + ok, styles.begin() + ok + 2),
              std::vector<int>(2, value));
    // The TAB and the count, not the "+" after them.
    EXPECT_EQ(std::vector<int>(styles.end() - 3, styles.end()),
              (std::vector<int>{value, value, static_cast<int>(InfoDefaultStyle)}));
    EXPECT_EQ(Status(), "State: OK (Matching stopped after 0 matches: time limit)");
}

// The panel's two sample lines follow a sample edit through the refresh; the others stay.
TEST_F(ResultsIntegrityTest, ThePanelsSampleLinesFollowTheList) {
    TypeRegex("(\\d)\\d*");
    SetSample("no digits here");
    CheckAndRefresh();
    EXPECT_EQ(Panel(),
              "CreateRegularExpression:\t\tOK\nMatchRegularExpression:\t\tNO\n"
              "CountRegularExpressionGroups:\t1\nExtractRegularExpression:\t0");
    SetSample("1 22 333 4444");
    Refresh();
    EXPECT_EQ(tk::CountGadgetItems(gadget::ResultList), 4);
    EXPECT_EQ(Panel(),
              "CreateRegularExpression:\t\tOK\nMatchRegularExpression:\t\tYES\n"
              "CountRegularExpressionGroups:\t1\nExtractRegularExpression:\t4");
    // Coloured as the check colours it: the count and the TAB before it are green.
    const std::vector<int> styles = Styles(gadget::InformationPanel);
    EXPECT_EQ(styles.back(), static_cast<int>(InfoValueStyle));
    EXPECT_EQ(styles[styles.size() - 2], static_cast<int>(InfoValueStyle));
}

// A long log scrolled down and right keeps its place when the Group-ID or the sample changes,
// and goes back to the top only when the new text has no such line.
TEST_F(ResultsIntegrityTest, ARefreshKeepsTheVisualizersPlace) {
    std::string sample;
    for (int i = 0; i < 2000; ++i) {
        sample += "line " + std::to_string(i) + " " + std::string(300, 'w') + " 42\n";
    }
    SetSample(sample);
    TypeRegex("\\d+");
    CheckAndRefresh();
    Send(v, SCI_SETFIRSTVISIBLELINE, 500);
    Send(v, SCI_SETXOFFSET, 40);
    PassWith(false, false);  // the sample editor follows the visualizer
    ASSERT_EQ(FirstLine(v), 500);
    ASSERT_EQ(FirstLine(gadget::SampleEditor), 500);

    SetGroupId(-1);
    Refresh();
    EXPECT_EQ(FirstLine(v), 500);
    EXPECT_EQ(XOffset(v), 40);
    SetGroupId(0);

    // A changed sample is copied again, and the copy keeps the place too.
    ScintillaSendText(gadget::SampleEditor, SCI_APPENDTEXT, 4, "7 8\n");
    Refresh();
    EXPECT_EQ(RawText(v), sample + "7 8\n");
    EXPECT_EQ(FirstLine(v), 500);
    EXPECT_EQ(XOffset(v), 40);
    PassWith(false, false);
    EXPECT_EQ(FirstLine(gadget::SampleEditor), 500);
    EXPECT_EQ(XOffset(gadget::SampleEditor), 40);

    SetSample("1\n2\n3\n");
    Refresh();
    EXPECT_EQ(FirstLine(v), 0);
}

// Every one of 50,000 lines matches: the first thousand are styled, and however many of them
// share a pixel row, the strip shows them.
TEST_F(ResultsIntegrityTest, AStripShowsTheMatchesOfFiftyThousandLines) {
    std::string sample;
    for (int i = 0; i < 50000; ++i) sample += "x\n";
    SetSample(sample);
    TypeRegex("x");
    CheckAndRefresh();
    cairo_surface_t* shown = nullptr;
    g_object_get(tk::GadgetWidget(gadget::VisualizerStrip), "surface", &shown, nullptr);
    ASSERT_NE(shown, nullptr);
    cairo_surface_flush(shown);
    const unsigned char* data = cairo_image_surface_get_data(shown);
    const int stride = cairo_image_surface_get_stride(shown);
    const int width = cairo_image_surface_get_width(shown);
    const int height = cairo_image_surface_get_height(shown);
    int coloured = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t argb = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
            if ((argb & 0xFFFFFF) != 0xFFFFFF) ++coloured;
        }
    }
    cairo_surface_destroy(shown);
    EXPECT_GT(coloured, 0);
}

// A refresh after a change of the expression or the Group-ID only restyles the visualizer: its
// copy of the sample is not made again. A change of the sample, or of its normal form, is.
TEST_F(ResultsIntegrityTest, ARefreshOfAnUnchangedSampleDoesNotCopyItAgain) {
    SetSample("a1 b22\r\nc333\r\n");
    TypeRegex("\\d+");
    CheckAndRefresh();
    const uint64_t copied = Scintilla_GetChangeCounter(v);
    EXPECT_EQ(RawText(v), "a1 b22\nc333\n");

    TypeRegex("(\\w)(\\d)");
    CheckAndRefresh();
    SetGroupId(-1);
    Refresh();
    EXPECT_EQ(Scintilla_GetChangeCounter(v), copied);
    const int d = static_cast<int>(VisualizerDefaultStyle);
    const int m = static_cast<int>(MatchStyle);
    const int a = static_cast<int>(MatchAltStyle);
    // "a1", "b2", "c3" and "33".
    EXPECT_EQ(Styles(v), (std::vector<int>{m, m, d, a, a, d, d, m, m, a, a, d}));
    EXPECT_EQ(Indicated(v, static_cast<int>(GroupIndicator)),
              (std::vector<int>{1, 1, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0}));
    SetGroupId(0);

    SetNormalize(false);
    Refresh();
    EXPECT_NE(Scintilla_GetChangeCounter(v), copied);
    EXPECT_EQ(RawText(v), "a1 b22\r\nc333\r\n");
    SetNormalize(true);
    const uint64_t again = Scintilla_GetChangeCounter(v);
    SetSample("z9");
    Refresh();
    EXPECT_NE(Scintilla_GetChangeCounter(v), again);
    EXPECT_EQ(RawText(v), "z9");
}

// The visualizer styled from the list's matches looks exactly as when it runs the expression
// itself.
TEST_F(ResultsIntegrityTest, StylesFromTheListEqualThoseOfTheExpression) {
    struct Case {
        const char* regex;
        int groupId;
    };
    const Case cases[] = {{"\\d+", 0},        {"(\\w)(\\d)", 2}, {"(\\w)(\\d)", -1},
                          {"(\\w)(\\d)", -2}, {"(a)|(\\d)", 2},  {"(?<=(\\w))\\d", -1},
                          {"é(\\d)", 1},      {"x*", 0},         {"(\\d)(\\d)?", 5}};
    SetSample("a1 b22 é3\r\nx 4é5 \xFF 6\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.regex);
        SetRegex(c.regex);
        SetGroupId(c.groupId);
        FillResultList();
        RefreshResultVisualizer();
        const std::vector<int> listed = Styles(v);
        const std::vector<int> marked = Indicated(v, static_cast<int>(GroupIndicator));
        ResultListMatches.reset();
        RefreshResultVisualizer();
        EXPECT_EQ(Styles(v), listed);
        EXPECT_EQ(Indicated(v, static_cast<int>(GroupIndicator)), marked);
    }
    SetGroupId(0);
}

// A key typed into the sample (through the X server) re-arms the refresh and marks the title
// modified without the pass reading the sample: the text held for the results stays the one read
// last until the refresh reads the new one.
TEST_F(ResultsIntegrityTest, AKeyInTheSampleIsSeenWithoutReadingTheSample) {
    ASSERT_TRUE(xinput::Xdotool({"version"})) << "xdotool is needed (scripts/setup.sh installs it)";
    SetSample("1 22 ");
    TypeRegex("\\d+");
    ASSERT_TRUE(workbench_test::RunUntilSettled());
    ASSERT_EQ(tk::CountGadgetItems(gadget::ResultList), 2);
    testsupport::SettleWindows();
    GtkWidget* editor = tk::FindGadget(gadget::SampleEditor)->outer;
    GtkWidget* top = gtk_widget_get_toplevel(editor);
    int x = 0, y = 0, originX = 0, originY = 0;
    ASSERT_TRUE(gtk_widget_translate_coordinates(editor, top, 40, 10, &x, &y));
    gdk_window_get_origin(gtk_widget_get_window(top), &originX, &originY);
    ASSERT_TRUE(xinput::Xdotool({"mousemove", "--sync", std::to_string(originX + x),
                                 std::to_string(originY + y), "click", "1"}));
    ASSERT_TRUE(testwait::RunPassesUntil(
        [] { return gtk_widget_has_focus(tk::GadgetWidget(gadget::SampleEditor)); }));
    ASSERT_TRUE(workbench_test::RunUntilSettled());
    Send(gadget::SampleEditor, SCI_DOCUMENTEND);
    ASSERT_TRUE(SaveSession());
    ASSERT_FALSE(tk::GetWindowTitle(gadget::MainWindow).ends_with("*]"));
    const std::shared_ptr<const std::string> held = LastSampleText;
    ASSERT_EQ(*held, "1 22 ");

    // Every pass runs the title check, so the pass that sees the key runs it too; nothing is
    // looked at between that pass and the checks below, so no refresh can come in between.
    ASSERT_TRUE(xinput::Xdotool({"key", "3"}));
    ASSERT_TRUE(testwait::RunPassesUntil([] {
        LastTitleCheck = 0;
        return tk::HasWindowTimer(gadget::MainWindow, 2);
    }));
    EXPECT_EQ(LastSampleText, held);
    EXPECT_EQ(RawText(gadget::SampleEditor), "1 22 3");
    EXPECT_TRUE(tk::GetWindowTitle(gadget::MainWindow).ends_with("*]"));

    ASSERT_TRUE(workbench_test::RunUntilSettled());
    EXPECT_EQ(*LastSampleText, "1 22 3");
    EXPECT_EQ(tk::CountGadgetItems(gadget::ResultList), 3);
}

}  // namespace
