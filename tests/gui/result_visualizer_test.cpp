// The result visualizer: the sample text copied as it is (normalised when asked), matches on two
// alternating yellows up to the styling limit, groups underlined in the group views, the strips
// rendered with it; and the whole road of one edit through the loop.
#include "app/panels/result_visualizer.h"

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/edit_actions.h"
#include "app/panels/editor_texts.h"
#include "app/panels/result_list.h"
#include "app/session.h"
#include "editor/scintilla_styles.h"
#include "editor/workbench_styles.h"
#include "foundation/callstack.h"
#include "platform/process_facts.h"
#include "tests/gui/result_test_fixture.h"
#include "tests/gui/run_until.h"

namespace {

constexpr int64_t v = gadget::ResultVisualizer;

TEST_F(ResultsTest, MatchesAlternateBetweenTheTwoYellows) {
    SetRegex("\\d+");
    SetSample("a1b22c333");
    SetGroupId(0);
    RefreshResultVisualizer();
    const int d = static_cast<int>(VisualizerDefaultStyle);
    const int m = static_cast<int>(MatchStyle);
    const int a = static_cast<int>(MatchAltStyle);
    EXPECT_EQ(Styles(v), (std::vector<int>{d, m, d, a, a, d, m, m, m}));
    EXPECT_EQ(Send(v, SCI_STYLEGETBACK, MatchStyle), 0x00FCFF);     // (255,252,0)
    EXPECT_EQ(Send(v, SCI_STYLEGETBACK, MatchAltStyle), 0x00D6FF);  // (255,214,0)
    EXPECT_EQ(Indicated(v, static_cast<int>(GroupIndicator)), std::vector<int>(9, 0));
}

// A refresh records its procedures on the call stack, but nothing per match, line or style run:
// a sample of a thousand matching lines costs it as many records as one of ten. (A record per
// match or line cost a large sample's refresh a twentieth of its time.)
TEST_F(ResultsTest, ARefreshRecordsNothingPerMatchOrLine) {
    SetRegex("\\d+");
    SetGroupId(0);
    auto recordsOfRefresh = [](int lines) {
        std::string sample;
        for (int i = 0; i < lines; ++i) sample += "line " + std::to_string(i) + "\n";
        SetSample(sample);
        testing_hooks::CountCallstackPushes(true);
        const uint64_t before = testing_hooks::CallstackPushes();
        FillResultList();
        RefreshResultVisualizer();
        const uint64_t pushes = testing_hooks::CallstackPushes() - before;
        testing_hooks::CountCallstackPushes(false);
        return pushes;
    };
    recordsOfRefresh(5);  // the first refresh meets every editor anew
    const uint64_t few = recordsOfRefresh(10);
    const uint64_t many = recordsOfRefresh(1000);
    EXPECT_LT(many, few + 50) << "ten lines: " << few;
}

TEST_F(ResultsTest, AChosenGroupAloneIsHighlighted) {
    SetRegex("(\\w)(\\d)");
    SetSample("a1 b2");
    SetGroupId(2);
    RefreshResultVisualizer();
    const int d = static_cast<int>(VisualizerDefaultStyle);
    EXPECT_EQ(Styles(v), (std::vector<int>{d, static_cast<int>(MatchStyle), d, d,
                                           static_cast<int>(MatchAltStyle)}));
}

TEST_F(ResultsTest, GroupViewsUnderlineEveryGroupOfEveryMatch) {
    for (int groupId : {-1, -2}) {
        SCOPED_TRACE(groupId);
        SetRegex("(\\w)(\\d)");
        SetSample("a1 b2");
        SetGroupId(groupId);
        RefreshResultVisualizer();
        const int d = static_cast<int>(VisualizerDefaultStyle);
        const int m = static_cast<int>(MatchStyle);
        const int a = static_cast<int>(MatchAltStyle);
        EXPECT_EQ(Styles(v), (std::vector<int>{m, m, d, a, a}));
        EXPECT_EQ(Indicated(v, static_cast<int>(GroupIndicator)),
                  (std::vector<int>{1, 1, 0, 1, 1}));
    }
}

TEST_F(ResultsTest, TheMatchPastTheStylingLimitStaysPlainButIsListed) {
    SetRegex("x");
    SetSample(std::string(1001, 'x'));
    FillResultList();
    RefreshResultVisualizer();
    EXPECT_EQ(tk::CountGadgetItems(gadget::ResultList), 1001);
    std::vector<int> styles = Styles(v);
    ASSERT_EQ(styles.size(), 1001u);
    EXPECT_EQ(styles[999], MatchAltStyle);
    EXPECT_EQ(styles[1000], VisualizerDefaultStyle);
}

TEST_F(ResultsTest, NormalizedSampleShowsLineFeedsOnly) {
    SetRegex("b");
    SetSample("a\r\nb\rc");
    SetNormalize(true);
    RefreshResultVisualizer();
    EXPECT_EQ(RawText(v), "a\nb\nc");
    EXPECT_EQ(Styles(v)[2], MatchStyle);
    SetNormalize(false);
    RefreshResultVisualizer();
    EXPECT_EQ(RawText(v), "a\r\nb\rc");
}

// A sample that looks like markup is still user text: shown unchanged, no styles declared from
// it, and the matches styled where they are.
TEST_F(ResultsTest, SampleBeginningWithBracesIsCopiedAsItIs) {
    const std::string sample = "{{{x:color:#ff0000}}}<x>7</x> 8";
    SetRegex("\\d");
    SetSample(sample);
    const int64_t styles = Scintilla_CountStyles(v);
    RefreshResultVisualizer();
    RefreshResultVisualizer();
    EXPECT_EQ(RawText(v), sample);
    EXPECT_EQ(Scintilla_CountStyles(v), styles);
    std::vector<int> got = Styles(v);
    EXPECT_EQ(got[sample.find('7')], MatchStyle);
    EXPECT_EQ(got[sample.find('8')], MatchAltStyle);
    EXPECT_EQ(got[sample.find('x')], VisualizerDefaultStyle);
}

TEST_F(ResultsTest, EmptyRegexEditorOrInvalidExpressionShowsPlainText) {
    SetRegex("a");
    Scintilla_SetPlainText(gadget::RegexEditor, "");
    SetSample("aaa");
    RefreshResultVisualizer();
    EXPECT_EQ(RawText(v), "aaa");
    EXPECT_EQ(Styles(v), std::vector<int>(3, static_cast<int>(VisualizerDefaultStyle)));
    SetRegex("a(");
    RefreshResultVisualizer();
    EXPECT_EQ(Styles(v), std::vector<int>(3, static_cast<int>(VisualizerDefaultStyle)));
}

// After an edit of the sample the visualizer sets only the stretch the edit changed (a key in a
// sample of many megabytes then costs no new copy of it), and ends holding exactly the searched
// text, styled and marked as a copy made anew would be: edits at the start, in the middle and at
// the end, multi-byte characters, CR LF, undo and redo, a large paste, a text set anew, the
// normalised form and a byte that is no text.
TEST_F(ResultsTest, TheVisualizerFollowsTheSamplesEditsExactly) {
    const int64_t e = gadget::SampleEditor;
    struct Step {
        const char* what;
        std::function<void()> edit;
        bool followed;  // only the changed stretch set, else the whole copy
    };
    auto insert = [e](int64_t at, std::string text) {
        return [e, at, text] { ScintillaSendText(e, SCI_INSERTTEXT, at, text); };
    };
    auto remove = [e](int64_t from, int64_t length) {
        return [e, from, length] { Send(e, SCI_DELETERANGE, from, length); };
    };
    const std::string large = [] {
        std::string text;
        for (int i = 0; text.size() < 200'000; ++i)
            text += "pasted line " + std::to_string(i) + "\r\n";
        return text;
    }();
    const std::vector<Step> steps = {
        {"a key at the start", insert(0, "7"), true},
        {"a character of two bytes in the middle", insert(9, "\xc3\xa9"), true},
        {"CR LF at the end", [&] { insert(Send(e, SCI_GETLENGTH), "\r\n42")(); }, true},
        {"a deletion across a line end", remove(16, 3), true},
        {"undone", [e] { Send(e, SCI_UNDO); }, true},
        {"redone", [e] { Send(e, SCI_REDO); }, true},
        {"a large paste in the middle",
         [&] {
             Send(e, SCI_SETSEL, 20, 25);
             ScintillaSendText(e, SCI_REPLACESEL, 0, large);
         },
         true},
        {"two edits apart",
         [&] {
             insert(3, "5 5")();
             remove(Send(e, SCI_GETLENGTH) - 3, 2)();
         },
         true},
        {"the whole text set anew",
         [] {
             SetSample(
                 "a1 b22\r\nc333 \xe2\x82\xac"
                 "4");
         },
         false},
        {"normalised", [] { SetNormalize(true); }, false},
        {"edited while normalised", insert(2, "\r\n9"), true},
        {"a lone CR", [&] { insert(Send(e, SCI_GETLENGTH) - 1, "\r")(); }, true},
        {"and an LF after it", [&] { insert(Send(e, SCI_GETLENGTH) - 1, "\n")(); }, true},
        {"the CR of a CR LF deleted", remove(2, 1), true},
        {"the last byte of a character of three changed",
         [&] {
             const auto at = static_cast<int64_t>(RawText(e).find("\xe2\x82\xac"));
             Send(e, SCI_SETTARGETRANGE, at + 2, at + 3);
             Send(e, SCI_REPLACETARGET, 1, reinterpret_cast<int64_t>("\xad"));
         },
         true},
        {"set anew again", [] { SetSample("x1\r\ny22 \xc3\xa9 z"); }, false},
        {"no longer normalised", [] { SetNormalize(false); }, false},
        {"edited again", insert(0, "8"), true},
        {"Load sample-data",
         [] {
             const std::string path = tk::HomeDirectory() + "loaded sample.txt";
             std::ofstream(path, std::ios::binary) << "from a file: 1\r\n22 \xc3\xa9";
             tk::testing::QueueRequesterAnswer(path);
             LoadSampleDataFromFile();
         },
         false},
        {"edited after the load", insert(5, "3"), true},
        {"a session opened",
         [&] {
             SessionFilePath = tk::HomeDirectory() + "follow.session";
             SaveSession();
             insert(0, "44")();
             RefreshResultVisualizer();
             LoadSession();
         },
         false},
        {"edited after the session", [&] { insert(Send(e, SCI_GETLENGTH), "5")(); }, true},
        {"a byte that is no text", insert(4, "\xff"), false},
        {"edited while it is there", insert(0, "1"), false},
    };
    SetRegex("(\\d)(\\d*)");
    SetGroupId(-1);
    SetNormalize(false);
    SetSample("line 1 with 22\r\nline 333\n\xe2\x82\xac 4444 end");
    RefreshResultVisualizer();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.edit();
        Scintilla_TakeChangedStretch(v);
        RefreshResultVisualizer();
        const ScintillaChangedStretch set = Scintilla_TakeChangedStretch(v);
        const std::string searched = SearchedSampleText();
        EXPECT_EQ(RawText(v), searched);
        // Set in whole characters: the copy's bytes stay its text.
        EXPECT_TRUE(Scintilla_IsPlainText(v));
        EXPECT_EQ(set.end - set.start < static_cast<int64_t>(searched.size()), step.followed)
            << set.start << " to " << set.end << " of " << searched.size();
        // The same styles and marks as a copy made anew.
        const std::vector<int> styles = Styles(v);
        const std::vector<int> marks = Indicated(v, static_cast<int>(GroupIndicator));
        Scintilla_SetReadonly(v, 0);
        Scintilla_SetPlainText(v, "");
        Scintilla_SetReadonly(v, 1);
        RefreshResultVisualizer();
        EXPECT_EQ(RawText(v), searched);
        EXPECT_EQ(Styles(v), styles);
        EXPECT_EQ(Indicated(v, static_cast<int>(GroupIndicator)), marks);
    }
}

TEST_F(ResultsTest, AnEditTravelsThroughTheLoopToTheListAndTheVisualizer) {
    const std::vector<std::string> expected{"1", "22"};
    SetSample("n=1 m=22");
    Scintilla_SetPlainText(gadget::RegexEditor, "\\d+");
    // Still debounced once the loop has taken the edit: the refresh waits for its timer, which
    // fires about a second after the last change.
    testwait::RunPassesUntil([] { return tk::HasWindowTimer(gadget::MainWindow, 2); });
    ASSERT_TRUE(tk::HasWindowTimer(gadget::MainWindow, 2));
    EXPECT_NE(ItemTexts(), expected);
    testwait::RunPassesUntil([&] { return ItemTexts() == expected; });
    ASSERT_EQ(ItemTexts(), expected);
    ASSERT_EQ(RawText(v), "n=1 m=22");
    std::vector<int> styles = Styles(v);
    ASSERT_EQ(styles.size(), 8u);
    EXPECT_EQ(styles[2], MatchStyle);
    EXPECT_EQ(styles[6], MatchAltStyle);
    EXPECT_EQ(styles[0], VisualizerDefaultStyle);
}

}  // namespace
