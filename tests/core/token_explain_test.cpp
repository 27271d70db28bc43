// The explanation of token trees: item texts, levels, colours and expansion, the editor
// style runs, and the colour and style tables.
#include "regex/token_explain.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/process_facts.h"
#include "regex/tokenizer.h"

namespace {

// Builds the tree for an expression, explains it and returns only the explanation. The length
// handed over comes from CountCodePoints, so "é" counts as one character, matching the code-point
// positions the tree stores.
TokenExplanation Explain(const std::string& expression, bool showTokens = false) {
    ExplainOptions options;
    options.showTokens = showTokens;
    // root owns the whole tree and frees it when Explain returns, which is why every item's token
    // pointer is cleared before the copy leaves; callers must never follow item.token.
    std::unique_ptr<TokenNode> root = BuildTokenTree(expression);
    TokenExplanation out = ExplainTokenTree(*root, CountCodePoints(expression), options);
    for (TokenTreeItem& item : out.items) item.token = nullptr;  // the tree dies here
    return out;
}

// One line per item: the sub-level, the text, and "+" for expanded or "-" for collapsed.
std::vector<std::string> ItemLines(const TokenExplanation& explanation) {
    std::vector<std::string> lines;
    for (const TokenTreeItem& item : explanation.items) {
        // The sub-level comes first so nesting reads off each line, e.g. "2 Match the character
        // 'a'" for a literal inside a branch inside a group.
        std::string line = std::to_string(item.subLevel) + " " + item.text;
        // An item whose expansion is neither Expanded nor Collapsed gets no mark, so plain leaves
        // such as a single literal end with their text.
        if (item.expansion == ItemExpansion::Expanded) line += " +";
        if (item.expansion == ItemExpansion::Collapsed) line += " -";
        lines.push_back(line);
    }
    return lines;
}

// One row of the table: the expression, whether each description is prefixed by the token's own
// text and " = ", and the exact ItemLines expected.
struct DescribeCase {
    const char* expression;
    bool showTokens;
    std::vector<std::string> items;
};

// Lets gtest name a failing row by its expression and the token flag instead of dumping the
// struct's bytes.
void PrintTo(const DescribeCase& c, std::ostream* os) {
    *os << '"' << c.expression << '"' << (c.showTokens ? " with tokens" : "");
}

class DescribeTable : public ::testing::TestWithParam<DescribeCase> {};

TEST_P(DescribeTable, GivesItems) {
    const DescribeCase& c = GetParam();
    EXPECT_EQ(ItemLines(Explain(c.expression, c.showTokens)), c.items);
}

// Worked points from the rows: "x{1}" adds no quantity text, while the ungreedy "x{1}?" still says
// "1 times"; a top-level "|" turns into a "Parsing error!" item; a String row is Collapsed ("-")
// over its literals one level down, while group and branch rows are Expanded ("+").
const DescribeCase kDescribeCases[] = {
    {"", false, {}},
    {"a*", false, {"0 Match the character 'a' an unlimited number of times (greedy)"}},
    {"\\d+?",
     false,
     {"0 Match any digit character at a minimum of 1 and a maximum of unlimited number of times "
      "(ungreedy)"}},
    {"x{3}", false, {"0 Match the character 'x' 3 times (greedy)"}},
    {"x{1}", false, {"0 Match the character 'x'"}},
    {"x{1}?", false, {"0 Match the character 'x' 1 times (ungreedy)"}},
    {"x?",
     false,
     {"0 Match the character 'x' at a minimum of 0 and a maximum of 1 number of times (greedy)"}},
    {"x{2,}",
     false,
     {"0 Match the character 'x' at a minimum of 2 and a maximum of unlimited number of times "
      "(greedy)"}},
    {"[^a-z\\d_.]", false, {"0 Match a character not in (a-z,*any digit character*,'_','.')"}},
    {"[a\\x41\\O101\\s\\S\\c\\D\\w\\W\\n\\r\\t\\v\\f\\a\\e-\xC3\xA9]",
     false,
     {"0 Match a character in (a,0x41,o101,*any white-space character*,*anything but a "
      "white-space character*,*any control-character*,*anything but a digit character*,*any "
      "word character*,*anything but a word character*,*new-line*,*carriage-return*,*tab*,"
      "*vertical-tab*,*form-feed*,*alarm*,*escape*,'-',\'\xC3\xA9\')"}},
    {"[\\", false, {"0 Match a character in ('')"}},
    {"ab",
     false,
     {"0 Match the string \"ab\" -", "1 Match the character 'a'", "1 Match the character 'b'"}},
    {"(a|b)c",
     false,
     {"0 Treat as group and ... +", "1 match this sequence ... +", "2 Match the character 'a'",
      "1 OR match this sequence ... +", "2 Match the character 'b'", "0 Match the character 'c'"}},
    // The "?" of "(?:" at the very start makes the group passive and has no item.
    {"(?:a)",
     false,
     {"0 Treat as passive group and ... +", "1 match this sequence ... +",
      "2 Match the string \":a\" -", "3 Match the character ':'", "3 Match the character 'a'"}},
    // Elsewhere it is a quantifier of its own.
    {"x(?=y)",
     false,
     {"0 Match the character 'x'", "0 Treat as group and ... +", "1 match this sequence ... +",
      "2 ... at a minimum of 0 and a maximum of 1 number of times (greedy)",
      "2 Match the string \"=y\" -", "3 Match the character '='", "3 Match the character 'y'"}},
    {"?a", false, {"0 Match the character 'a'"}},
    {"(a)*",
     false,
     {"0 Treat as group and ... +", "1 match this sequence ... +", "2 Match the character 'a'",
      "0 ... an unlimited number of times (greedy)"}},
    {"a|b", false, {"0 Match the character 'a'", "0 Parsing error!"}},
    {"^a*$",
     false,
     {"0 Match the start of a line",
      "0 Match the character 'a' an unlimited number of times (greedy)",
      "0 Match the end of a line"}},
    {"^+",
     false,
     {"0 Match the start of a line",
      "0 ... at a minimum of 1 and a maximum of unlimited number of times (greedy)"}},
    {"\\x41\\O101?.\\n\\e",
     false,
     {"0 Match the hexadecimal character '41'",
      "0 Match the octal character '101' at a minimum of 0 and a maximum of 1 number of times "
      "(greedy)",
      "0 Match any character", "0 Match the new-line character", "0 Match the escape character"}},
    // A quantified literal after a class or a character type is not part of a string.
    {"[0-9]px?",
     false,
     {"0 Match a character in (0-9)", "0 Match the character 'p'",
      "0 Match the character 'x' at a minimum of 0 and a maximum of 1 number of times (greedy)"}},
    {".ab*",
     false,
     {"0 Match any character", "0 Match the character 'a'",
      "0 Match the character 'b' an unlimited number of times (greedy)"}},
    // "Show tokens": every description but those of quantifiers and first branches.
    {"a", true, {"0 a = Match the character 'a'"}},
    {"a+",
     true,
     {"0 a = Match the character 'a' at a minimum of 1 and a maximum of unlimited number of "
      "times (greedy)"}},
    {"(a|\\.b)",
     true,
     {"0 ( = Treat as group and ... +", "1 match this sequence ... +",
      "2 a = Match the character 'a'", "1 | = OR match this sequence ... +",
      "2 \\.b = Match the string \".b\" -", "3 \\. = Match the character '.'",
      "3 b = Match the character 'b'"}},
    {"(?:x)",
     true,
     {"0 ( = Treat as passive group and ... +", "1 match this sequence ... +",
      "2 :x = Match the string \":x\" -", "3 : = Match the character ':'",
      "3 x = Match the character 'x'"}},
    {"[^\\d]*)",
     true,
     {"0 [^\\d] = Match a character not in (*any digit character*) an unlimited number of times "
      "(greedy)",
      "0 ) = Parsing error!"}},
};

// Runs GivesItems once for each row of kDescribeCases.
INSTANTIATE_TEST_SUITE_P(Expressions, DescribeTable, ::testing::ValuesIn(kDescribeCases));

// Style runs as "style@start:length", in the order they are applied.
std::vector<std::string> StyleLines(const std::string& expression) {
    // Style runs start at zero, one less than the one-based tree positions, so "a*" gives "2@0:1"
    // for the literal and "14@1:1" for its star.
    std::vector<std::string> lines;
    for (const TokenStyleRun& run : Explain(expression).styles)
        lines.push_back(std::to_string(run.style) + "@" + std::to_string(run.start) + ":" +
                        std::to_string(run.length));
    return lines;
}

TEST(TokenExplain, StylesTokenCharactersInOrder) {
    using V = std::vector<std::string>;
    // The quantifier takes the grey style named after the token before it.
    EXPECT_EQ(StyleLines("a*"), (V{"2@0:1", "14@1:1"}));
    // Traced: "[^x]" is style 5 over 0:4 and its "+" is 16 at 4; "\d" is 3 over 5:2 and its "?" is
    // 15; "\x41" is 6 over 8:4 and its "*" is 17; "\O101" is 7 over 13:5 and its "*" is 18; "\t"
    // is 12 over 19:2 and "{2}" is 19 over 21:3. Each token kind has its own quantifier style.
    EXPECT_EQ(StyleLines("[^x]+\\d?\\x41*\\O101*\\t{2}"),
              (V{"5@0:4", "16@4:1", "3@5:2", "15@7:1", "6@8:4", "17@12:1", "7@13:5", "18@18:1",
                 "12@19:2", "19@21:3"}));
    // A string styles its whole range over what its literals gave.
    EXPECT_EQ(StyleLines("ab"), (V{"2@0:1", "2@1:1", "13@0:2"}));
    // Group parentheses and bars stay unstyled; a quantifier of its own is plain grey.
    EXPECT_EQ(StyleLines("(a|b)*"), (V{"2@1:1", "2@3:1", "11@5:1"}));
    // The "|" at the top level is an error token and gets style 8; "^" takes the anchor style 1.
    EXPECT_EQ(StyleLines("^a|b"), (V{"1@0:1", "2@1:1", "8@2:1"}));
    // The passive-group "?" styles nothing.
    EXPECT_EQ(StyleLines("(?:"), (V{"2@2:1"}));
}

// Tokens whose length reaches past the end of the expression keep it in the tree but style
// only the characters there are.
TEST(TokenExplain, StylesOnlyExistingCharacters) {
    using V = std::vector<std::string>;
    // A lone backslash is a token of length 2 in the tree, but only one character exists, so only
    // 0:1 is styled.
    EXPECT_EQ(StyleLines("\\"), (V{"2@0:1"}));
    // "[ab" is a length-4 token at tree position 2, one past the end, so it is styled as 1:3.
    EXPECT_EQ(StyleLines("x[ab"), (V{"2@0:1", "4@1:3"}));
    EXPECT_EQ(StyleLines("\\x4"), (V{"6@0:3"}));
    EXPECT_EQ(StyleLines("a\\"), (V{"2@0:1", "2@1:1", "13@0:2"}));

    // These calls show the arguments as a one-based position, a length and the code-point count.
    // Position 0, a position past the end or a zero length give no range.
    EXPECT_FALSE(ClampTokenRange(0, 0, 5));
    EXPECT_FALSE(ClampTokenRange(6, 1, 5));
    EXPECT_FALSE(ClampTokenRange(1, 0, 5));
    // Position 4 becomes index 3, and of the 9 characters asked for, only the 2 up to the count of
    // 5 remain.
    const auto range = ClampTokenRange(4, 9, 5);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->start, 3);
    EXPECT_EQ(range->length, 2);
}

// A string of more characters than it lists: its own row holds them all, the rows below it the
// listed ones and then one row that says more follow; the editor is styled over the whole string.
TEST(TokenExplain, ALongStringListsItsFirstCharactersAndSaysMoreFollow) {
    // kStringListedLiterals is how many literal rows a String lists below itself.
    const size_t listed = kStringListedLiterals;
    const std::string expression = "(" + std::string(listed + 1000, 'a') + ")x";
    const TokenExplanation e = Explain(expression);
    const std::vector<std::string> lines = ItemLines(e);
    // Two rows for the group and its branch, one for the String, the listed literals, the row
    // saying more follow, and the final 'x'.
    ASSERT_EQ(lines.size(), 2 + 1 + listed + 1 + 1);
    EXPECT_EQ(lines[0], "0 Treat as group and ... +");
    EXPECT_EQ(lines[2], "2 Match the string \"" + std::string(listed + 1000, 'a') + "\" -");
    for (size_t i = 0; i < listed; ++i) ASSERT_EQ(lines[3 + i], "3 Match the character 'a'") << i;
    // The ellipsis row sits at the literals' level and takes a literal's colours: front level 1
    // and the literal background.
    EXPECT_EQ(lines[3 + listed], "3 \u2026");
    EXPECT_EQ(e.items[3 + listed].frontColor, GetTokenFrontColor(TokenLiteral, 1));
    EXPECT_EQ(e.items[3 + listed].backColor, GetTokenBackColor(TokenLiteral));
    EXPECT_EQ(lines.back(), "0 Match the character 'x'");
    // The parentheses are unstyled, so after merging only two runs remain: one String run from
    // index 1 over all the 'a' characters, including those not listed, and the literal run of 'x'.
    const std::vector<TokenStyleRun> merged =
        MergedStyleRuns(e.styles, CountCodePoints(expression));
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0].start, 1);
    EXPECT_EQ(merged[0].length, static_cast<int64_t>(listed + 1000));
    EXPECT_EQ(merged[0].style, StringTokenStyle);
    EXPECT_EQ(merged[1].style, LiteralTokenStyle);
}

TEST(TokenExplain, GivesItemsTheirKindsColours) {
    // Seven items: the group, its branch, the literal, the negated class, the digit type, the
    // group's "+" as an item of its own, and the top-level "|" as an error.
    const TokenExplanation e = Explain("(a[^b]\\d)+|");
    ASSERT_EQ(e.items.size(), 7u);
    const int64_t grey = TokenRgb(128, 128, 128), white = TokenRgb(255, 255, 255);
    auto colours = [&](size_t i) { return std::pair(e.items[i].frontColor, e.items[i].backColor); };
    EXPECT_EQ(colours(0), std::pair(grey, white));                                   // group
    EXPECT_EQ(colours(1), std::pair(grey, white));                                   // branch
    EXPECT_EQ(colours(2), std::pair(int64_t{0}, TokenRgb(184, 245, 93)));            // literal
    EXPECT_EQ(colours(3), std::pair(TokenRgb(165, 0, 0), TokenRgb(215, 249, 163)));  // [^
    EXPECT_EQ(colours(4), std::pair(int64_t{0}, TokenRgb(183, 223, 249)));           // \d
    // A quantifier after a group has no token to take colours from, so it is grey on white like
    // the group rows.
    EXPECT_EQ(colours(5), std::pair(grey, white));                                   // "+" alone
    EXPECT_EQ(colours(6), std::pair(white, TokenRgb(255, 0, 0)));                    // error
    // A String row takes the literal colours: black text on the literal background.
    const TokenExplanation s = Explain("ab");
    EXPECT_EQ(s.items[0].backColor, TokenRgb(184, 245, 93));
    EXPECT_EQ(s.items[0].frontColor, 0);
}

TEST(TokenExplain, ColourTable) {
    // The packed value equals TokenRgb(184, 245, 93), so TokenRgb puts red in the lowest byte and
    // blue in the highest.
    EXPECT_EQ(GetTokenBackColor(TokenLiteral), 0x5DF5B8);
    EXPECT_EQ(GetTokenBackColor(TokenHex), TokenRgb(229, 169, 238));
    EXPECT_EQ(GetTokenBackColor(TokenOctal), TokenRgb(229, 169, 238));
    EXPECT_EQ(GetTokenBackColor(TokenCharType), TokenRgb(183, 223, 249));
    EXPECT_EQ(GetTokenBackColor(TokenControlEscape), TokenRgb(183, 223, 249));
    EXPECT_EQ(GetTokenBackColor(TokenAnchor), TokenRgb(255, 215, 0));
    // Level 2 is the front colour of a negated class, the same as TokenRgb(165, 0, 0); level 1
    // leaves the text black.
    EXPECT_EQ(GetTokenFrontColor(TokenClass, 1), 0);
    EXPECT_EQ(GetTokenFrontColor(TokenClass, 2), 0x0000A5);
    EXPECT_EQ(GetTokenFrontColor(TokenError, 1), 0xFFFFFF);
    // Kinds 0 and 13 are outside the table and give 0 for both colours.
    EXPECT_EQ(GetTokenBackColor(0), 0);
    EXPECT_EQ(GetTokenBackColor(13), 0);
    EXPECT_EQ(GetTokenFrontColor(13, 1), 0);
}

TEST(TokenExplain, RegexEditorStyleTable) {
    // The table is indexed by style number, and every entry's style equals its index, so
    // styles[SomeStyle] finds the entry for that style.
    const auto& styles = RegexEditorStyles();
    for (int i = 0; i < kRegexStyleCount; ++i) EXPECT_EQ(styles[i].style, i);
    EXPECT_STREQ(styles[0].name, "RegexDefaultStyle");
    EXPECT_EQ(styles[RegexDefaultStyle].frontColor, 0);
    // The default style leaves the background as tk::kNone rather than setting a colour.
    EXPECT_EQ(styles[RegexDefaultStyle].backColor, tk::kNone);
    EXPECT_EQ(styles[NegatedClassTokenStyle].frontColor, TokenRgb(165, 0, 0));
    EXPECT_EQ(styles[NegatedClassTokenStyle].backColor, TokenRgb(215, 249, 163));
    EXPECT_EQ(styles[ErrorTokenStyle].frontColor, TokenRgb(255, 255, 255));
    EXPECT_EQ(styles[StringTokenStyle].backColor, TokenRgb(184, 245, 93));
    // A quantifier style pairs grey text with the background of the token kind it follows, here
    // the control-escape blue.
    EXPECT_EQ(styles[ControlEscapeQuantifierStyle].frontColor, TokenRgb(128, 128, 128));
    EXPECT_EQ(styles[ControlEscapeQuantifierStyle].backColor, TokenRgb(183, 223, 249));
    EXPECT_EQ(styles[HexQuantifierStyle].backColor, TokenRgb(229, 169, 238));
    EXPECT_STREQ(styles[ControlEscapeQuantifierStyle].name, "ControlEscapeQuantifierStyle");
}

// MergedStyleRuns lays the runs over the expression in order, with later runs winning per
// character. It leaves out characters no run touched and joins neighbouring runs of one style.
TEST(MergedStyleRuns, GiveTheStylesTheRunsLeaveInTheFewestRuns) {
    struct Case {
        const char* what;
        std::vector<TokenStyleRun> runs;
        int64_t length;
        std::vector<TokenStyleRun> merged;
    };
    // In the third case the quantifier at 2 splits the class run 0:4 into 0:2, 2:1 and 3:1;
    // characters 4, 5 and 7 are untouched and appear in no run.
    const Case cases[] = {
        {"none", {}, 5, {}},
        {"a string over its literals",
         {{0, 1, LiteralTokenStyle}, {1, 1, LiteralTokenStyle}, {0, 2, StringTokenStyle}},
         2,
         {{0, 2, StringTokenStyle}}},
        {"later over earlier, untouched left out",
         {{0, 4, ClassTokenStyle}, {2, 1, LiteralQuantifierStyle}, {6, 1, AnchorTokenStyle}},
         8,
         {{0, 2, ClassTokenStyle},
          {2, 1, LiteralQuantifierStyle},
          {3, 1, ClassTokenStyle},
          {6, 1, AnchorTokenStyle}}},
        {"neighbours of one style join",
         {{0, 1, LiteralTokenStyle}, {1, 2, LiteralTokenStyle}},
         3,
         {{0, 3, LiteralTokenStyle}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<TokenStyleRun> merged = MergedStyleRuns(c.runs, c.length);
        // The sizes are asserted first so the element loop never reads past the shorter vector.
        ASSERT_EQ(merged.size(), c.merged.size());
        for (size_t i = 0; i < merged.size(); ++i) {
            EXPECT_EQ(merged[i].start, c.merged[i].start);
            EXPECT_EQ(merged[i].length, c.merged[i].length);
            EXPECT_EQ(merged[i].style, c.merged[i].style);
        }
    }
}

}  // namespace
