// The explanation of a token tree, free of any display: the English text of every token, the
// colours of the token kinds, the styles of the regex editor as data, and the walk that turns a
// tree into the list of tree-gadget items and editor style runs in the order they are made.
// Putting the items into the tree gadget and the runs into the editor is left to the caller.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "regex/token_tree.h"

// 0x00BBGGRR, red in the low byte.
constexpr int64_t TokenRgb(int64_t r, int64_t g, int64_t b) { return r | (g << 8) | (b << 16); }

// Colours of a token kind (TokenKind); any other number gives black. The front colour of a
// negated class is asked for with mode 2, everything else with mode 1.
int64_t GetTokenBackColor(int64_t kind);
int64_t GetTokenFrontColor(int64_t kind, int64_t mode);

// Styles of the regex editor, numbered in the order they are created.
enum RegexEditorStyle : int {
    RegexDefaultStyle = 0,
    AnchorTokenStyle = 1,
    LiteralTokenStyle = 2,
    CharTypeTokenStyle = 3,
    ClassTokenStyle = 4,
    NegatedClassTokenStyle = 5,
    HexTokenStyle = 6,
    OctalTokenStyle = 7,
    ErrorTokenStyle = 8,
    GroupTokenStyle = 9,
    SequenceTokenStyle = 10,
    QuantifierTokenStyle = 11,
    ControlEscapeTokenStyle = 12,
    StringTokenStyle = 13,
    LiteralQuantifierStyle = 14,
    CharTypeQuantifierStyle = 15,
    ClassQuantifierStyle = 16,
    HexQuantifierStyle = 17,
    OctalQuantifierStyle = 18,
    ControlEscapeQuantifierStyle = 19,
};

// One style of the regex editor as start-up creates it: all in kRegexStyleFont at
// kRegexStyleSize points, without bold, italic or underline. A back colour of kNone
// (-65535) keeps the editor's default background.
struct RegexStyleSpec {
    int style;
    const char* name;
    int64_t frontColor;
    int64_t backColor;
};
inline constexpr const char* kRegexStyleFont = "Courier New";
inline constexpr int kRegexStyleSize = 8;
inline constexpr int kRegexStyleCount = 20;

// The twenty styles in creation order (index = style number).
const std::array<RegexStyleSpec, kRegexStyleCount>& RegexEditorStyles();

struct ExplainOptions {
    bool showTokens = false;  // the "Show tokens" preference: descriptions start with the token
};

// "... an unlimited number of times (greedy)" and the like; "..." alone for exactly once.
std::string DescribeQuantifier(const TokenNode& quantifier);

// The items of a class joined by "," (what stands between the parentheses of its text).
std::string DescribeClassItems(const std::vector<ClassItem>& items);

// The description of any token as its tree item first shows it (a quantifier's own text;
// the root gives the empty text). With showTokens the token's text and " = " come first,
// except for quantifiers and the first branch of a group.
std::string DescribeToken(const TokenNode& node, const ExplainOptions& options);

// Expansion an item gets once the walk is done with it.
enum class ItemExpansion : uint8_t { Unchanged, Expanded, Collapsed };

// One item of the token tree gadget, in final state.
struct TokenTreeItem {
    std::string text;
    int64_t subLevel = 0;
    int64_t frontColor = 0;
    int64_t backColor = 0;
    ItemExpansion expansion = ItemExpansion::Unchanged;
    const TokenNode* token = nullptr;  // the token the item was made for
};

// One styling of the regex editor: 0-based editor start and length, in code points, already
// cut to the expression. Apply in order: later runs override earlier ones.
struct TokenStyleRun {
    int64_t start = 0;
    int64_t length = 0;
    int style = RegexDefaultStyle;
};

struct TokenExplanation {
    std::vector<TokenTreeItem> items;   // in the order they are added to the tree gadget
    std::vector<TokenStyleRun> styles;  // in the order they are applied
};

// Walks the tree from its root (as after a reset) and returns what the tree gadget and the
// regex editor receive. expressionLength is the expression's length in code points.
TokenExplanation ExplainTokenTree(const TokenNode& root, int64_t expressionLength,
                                  const ExplainOptions& options);

// The styles the editor ends up with after the runs are applied in order, as the fewest runs:
// one per stretch of one style, in position order, leaving out what no run touches. The run of
// a string covers those of its characters, which a literal of millions of characters would
// otherwise send one by one.
std::vector<TokenStyleRun> MergedStyleRuns(const std::vector<TokenStyleRun>& runs,
                                           int64_t expressionLength);

// A token's range (1-based position, length) as a 0-based editor range cut to the
// expression, or nothing when no character of it exists (position 0 or below, length 0,
// or past the end).
struct EditorRange {
    int64_t start;
    int64_t length;
};
std::optional<EditorRange> ClampTokenRange(int64_t position, int64_t length,
                                           int64_t expressionLength);
