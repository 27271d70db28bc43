// Texts, colours and editor styles of tokens, and the walk that explains a token tree.
#include "regex/token_explain.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "platform/process_facts.h"

namespace {

// Grey is the front colour of sequences, groups and quantifiers, and the text colour of every
// quantifier style.
constexpr int64_t kGrey = TokenRgb(128, 128, 128);
constexpr int64_t kWhite = TokenRgb(255, 255, 255);
constexpr int64_t kBlack = TokenRgb(0, 0, 0);
// The text of the single row that stands for the characters a cut string does not list.
constexpr const char* kUnlistedCharacters = "\u2026";  // "…"

// What character types 1 to 8 match; a token's text prefixes "Match ", a class item lists
// types 2 to 8 between asterisks.
constexpr const char* kCharTypeTexts[] = {
    "any character",
    "any control-character",
    "any white-space character",
    "anything but a white-space character",
    "any digit character",
    "anything but a digit character",
    "any word character",
    "anything but a word character",
};
// Control escapes 1 to 7 as whole item texts. Inside a class list the shorter names of
// kClassControlTexts are used instead.
constexpr const char* kControlTexts[] = {
    "Match the new-line character",  "Match the carriage-return character",
    "Match the tab character",       "Match any vertical-tab character",
    "Match the form-feed character", "Match the alarm character",
    "Match the escape character",
};
// Anchor types 1 to 8, looked up through Lookup like every table here.
constexpr const char* kAnchorTexts[] = {
    "Match the start of a line", "Match the start of a string",
    "Match the end of a line",   "Match the end of a string",
    "Match any word-boundary",   "Match anything but word-boundaries",
    "Match the start of a word", "Match the end of a word",
};
// Control escapes 1 to 7 inside a class item list.
constexpr const char* kClassControlTexts[] = {
    "new-line", "carriage-return", "tab", "vertical-tab", "form-feed", "alarm", "escape",
};

// Entry `type` of a table numbered from 1; empty when out of range.
template <size_t N>
std::string Lookup(const char* const (&table)[N], int64_t type) {
    // Tables are numbered from 1, so type 0, negative types and types past N all give the empty
    // string. For example, type 3 in kControlTexts is index 2, the tab text.
    const int64_t index = type - 1;
    return index >= 0 && index < static_cast<int64_t>(N) ? table[index] : "";
}

// Replaces occurrences from left to right. The search resumes after the inserted text, so a
// replacement that itself contains from is not replaced again.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
}

// Only a single ASCII letter or digit is written bare in a class list. Any other character text,
// multi-byte ones included, is quoted by DescribeClassItems.
bool IsPlainClassChar(const std::string& c) {
    constexpr std::string_view kPlain =
        "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    return c.size() == 1 && kPlain.find(c[0]) != std::string_view::npos;
}

// True only when the parent is a group and this node is that group's first branch. A sequence
// under any other parent counts as a later branch, so DescribeToken gives it "OR".
bool IsFirstBranch(const TokenNode& seq) {
    const TokenNode* group = seq.parent;
    return group && group->kind == TokenGroup && !group->branches.empty() &&
           group->branches.front().get() == &seq;
}

// The editor style of a token that gets an item of its own and styles its characters.
int LeafStyle(const TokenNode& node) {
    // Kinds without a leaf style of their own fall through to the error style.
    switch (node.kind) {
        case TokenLiteral:
            return LiteralTokenStyle;
        case TokenHex:
            return HexTokenStyle;
        case TokenOctal:
            return OctalTokenStyle;
        case TokenCharType:
            return CharTypeTokenStyle;
        case TokenControlEscape:
            return ControlEscapeTokenStyle;
        case TokenAnchor:
            return AnchorTokenStyle;
        case TokenClass:
            return node.negated ? NegatedClassTokenStyle : ClassTokenStyle;
        default:
            return ErrorTokenStyle;
    }
}

// The style of a quantifier that follows a token of this kind, or -1 when the quantifier
// stands on its own.
int QuantifierStyleAfter(uint8_t kind) {
    // Only these kinds take a following quantifier into their own item. Anchors, strings, groups,
    // sequences and errors give -1, so their quantifier gets a row of its own.
    switch (kind) {
        case TokenLiteral:
            return LiteralQuantifierStyle;
        case TokenHex:
            return HexQuantifierStyle;
        case TokenOctal:
            return OctalQuantifierStyle;
        case TokenCharType:
            return CharTypeQuantifierStyle;
        case TokenControlEscape:
            return ControlEscapeQuantifierStyle;
        case TokenClass:
            return ClassQuantifierStyle;
        default:
            return -1;
    }
}

// The walk over the tree with an explicit stack: groups may nest as deep as the expression
// is long, which the C stack must not have to carry.
class Explainer {
  public:
    Explainer(int64_t expressionLength, const ExplainOptions& options)
        : length_(expressionLength), options_(options) {}

    // The walk is depth-first and pre-order. Enter adds a node's item when the node is first
    // reached, and a container's frame pops once all its children have been entered. A string is
    // styled only on popping, after its children have pushed their own styles. previous_ then
    // points at the finished container, so a quantifier after a group or a string sees that kind.
    TokenExplanation Run(const TokenNode& start) {
        Enter(start, 0);
        while (!stack_.empty()) {
            Frame& top = stack_.back();
            // Groups keep their content in branches; every other container keeps it in children.
            const auto& list =
                top.node->kind == TokenGroup ? top.node->branches : top.node->children;
            if (top.next < list.size()) {
                // The index is advanced and childLevel is read before Enter runs, while top still
                // refers into the stack.
                const TokenNode& child = *list[top.next++];
                Enter(child, top.childLevel);  // may grow the stack: top is stale after this
            } else {
                // Copied out before pop_back ends the frame that top refers to.
                const TokenNode& done = *top.node;
                const int64_t childLevel = top.childLevel;
                stack_.pop_back();
                // The unlisted row follows the rows of the characters the string does list, at the
                // same level as those rows.
                if (done.kind == TokenString && done.cut) AddUnlistedRow(done, childLevel);
                if (done.kind == TokenString) Style(done, StringTokenStyle);
                previous_ = &done;
            }
        }
        return std::move(out_);
    }

  private:
    // node is the container, next is the index of its next child to enter, and childLevel is the
    // level its children's items take.
    struct Frame {
        const TokenNode* node;
        size_t next;
        int64_t childLevel;
    };

    // Containers push a frame and return without setting previous_, which waits until their frame
    // pops in Run. Leaves and quantifiers set previous_ at once.
    void Enter(const TokenNode& node, int64_t level) {
        switch (node.kind) {
            case TokenSequence:
                // The root's children take the root's own level, not one deeper.
                if (!node.parent) {  // the root has no item of its own
                    stack_.push_back({&node, 0, level});
                    return;
                }
                AddItem(node, DescribeToken(node, options_), level, ItemExpansion::Expanded);
                stack_.push_back({&node, 0, level + 1});
                return;
            case TokenGroup:
                AddItem(node, DescribeToken(node, options_), level, ItemExpansion::Expanded);
                stack_.push_back({&node, 0, level + 1});
                return;
            case TokenString:
                AddItem(node, DescribeToken(node, options_), level, ItemExpansion::Collapsed);
                stack_.push_back({&node, 0, level + 1});
                return;
            case TokenQuantifier:
                ExplainQuantifier(node, level);
                break;
            default:
                AddItem(node, DescribeToken(node, options_), level, ItemExpansion::Unchanged);
                Style(node, LeafStyle(node));
                break;
        }
        previous_ = &node;
    }

    // A quantifier right after a literal, hex, octal, char-type, control-escape or class token
    // joins that token's item, styled with the matching quantifier style. For example, "... 3
    // times (greedy)" loses its dots and the item becomes "Match the character 'a' 3 times
    // (greedy)". After any other kind, the quantifier gets an item of its own at level.
    void ExplainQuantifier(const TokenNode& node, int64_t level) {
        std::string text = DescribeQuantifier(node);
        if (!previous_) {
            // A quantifier before any token has finished: the "?" that opens "(?:" and its
            // kin at the start of the expression marks the group as passive.
            if (out_.items.size() >= 2)
                ReplaceAll(out_.items[out_.items.size() - 2].text, "as group", "as passive group");
            return;
        }
        // A bare "..." (greedy and exactly once) appends nothing once its dots are gone; only the
        // style is added.
        const int style = QuantifierStyleAfter(previous_->kind);
        if (style >= 0) {
            text.erase(0, 3);  // the "...": the rest continues the token's own item
            // With no item yet, the text, already without its dots, falls through to an item of
            // its own.
            if (!out_.items.empty()) {
                out_.items.back().text += text;
                Style(node, style);
                return;
            }
        }
        AddItem(node, std::move(text), level, ItemExpansion::Unchanged);
        Style(node, QuantifierTokenStyle);
    }

    void AddItem(const TokenNode& node, std::string text, int64_t level, ItemExpansion expansion) {
        // Only a negated class uses front-colour mode 2; every other item takes mode 1.
        const int64_t mode = node.kind == TokenClass && node.negated ? 2 : 1;
        out_.items.push_back({std::move(text), level, GetTokenFrontColor(node.kind, mode),
                              GetTokenBackColor(node.kind), expansion, &node});
    }

    // The characters of a long string after the ones it lists: one row that says more follow.
    void AddUnlistedRow(const TokenNode& str, int64_t level) {
        // Coloured as a literal, and it carries the string node as its token.
        out_.items.push_back({kUnlistedCharacters, level, GetTokenFrontColor(TokenLiteral, 1),
                              GetTokenBackColor(TokenLiteral), ItemExpansion::Unchanged, &str});
    }

    // A range that ClampTokenRange rejects adds no style run.
    void Style(const TokenNode& node, int style) {
        if (auto range = ClampTokenRange(node.position, node.length, length_))
            out_.styles.push_back({range->start, range->length, style});
    }

    int64_t length_;
    // Held by reference, so the options must outlive the Explainer; ExplainTokenTree uses it
    // within a single expression.
    const ExplainOptions& options_;
    // Null until the first token is entered or finished, which is how a quantifier at the very
    // start is told apart.
    const TokenNode* previous_ = nullptr;
    // Grows with the nesting depth of the tree rather than with the C stack.
    std::vector<Frame> stack_;
    TokenExplanation out_;
};

}  // namespace

// Any kind not listed gives black.
int64_t GetTokenBackColor(int64_t kind) {
    switch (kind) {
        case TokenSequence:
        case TokenGroup:
        case TokenQuantifier:
            return kWhite;
        case TokenLiteral:
        case TokenString:
            return TokenRgb(184, 245, 93);
        case TokenHex:
        case TokenOctal:
            return TokenRgb(229, 169, 238);
        case TokenCharType:
        case TokenControlEscape:
            return TokenRgb(183, 223, 249);
        case TokenClass:
            return TokenRgb(215, 249, 163);
        case TokenAnchor:
            return TokenRgb(255, 215, 0);
        case TokenError:
            return TokenRgb(255, 0, 0);
        default:
            return kBlack;
    }
}

// mode matters only for classes, where 2 selects the negated colour; any other kind not listed
// gives black.
int64_t GetTokenFrontColor(int64_t kind, int64_t mode) {
    switch (kind) {
        case TokenSequence:
        case TokenGroup:
        case TokenQuantifier:
            return kGrey;
        case TokenClass:
            return mode == 2 ? TokenRgb(165, 0, 0) : kBlack;
        case TokenError:
            return kWhite;
        default:
            return kBlack;
    }
}

// The table is built once, on the first call, and returned by reference. Token styles take the
// kind's front and back colours; quantifier styles take grey text on the back colour of the token
// they follow.
const std::array<RegexStyleSpec, kRegexStyleCount>& RegexEditorStyles() {
    auto token = [](int style, const char* name, int64_t kind, int64_t mode = 1) {
        return RegexStyleSpec{style, name, GetTokenFrontColor(kind, mode), GetTokenBackColor(kind)};
    };
    auto quantifier = [](int style, const char* name, int64_t kind) {
        return RegexStyleSpec{style, name, kGrey, GetTokenBackColor(kind)};
    };
    static const std::array<RegexStyleSpec, kRegexStyleCount> styles = {{
        {RegexDefaultStyle, "RegexDefaultStyle", kBlack, tk::kNone},
        token(AnchorTokenStyle, "AnchorTokenStyle", TokenAnchor),
        token(LiteralTokenStyle, "LiteralTokenStyle", TokenLiteral),
        token(CharTypeTokenStyle, "CharTypeTokenStyle", TokenCharType),
        token(ClassTokenStyle, "ClassTokenStyle", TokenClass, 1),
        token(NegatedClassTokenStyle, "NegatedClassTokenStyle", TokenClass, 2),
        token(HexTokenStyle, "HexTokenStyle", TokenHex),
        token(OctalTokenStyle, "OctalTokenStyle", TokenOctal),
        token(ErrorTokenStyle, "ErrorTokenStyle", TokenError),
        token(GroupTokenStyle, "GroupTokenStyle", TokenGroup),
        token(SequenceTokenStyle, "SequenceTokenStyle", TokenSequence),
        token(QuantifierTokenStyle, "QuantifierTokenStyle", TokenQuantifier),
        token(ControlEscapeTokenStyle, "ControlEscapeTokenStyle", TokenControlEscape),
        token(StringTokenStyle, "StringTokenStyle", TokenString),
        quantifier(LiteralQuantifierStyle, "LiteralQuantifierStyle", TokenLiteral),
        quantifier(CharTypeQuantifierStyle, "CharTypeQuantifierStyle", TokenCharType),
        quantifier(ClassQuantifierStyle, "ClassQuantifierStyle", TokenClass),
        quantifier(HexQuantifierStyle, "HexQuantifierStyle", TokenHex),
        quantifier(OctalQuantifierStyle, "OctalQuantifierStyle", TokenOctal),
        quantifier(ControlEscapeQuantifierStyle, "ControlEscapeQuantifierStyle",
                   TokenControlEscape),
    }};
    return styles;
}

// For example, min 0 with max -1 gives "... an unlimited number of times (greedy)", and min 3 with
// max 3, lazy, gives "... 3 times (ungreedy)".
std::string DescribeQuantifier(const TokenNode& q) {
    // What the rules below leave of the quantifier behind every plain character, at once.
    if (IsExactlyOnce(q) && !q.lazy) return "...";
    std::string text;
    if (q.min == 0 && q.max == -1) {
        text = "... an unlimited number of times";
    } else if (q.min != q.max) {
        text = "... at a minimum of " + std::to_string(q.min) + " and a maximum of " +
               std::to_string(q.max) + " number of times";
        // A max of -1 stands for no upper bound: min 2 with max -1 reads "... at a minimum of 2
        // and a maximum of unlimited number of times".
        ReplaceAll(text, "-1", "unlimited");
    } else {
        text = "... " + std::to_string(q.min) + " times";
    }
    text += q.lazy ? " (ungreedy)" : " (greedy)";
    // A greedy count of exactly 1 that reaches this point shrinks to "...", as at the top. A lazy
    // one keeps "1 times (ungreedy)".
    ReplaceAll(text, " 1 times (greedy)", "");
    return text;
}

// Items are joined by commas with no spaces. For example, the character a, the range 0-9 and char
// type 5 give a,0-9,*any digit character*. An item of unknown kind still adds its comma but no
// text.
std::string DescribeClassItems(const std::vector<ClassItem>& items) {
    std::string out;
    for (const ClassItem& item : items) {
        if (!out.empty()) out += ',';
        // Appends only: "literal" + temporary trips a false -Wrestrict in optimised builds.
        switch (item.kind) {
            case ClassItemChar:
                // For example, "-" is written '-' while "x" stays x.
                if (IsPlainClassChar(item.chr)) {
                    out += item.chr;
                } else {
                    out += '\'';
                    out += item.chr;
                    out += '\'';
                }
                break;
            case ClassItemHex:
                out += "0x";
                out += item.hex;
                break;
            case ClassItemOctal:
                out += 'o';
                out += item.octal;
                break;
            case ClassItemRange:
                out += item.from;
                out += '-';
                out += item.to;
                break;
            // Type out of range: the asterisks enclose an empty text.
            case ClassItemClassEscape:
                out += '*';
                out += Lookup(kCharTypeTexts, item.classType);
                out += '*';
                break;
            case ClassItemControlEscape:
                out += '*';
                out += Lookup(kClassControlTexts, item.escape);
                out += '*';
                break;
            default:
                break;
        }
    }
    return out;
}

std::string DescribeToken(const TokenNode& node, const ExplainOptions& options) {
    std::string text;
    switch (node.kind) {
        case TokenSequence:
            // The root sequence has no item text of its own.
            if (!node.parent) return "";
            if (IsFirstBranch(node)) return "match this sequence ...";
            text = "OR match this sequence ...";
            break;
        case TokenGroup:
            text = "Treat as group and ...";
            break;
        case TokenLiteral:
            text = "Match the character '" + node.chr + "'";
            break;
        case TokenHex:
            text = "Match the hexadecimal character '" + node.digits + "'";
            break;
        case TokenOctal:
            text = "Match the octal character '" + node.digits + "'";
            break;
        case TokenCharType:
            text = "Match " + Lookup(kCharTypeTexts, node.type);
            break;
        case TokenClass:
            text = std::string(node.negated ? "Match a character not in ("
                                            : "Match a character in (") +
                   DescribeClassItems(node.items) + ")";
            break;
        case TokenQuantifier:
            return DescribeQuantifier(node);
        case TokenControlEscape:
            text = Lookup(kControlTexts, node.type);
            break;
        case TokenAnchor:
            text = Lookup(kAnchorTexts, node.type);
            break;
        case TokenString:
            text = "Match the string \"" + node.chars + "\"";
            break;
        case TokenError:
            text = "Parsing error!";
            break;
        default:
            return "";
    }
    // Quantifiers, the root sequence and unknown kinds return earlier, so they never get this
    // prefix.
    if (options.showTokens) return node.text + " = " + text;
    return text;
}

TokenExplanation ExplainTokenTree(const TokenNode& root, int64_t expressionLength,
                                  const ExplainOptions& options) {
    // A fresh Explainer for each call, so no walk state carries from one tree to the next.
    return Explainer(expressionLength, options).Run(root);
}

// Later runs paint over earlier ones position by position, then equal neighbours are joined;
// positions no run touched give no run. For example, {0,4,A} then {1,2,B} over length 5 give
// {0,1,A}, {1,2,B} and {3,1,A}.
std::vector<TokenStyleRun> MergedStyleRuns(const std::vector<TokenStyleRun>& runs,
                                           int64_t expressionLength) {
    constexpr int kUntouched = -1;
    // One entry per expression position; a negative length gives an empty map and no runs.
    std::vector<int> styleAt(static_cast<size_t>(std::max<int64_t>(expressionLength, 0)),
                             kUntouched);
    for (const TokenStyleRun& run : runs) {
        // Runs are clipped to the expression: a start below 0 begins at 0, and an end past the
        // length stops there.
        const int64_t end = std::min(run.start + run.length, expressionLength);
        for (int64_t i = std::max<int64_t>(run.start, 0); i < end; ++i)
            styleAt[static_cast<size_t>(i)] = run.style;
    }
    std::vector<TokenStyleRun> merged;
    for (size_t i = 0; i < styleAt.size();) {
        size_t end = i + 1;
        while (end < styleAt.size() && styleAt[end] == styleAt[i]) ++end;
        if (styleAt[i] != kUntouched)
            merged.push_back({static_cast<int64_t>(i), static_cast<int64_t>(end - i), styleAt[i]});
        i = end;
    }
    return merged;
}

// Turns a 1-based position into a 0-based start and cuts the length to what is left. For example,
// position 4 with length 10 in an expression of 6 gives start 3, length 3.
std::optional<EditorRange> ClampTokenRange(int64_t position, int64_t length,
                                           int64_t expressionLength) {
    // No range for a position before 1 or past the end, or for a zero or negative length.
    if (position < 1 || length <= 0 || position > expressionLength) return std::nullopt;
    const int64_t start = position - 1;
    const int64_t available = expressionLength - start;
    return EditorRange{start, length < available ? length : available};
}
