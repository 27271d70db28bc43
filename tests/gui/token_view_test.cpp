// The token tree gadget and the regex editor's colours after tokenizing: items with their texts,
// sub-levels, colours and expansion, and the style of every character of the expression.
#include "app/panels/token_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/event_loop.h"
#include "editor/scintilla_styles.h"
#include "regex/token_explain.h"
#include "tests/gui/workbench_fixture.h"

namespace {

// Expected item colours as TokenRgb builds them, so they compare directly with the int64_t values
// GetGadgetItemColor returns.
constexpr int64_t kBlack = TokenRgb(0, 0, 0);
constexpr int64_t kWhite = TokenRgb(255, 255, 255);
constexpr int64_t kGrey = TokenRgb(128, 128, 128);
constexpr int64_t kGreen = TokenRgb(184, 245, 93);
constexpr int64_t kBlue = TokenRgb(183, 223, 249);
constexpr int64_t kPink = TokenRgb(229, 169, 238);
constexpr int64_t kPaleGreen = TokenRgb(215, 249, 163);
constexpr int64_t kGold = TokenRgb(255, 215, 0);
constexpr int64_t kRed = TokenRgb(255, 0, 0);
constexpr int64_t kDarkRed = TokenRgb(165, 0, 0);

// A style no token uses: characters no token styles keep it.
constexpr int kUntouched = SequenceTokenStyle;

// One expected row of the token tree, compared with the gadget's item at the same index. The level
// is the value TreeLevels reports for that item.
struct ExpectedItem {
    const char* text;
    int level;
    int64_t front;
    int64_t back;
    int state;  // tk::ItemExpanded, tk::ItemCollapsed, or 0 for an item without children
};

// Fixture on the running workbench. Its helpers tokenize an expression, click the ShowTokens box
// and read the tree back.
class TokenViewTest : public WorkbenchTest {
  protected:
    // Sets the expression with every character in kUntouched and tokenizes it.
    static void Tokenize(const std::string& expression) {
        SetRegex(expression);
        // This runs after SetRegex, so the fill covers the expression's characters. Any character
        // the tokenizer leaves alone still reads kUntouched afterwards, which lets the style
        // tables below tell unstyled characters apart.
        Scintilla_StyleAll(gadget::RegexEditor, kUntouched);
        TokenizeRegex();
    }
    // The box's click through the loop, with every pass it takes.
    static void ClickShowTokens() {
        // The click is posted as a gadget event of the main window. Passes then run until the
        // queue is empty, so any event posted while handling it is also handled before the caller
        // checks.
        tk::PostEvent(tk::EventGadget, gadget::MainWindow, gadget::ShowTokens,
                      tk::EventTypeLeftClick);
        while (tk::QueuedEventCount() > 0) RunEventLoopPass();
    }
    // Collects every item text in index order, so a whole tree compares in one EXPECT_EQ. An empty
    // tree gives an empty vector.
    static std::vector<std::string> ItemTexts() {
        std::vector<std::string> texts;
        for (int i = 0; i < tk::CountGadgetItems(gadget::TokenTree); ++i) {
            texts.push_back(tk::GetGadgetItemText(gadget::TokenTree, i));
        }
        return texts;
    }
};

// One expression covers a passive group with alternation, a class, hex and octal escapes, a
// control escape with a count, a negated class, a quantified group, anchors and a trailing branch.
// The tree and the editor styles are both checked against it.
TEST_F(TokenViewTest, EveryTokenKindGetsItsItemColoursExpansionAndEditorStyles) {
    // These are C++ escapes, so the editor receives single backslashes: "\\d" arrives as \d and
    // "\\x41" as \x41.
    Tokenize("(?:ab|\\d+?)[a-c]\\x41\\O101*\\t{2}[^\\s]?(x)*^yz$|q");
    // Rows follow the tree's item indices from 0. Group headers and their branches are grey on
    // white and expanded. Strings are collapsed, with one child per character. The top-level "|"
    // ends the tree with a single "Parsing error!" item, so "q" gets no item.
    const ExpectedItem expected[] = {
        {"Treat as passive group and ...", 0, kGrey, kWhite, tk::ItemExpanded},
        {"match this sequence ...", 1, kGrey, kWhite, tk::ItemExpanded},
        {"Match the string \":ab\"", 2, kBlack, kGreen, tk::ItemCollapsed},
        {"Match the character ':'", 3, kBlack, kGreen, 0},
        {"Match the character 'a'", 3, kBlack, kGreen, 0},
        {"Match the character 'b'", 3, kBlack, kGreen, 0},
        {"OR match this sequence ...", 1, kGrey, kWhite, tk::ItemExpanded},
        {"Match any digit character at a minimum of 1 and a maximum of unlimited number of "
         "times (ungreedy)",
         2, kBlack, kBlue, 0},
        {"Match a character in (a-c)", 0, kBlack, kPaleGreen, 0},
        {"Match the hexadecimal character '41'", 0, kBlack, kPink, 0},
        {"Match the octal character '101' an unlimited number of times (greedy)", 0, kBlack, kPink,
         0},
        {"Match the tab character 2 times (greedy)", 0, kBlack, kBlue, 0},
        {"Match a character not in (*any white-space character*) at a minimum of 0 and a "
         "maximum of 1 number of times (greedy)",
         0, kDarkRed, kPaleGreen, 0},
        {"Treat as group and ...", 0, kGrey, kWhite, tk::ItemExpanded},
        {"match this sequence ...", 1, kGrey, kWhite, tk::ItemExpanded},
        {"Match the character 'x'", 2, kBlack, kGreen, 0},
        {"... an unlimited number of times (greedy)", 0, kGrey, kWhite, 0},
        {"Match the start of a line", 0, kBlack, kGold, 0},
        {"Match the string \"yz\"", 0, kBlack, kGreen, tk::ItemCollapsed},
        {"Match the character 'y'", 1, kBlack, kGreen, 0},
        {"Match the character 'z'", 1, kBlack, kGreen, 0},
        {"Match the end of a line", 0, kBlack, kGold, 0},
        {"Parsing error!", 0, kWhite, kRed, 0},
    };
    const int tree = gadget::TokenTree;
    // This is an assertion so the loop below never reads an item index the tree lacks.
    ASSERT_EQ(tk::CountGadgetItems(tree), static_cast<int>(std::size(expected)));
    const std::vector<int> levels = TreeLevels();
    // The levels come from a separate call, so their count is checked too, keeping levels[i] in
    // range.
    ASSERT_EQ(levels.size(), std::size(expected));
    for (int i = 0; i < static_cast<int>(std::size(expected)); ++i) {
        // Labels each failure with the row index.
        SCOPED_TRACE(i);
        const ExpectedItem& e = expected[i];
        EXPECT_EQ(tk::GetGadgetItemText(tree, i), e.text);
        EXPECT_EQ(levels[static_cast<size_t>(i)], e.level);
        EXPECT_EQ(tk::GetGadgetItemColor(tree, i, tk::ItemFrontColor), e.front);
        EXPECT_EQ(tk::GetGadgetItemColor(tree, i, tk::ItemBackColor), e.back);
        EXPECT_EQ(tk::GetGadgetItemState(tree, i), e.state);
    }
    EXPECT_EQ(tk::GetGadgetState(tree), -1);

    // The short name keeps the per-byte table below aligned.
    const int u = kUntouched;
    // There is one entry per byte of the expression, in order. For example, "\x41" takes four
    // HexTokenStyle entries, and "\O101*" takes five OctalTokenStyle entries and then one
    // OctalQuantifierStyle. Group parentheses, the "(?" prefix and the "|" inside the first group
    // keep kUntouched. The top-level "|" takes ErrorTokenStyle.
    const std::vector<int> styles = {
        u,
        u,  // "(?" of the passive group
        StringTokenStyle,
        StringTokenStyle,
        StringTokenStyle,  // ":ab"
        u,                 // "|"
        CharTypeTokenStyle,
        CharTypeTokenStyle,  // "\d"
        CharTypeQuantifierStyle,
        CharTypeQuantifierStyle,  // "+?"
        u,                        // ")"
        ClassTokenStyle,
        ClassTokenStyle,
        ClassTokenStyle,
        ClassTokenStyle,
        ClassTokenStyle,
        HexTokenStyle,
        HexTokenStyle,
        HexTokenStyle,
        HexTokenStyle,
        OctalTokenStyle,
        OctalTokenStyle,
        OctalTokenStyle,
        OctalTokenStyle,
        OctalTokenStyle,
        OctalQuantifierStyle,
        ControlEscapeTokenStyle,
        ControlEscapeTokenStyle,
        ControlEscapeQuantifierStyle,
        ControlEscapeQuantifierStyle,
        ControlEscapeQuantifierStyle,
        NegatedClassTokenStyle,
        NegatedClassTokenStyle,
        NegatedClassTokenStyle,
        NegatedClassTokenStyle,
        NegatedClassTokenStyle,
        ClassQuantifierStyle,
        u,
        LiteralTokenStyle,
        u,                     // "(x)"
        QuantifierTokenStyle,  // "*" after the group
        AnchorTokenStyle,
        StringTokenStyle,
        StringTokenStyle,
        AnchorTokenStyle,
        ErrorTokenStyle,
        u,  // "q" is not scanned after the error
    };
    // The whole vector is compared, so a styled byte beyond the expression or a missing one fails
    // as well.
    EXPECT_EQ(Styles(gadget::RegexEditor), styles);
}

// Two nested groups, with an alternation inside the inner one.
TEST_F(TokenViewTest, NestedGroupsShowExpandedDownToTheirLeaves) {
    // Each branch is expanded before the group that holds it: all must end up open.
    Tokenize("((a|b)c)");
    const int tree = gadget::TokenTree;
    EXPECT_EQ(ItemTexts(),
              (std::vector<std::string>{"Treat as group and ...", "match this sequence ...",
                                        "Treat as group and ...", "match this sequence ...",
                                        "Match the character 'a'", "OR match this sequence ...",
                                        "Match the character 'b'", "Match the character 'c'"}));
    // Each group adds two levels: its header and its branch. For example, 'a' sits at 4, under the
    // inner header at 2 and its branch at 3, while 'c' sits at 2 under the outer branch.
    EXPECT_EQ(TreeLevels(), (std::vector<int>{0, 1, 2, 3, 4, 3, 4, 2}));
    // Indices 0, 1, 2, 3 and 5 are the headers and branches, the only items with children. The
    // leaves 4, 6 and 7 are not checked here.
    for (int i : {0, 1, 2, 3, 5}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tk::GetGadgetItemState(tree, i), tk::ItemExpanded);
    }
}

TEST_F(TokenViewTest, ACollapsedStringInsideAGroupStaysCollapsed) {
    Tokenize("(xab)");
    const int tree = gadget::TokenTree;
    // Six items: the group header, its branch, the string, and one child each for x, a and b.
    ASSERT_EQ(tk::CountGadgetItems(tree), 6);
    EXPECT_EQ(tk::GetGadgetItemText(tree, 2), "Match the string \"xab\"");
    EXPECT_EQ(tk::GetGadgetItemState(tree, 0), tk::ItemExpanded);
    EXPECT_EQ(tk::GetGadgetItemState(tree, 1), tk::ItemExpanded);
    // The string stays collapsed even though the group and branch around it are open.
    EXPECT_EQ(tk::GetGadgetItemState(tree, 2), tk::ItemCollapsed);
}

TEST_F(TokenViewTest, EachTokenizingReplacesTheTreeAndTheItems) {
    Tokenize("a(b)");
    // TokenTreeRoot holds the tree from the last tokenizing. "a(b)" gives 4 items: 'a', the group
    // header, its branch and 'b'.
    ASSERT_NE(TokenTreeRoot, nullptr);
    EXPECT_EQ(tk::CountGadgetItems(gadget::TokenTree), 4);
    Tokenize("z");
    // The new tree holds nothing of the old one (whose address may be handed out again).
    ASSERT_NE(TokenTreeRoot, nullptr);
    // The check is by content, not by pointer, since the old root's address may come back. No
    // top-level child's text may contain a, b, ( or ).
    for (const auto& child : TokenTreeRoot->children) {
        EXPECT_EQ(child->text.find_first_of("ab()"), std::string::npos) << child->text;
    }
    EXPECT_EQ(ItemTexts(), (std::vector<std::string>{"Match the character 'z'"}));
    EXPECT_EQ(TokenListDepth, 0);
    // An empty expression still leaves a root, which the next line dereferences, but with no
    // children and no tree items.
    Tokenize("");
    EXPECT_TRUE(TokenTreeRoot->children.empty());
    EXPECT_EQ(tk::CountGadgetItems(gadget::TokenTree), 0);
}

TEST_F(TokenViewTest, StylesCoverOnlyTheCharactersTheExpressionHas) {
    // Escapes keep their fixed length past the end; only existing characters take the style.
    struct Case {
        const char* expression;
        std::vector<int> styles;
    };
    // Each case ends inside an escape, class or count. "a\x4" gives hex style to the three bytes
    // left of a four-byte escape. "[ab" gives all three bytes class style. "x{2" gives the count's
    // two bytes LiteralQuantifierStyle.
    const Case cases[] = {
        {"a\\x4", {LiteralTokenStyle, HexTokenStyle, HexTokenStyle, HexTokenStyle}},
        {"\\O1", {OctalTokenStyle, OctalTokenStyle, OctalTokenStyle}},
        {"[ab", {ClassTokenStyle, ClassTokenStyle, ClassTokenStyle}},
        {"x{2", {LiteralTokenStyle, LiteralQuantifierStyle, LiteralQuantifierStyle}},
        {"\xC3\xA9\\d",
         {LiteralTokenStyle, LiteralTokenStyle, CharTypeTokenStyle,
          CharTypeTokenStyle}},  // bytes: the two of "é" share its style
    };
    // Each case tokenizes afresh, and the full comparison also checks that no byte past the end is
    // styled.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        Tokenize(c.expression);
        EXPECT_EQ(Styles(gadget::RegexEditor), c.styles);
    }
}

TEST_F(TokenViewTest, ShowTokensPrefixesTheTokenTextAndTheBoxStoresThePreference) {
    // With show_tokens at 1, each token's item starts with the token and " = ". Branch items such
    // as "match this sequence ..." carry no prefix.
    Preferences.show_tokens = 1;
    Tokenize("a(b|c)");
    EXPECT_EQ(ItemTexts(), (std::vector<std::string>{
                               "a = Match the character 'a'", "( = Treat as group and ...",
                               "match this sequence ...", "b = Match the character 'b'",
                               "| = OR match this sequence ...", "c = Match the character 'c'"}));

    // Unticking the box through the loop stores 0 and explains the expression again.
    tk::SetGadgetState(gadget::ShowTokens, 0);
    // Dropping queued events leaves only this click for ClickShowTokens to handle.
    tk::FlushEvents();
    // Cleared first, so a false value afterwards shows the click tokenized directly and left no
    // check pending. Item 0 losing its prefix confirms the tree was rebuilt.
    RegexCheckPending = false;
    ClickShowTokens();
    EXPECT_EQ(Preferences.show_tokens, 0);
    EXPECT_FALSE(RegexCheckPending);
    EXPECT_EQ(tk::GetGadgetItemText(gadget::TokenTree, 0), "Match the character 'a'");

    // Ticking the box again stores 1 and brings the prefix back.
    tk::SetGadgetState(gadget::ShowTokens, 1);
    ClickShowTokens();
    EXPECT_EQ(Preferences.show_tokens, 1);
    EXPECT_EQ(tk::GetGadgetItemText(gadget::TokenTree, 0), "a = Match the character 'a'");
}

// The start-up explains the session's expression before the first event; the first passes of the
// loop find nothing new to check, so the tree is not made a second time.
TEST_F(TokenViewTest, TheStartUpTokenizesOnceAndTheFirstPassesDoNotAgain) {
    // Closes the fixture's windows so StartUp opens its own.
    CloseAllWindows();
    // The counter is a running total, so only differences from this value are checked.
    const uint64_t before = testing_hooks::TokenizeRegexCount();
    // StartUp gets argc 1 and a null-terminated argv holding only the program name.
    char arg0[] = "tekavo";
    char* argv[] = {arg0, nullptr};
    {
        newsclose::NewsCloser closer;
        ASSERT_TRUE(StartUp(1, argv));
    }
    // StartUp itself tokenizes exactly once and leaves no check pending.
    EXPECT_EQ(testing_hooks::TokenizeRegexCount(), before + 1);
    EXPECT_FALSE(RegexCheckPending);
    ASSERT_TRUE(workbench_test::RunUntilSettled());
    // The count does not rise while the loop settles, so those passes do not rebuild the tree.
    EXPECT_EQ(testing_hooks::TokenizeRegexCount(), before + 1);
    // A change of the expression still brings the check.
    SetRegex("(a)");
    ASSERT_TRUE(workbench_test::RunUntilSettled());
    EXPECT_EQ(testing_hooks::TokenizeRegexCount(), before + 2);
    EXPECT_EQ(tk::CountGadgetItems(gadget::TokenTree), 3);
}

}  // namespace
