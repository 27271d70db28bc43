// The regex scanner and the folding of literal runs, compared as compact tree texts.
#include "regex/tokenizer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// Compact form of a node list: every node is Kind(fields)"text"@position:length; the
// exactly-once quantifier is "1"; a Group lists its branches between braces, a String its
// children between angle brackets. A wrong parent link shows as "!parent".
std::string Dump(const TokenNode& node);

// Joins an owner's children with spaces. Any child whose parent link is not the owner is prefixed
// "!parent", so a broken link fails the text comparison without needing a check of its own.
std::string DumpList(const TokenNode& owner, const std::vector<std::unique_ptr<TokenNode>>& list) {
    std::string out;
    for (const auto& child : list) {
        if (!out.empty()) out += ' ';
        if (child->parent != &owner) out += "!parent";
        out += Dump(*child);
    }
    return out;
}

// Positions and lengths count code points, and positions start at 1, so the first character of
// "ab" prints as "a"@1:1.
std::string Where(const TokenNode& n) {
    return "\"" + n.text + "\"@" + std::to_string(n.position) + ":" + std::to_string(n.length);
}

// Each level of nesting adds a call, so this is used only on the shallow table trees and never on
// the deeply nested one.
std::string Dump(const TokenNode& n) {
    switch (n.kind) {
        case TokenSequence: {
            // A branch sequence with zero length prints no head; branches after the first carry
            // their "|" as text and position, as in "|"@3:1(L(b)...).
            const std::string head = n.length ? Where(n) : "";
            return head + "(" + DumpList(n, n.children) + ")";
        }
        case TokenGroup: {
            std::string out = "G" + Where(n) + "{";
            for (size_t i = 0; i < n.branches.size(); ++i) {
                // The first branch follows a space and later ones follow " | ", giving the "{
                // (...) | (...) }" shape.
                out += i ? " | " : " ";
                if (n.branches[i]->parent != &n) out += "!parent";
                out += Dump(*n.branches[i]);
            }
            return out + " }";
        }
        case TokenLiteral:
            return "L(" + n.chr + ")" + Where(n);
        case TokenHex:
            return "X(" + n.digits + ")" + Where(n);
        case TokenOctal:
            return "O(" + n.digits + ")" + Where(n);
        case TokenCharType:
            return "T" + std::to_string(n.type) + Where(n);
        case TokenControlEscape:
            return "C" + std::to_string(n.type) + Where(n);
        case TokenAnchor:
            return "A" + std::to_string(n.type) + Where(n);
        case TokenError:
            return "E" + Where(n);
        case TokenString:
            return "S(" + n.chars + ")" + Where(n) + "<" + DumpList(n, n.children) + ">";
        case TokenQuantifier:
            // Only the implicit exactly-once quantifier, with no text, position or length, prints
            // as "1". A written "{1}" keeps its text and prints as Q(1,1)"{1}"@2:3.
            if (n.min == 1 && n.max == 1 && !n.lazy && n.position == 0 && n.length == 0 &&
                n.text.empty())
                return "1";
            return "Q(" + std::to_string(n.min) + "," + std::to_string(n.max) + ")" +
                   (n.lazy ? "?" : "") + Where(n);
        case TokenClass: {
            // Each class item prints as a kind letter and its fields, so "[^a-z\d]" becomes "[^
            // r:a-z e:5]".
            std::string out = n.negated ? "[^" : "[";
            for (const ClassItem& item : n.items) {
                out += ' ';
                switch (item.kind) {
                    case ClassItemChar:
                        out += "c:" + item.chr;
                        break;
                    case ClassItemHex:
                        out += "x:" + item.hex;
                        break;
                    case ClassItemOctal:
                        out += "o:" + item.octal;
                        break;
                    case ClassItemRange:
                        out += "r:" + item.from + "-" + item.to;
                        break;
                    case ClassItemClassEscape:
                        out += "e:" + std::to_string(item.classType);
                        break;
                    case ClassItemControlEscape:
                        out += "n:" + std::to_string(item.escape);
                        break;
                    // Unknown item kinds print "?", so an unexpected kind shows up in the
                    // comparison rather than being dropped.
                    default:
                        out += "?";
                        break;
                }
            }
            return out + "]" + Where(n);
        }
        default:
            return "?";
    }
}

// The root must be an empty Sequence with no parent at position 0. Only its children are dumped,
// so the table strings start at the first token.
std::string DumpRoot(const TokenNode& root) {
    EXPECT_EQ(root.kind, TokenSequence);
    EXPECT_EQ(root.parent, nullptr);
    EXPECT_EQ(root.position, 0);
    EXPECT_EQ(root.length, 0);
    EXPECT_TRUE(root.text.empty());
    return DumpList(root, root.children);
}

// One scan row: the expression, whether literal runs are folded, and the expected dump.
struct ScanCase {
    const char* expression;
    bool merge;  // false: the scanner's own output before runs are folded
    const char* tree;
};

void PrintTo(const ScanCase& c, std::ostream* os) { *os << '"' << c.expression << '"'; }

class ScanTable : public ::testing::TestWithParam<ScanCase> {};

// With merge the row goes through BuildTokenTree, which scans and then folds. Without it the row
// goes through ScanRegexTokens alone, showing the tokens before runs become Strings.
TEST_P(ScanTable, GivesTree) {
    const ScanCase& c = GetParam();
    std::unique_ptr<TokenNode> root =
        c.merge ? BuildTokenTree(c.expression) : ScanRegexTokens(c.expression);
    EXPECT_EQ(DumpRoot(*root), c.tree) << "expression: " << c.expression;
}

// Reading the rows: a max of -1 means unlimited; a bound that is not a number, as in "{a}", gives
// 0; bounds past the second are skipped; "$1F" reads as hex 31 and "%101" as binary 5; an
// unterminated "{2" still makes a quantifier of the characters read. Unknown escapes such as "\A"
// become literals, and "[:alpha:]" is plain characters.
const ScanCase kScanCases[] = {
    {"", true, ""},
    {"a", true, R"~(L(a)"a"@1:1 1)~"},
    // Quantifiers: no exactly-once quantifier between a token and its written one.
    {"a{2,3}?b", true, R"~(L(a)"a"@1:1 Q(2,3)?"{2,3}?"@2:6 L(b)"b"@8:1 1)~"},
    {"x{3,}", true, R"~(L(x)"x"@1:1 Q(3,-1)"{3,}"@2:4)~"},
    {"x{,4}", true, R"~(L(x)"x"@1:1 Q(0,4)"{,4}"@2:4)~"},
    {"x{7}", true, R"~(L(x)"x"@1:1 Q(7,7)"{7}"@2:3)~"},
    {"x{a}", true, R"~(L(x)"x"@1:1 Q(0,0)"{a}"@2:3)~"},
    {"x{1,2,3}", true, R"~(L(x)"x"@1:1 Q(1,2)"{1,2,3}"@2:7)~"},
    {"x{3,4,}", true, R"~(L(x)"x"@1:1 Q(3,-1)"{3,4,}"@2:6)~"},
    {"x{ \t5}", true, "L(x)\"x\"@1:1 Q(5,5)\"{ \t5}\"@2:5"},
    {"x{$1F,%101}", true, R"~(L(x)"x"@1:1 Q(31,5)"{$1F,%101}"@2:10)~"},
    {"x{-3,+4x}", true, R"~(L(x)"x"@1:1 Q(-3,4)"{-3,+4x}"@2:8)~"},
    {"x{2", true, R"~(L(x)"x"@1:1 Q(2,2)"{2"@2:2)~"},
    {"x{2?", true, R"~(L(x)"x"@1:1 Q(2,2)"{2?"@2:3)~"},
    {"x*?+", true, R"~(L(x)"x"@1:1 Q(0,-1)?"*?"@2:2 Q(1,-1)"+"@4:1)~"},
    {"a++", true, R"~(L(a)"a"@1:1 Q(1,-1)"+"@2:1 Q(1,-1)"+"@3:1)~"},
    {"}{", true, R"~(L(})"}"@1:1 Q(0,0)"{"@2:1)~"},
    // Bounds beyond 64 bits saturate instead of wrapping round.
    {"x{99999999999999999999,-99999999999999999999}", true,
     R"~(L(x)"x"@1:1 Q(9223372036854775807,-9223372036854775808)"{99999999999999999999,-99999999999999999999}"@2:44)~"},
    {"x{$FFFFFFFFFFFFFFFFF}", true,
     R"~(L(x)"x"@1:1 Q(9223372036854775807,9223372036854775807)"{$FFFFFFFFFFFFFFFFF}"@2:20)~"},
    {"x{9223372036854775807,-9223372036854775808}", true,
     R"~(L(x)"x"@1:1 Q(9223372036854775807,-9223372036854775808)"{9223372036854775807,-9223372036854775808}"@2:42)~"},
    // Escapes.
    {"\\O101*", true, R"~(O(101)"\O101"@1:5 Q(0,-1)"*"@6:1)~"},
    {"\\x41+", true, R"~(X(41)"\x41"@1:4 Q(1,-1)"+"@5:1)~"},
    {"\\x4", true, R"~(X(4)"\x4"@1:4 1)~"},
    {"\\", true, R"~(L()"\"@1:2 1)~"},
    {".\\c\\s\\S\\d\\D\\w\\W", true,
     R"~(T1"."@1:1 1 T2"\c"@2:2 1 T3"\s"@4:2 1 T4"\S"@6:2 1 T5"\d"@8:2 1 T6"\D"@10:2 1 T7"\w"@12:2 1 T8"\W"@14:2 1)~"},
    {"\\n\\r\\t\\v\\f\\a\\e", true,
     R"~(C1"\n"@1:2 1 C2"\r"@3:2 1 C3"\t"@5:2 1 C4"\v"@7:2 1 C5"\f"@9:2 1 C6"\a"@11:2 1 C7"\e"@13:2 1)~"},
    {"\\b", true, R"~(L(b)"\b"@1:2 1)~"},
    {"\\b\\A\\1\\Q", true,
     R"~(S(bA1Q)"\b\A\1\Q"@1:8<L(b)"\b"@1:2 1 L(A)"\A"@3:2 1 L(1)"\1"@5:2 1 L(Q)"\Q"@7:2 1>)~"},
    {"\\(\\|", false, R"~(L(()"\("@1:2 1 L(|)"\|"@3:2 1)~"},
    // Anchors take no quantifier of their own.
    {"^a$", true, R"~(A1"^"@1:1 L(a)"a"@2:1 1 A3"$"@3:1)~"},
    {"^*", true, R"~(A1"^"@1:1 Q(0,-1)"*"@2:1)~"},
    // Classes.
    {"[^a-z\\d]", true, R"~([^ r:a-z e:5]"[^a-z\d]"@1:8 1)~"},
    {"[a-]x]", true, R"~([ r:a-] c:x]"[a-]x]"@1:6 1)~"},
    {"[\\s\\n\\x41\\O101\\]-]", true,
     R"~([ e:3 n:1 x:41 o:101 c:] c:-]"[\s\n\x41\O101\]-]"@1:18 1)~"},
    {"[:alpha:]+", true, R"~([ c:: c:a c:l c:p c:h c:a c::]"[:alpha:]"@1:9 Q(1,-1)"+"@10:1)~"},
    {"[]", true, R"~([]"[]"@1:2 1)~"},
    {"[ab", true, R"~([ c:a c:b]"[ab"@1:4 1)~"},
    {"x[a\\", true, R"~(L(x)"x"@1:1 1 [ c:a c:]"[a\"@2:4 1)~"},
    // Groups and branches; ")" makes no token.
    {"(a|b)", true, R"~(G"("@1:1{ (L(a)"a"@2:1 1) | "|"@3:1(L(b)"b"@4:1 1) })~"},
    {"((a", true, R"~(G"("@1:1{ (G"("@2:1{ (L(a)"a"@3:1 1) }) })~"},
    {"(a)*", true, R"~(G"("@1:1{ (L(a)"a"@2:1 1) } Q(0,-1)"*"@4:1)~"},
    {"(?:x)", false, R"~(G"("@1:1{ (Q(0,1)"?"@2:1 L(:)":"@3:1 1 L(x)"x"@4:1 1) })~"},
    {"(|)", true, R"~(G"("@1:1{ () | "|"@2:1() })~"},
    {"(ab|(cd))", true,
     R"~(G"("@1:1{ (S(ab)"ab"@2:2<L(a)"a"@2:1 1 L(b)"b"@3:1 1>) | "|"@4:1(G"("@5:1{ (S(cd)"cd"@6:2<L(c)"c"@6:1 1 L(d)"d"@7:1 1>) }) })~"},
    // A ")" or "|" at the top level ends the scan.
    {"a|b", true, R"~(L(a)"a"@1:1 1 E"|"@2:1)~"},
    {"a)b", true, R"~(L(a)"a"@1:1 1 E")"@2:1)~"},
    {"(a))|b", true, R"~(G"("@1:1{ (L(a)"a"@2:1 1) } E")"@4:1)~"},
    // Runs of literals.
    {"ab", false, R"~(L(a)"a"@1:1 1 L(b)"b"@2:1 1)~"},
    {"ab", true, R"~(S(ab)"ab"@1:2<L(a)"a"@1:1 1 L(b)"b"@2:1 1>)~"},
    {"a\\.b", true, R"~(S(a.b)"a\.b"@1:4<L(a)"a"@1:1 1 L(.)"\."@2:2 1 L(b)"b"@4:1 1>)~"},
    {"abc*d", true,
     R"~(S(ab)"ab"@1:2<L(a)"a"@1:1 1 L(b)"b"@2:1 1> L(c)"c"@3:1 Q(0,-1)"*"@4:1 L(d)"d"@5:1 1)~"},
    {"a*bc", true, R"~(L(a)"a"@1:1 Q(0,-1)"*"@2:1 S(bc)"bc"@3:2<L(b)"b"@3:1 1 L(c)"c"@4:1 1>)~"},
    {"ab*cd", true,
     R"~(L(a)"a"@1:1 1 L(b)"b"@2:1 Q(0,-1)"*"@3:1 S(cd)"cd"@4:2<L(c)"c"@4:1 1 L(d)"d"@5:1 1>)~"},
    {"x{1}y", true, R"~(S(xy)"xy"@1:2<L(x)"x"@1:1 Q(1,1)"{1}"@2:3 L(y)"y"@5:1 1>)~"},
    {"a\\", true, R"~(S(a)"a\"@1:3<L(a)"a"@1:1 1 L()"\"@2:2 1>)~"},
    // A quantifier after a class, a character type or an escape belongs to that token and
    // never makes a quantified literal part of a string.
    {"[0-9]px?", true, R"~([ r:0-9]"[0-9]"@1:5 1 L(p)"p"@6:1 1 L(x)"x"@7:1 Q(0,1)"?"@8:1)~"},
    {".ab*", true, R"~(T1"."@1:1 1 L(a)"a"@2:1 1 L(b)"b"@3:1 Q(0,-1)"*"@4:1)~"},
    {"\\npqx+", true,
     R"~(C1"\n"@1:2 1 S(pq)"pq"@3:2<L(p)"p"@3:1 1 L(q)"q"@4:1 1> L(x)"x"@5:1 Q(1,-1)"+"@6:1)~"},
    {"\\x41yz?", true, R"~(X(41)"\x41"@1:4 1 L(y)"y"@5:1 1 L(z)"z"@6:1 Q(0,1)"?"@7:1)~"},
    // Positions count code points; invalid UTF-8 reads as U+FFFD.
    {"\xC3\xA9+\xC3\xBC", true,
     "L(\xC3\xA9)\"\xC3\xA9\"@1:1 Q(1,-1)\"+\"@2:1 L(\xC3\xBC)\"\xC3\xBC\"@3:1 1"},
    {"\xF0\x9F\x98\x80\xFF?", true,
     "L(\xF0\x9F\x98\x80)\"\xF0\x9F\x98\x80\"@1:1 1 L(\xEF\xBF\xBD)\"\xEF\xBF\xBD\"@2:1 "
     "Q(0,1)\"?\"@3:1"},
};

// Runs GivesTree once for each row of kScanCases.
INSTANTIATE_TEST_SUITE_P(Expressions, ScanTable, ::testing::ValuesIn(kScanCases));

// Groups nest as deep as the expression is long; neither merging nor releasing such a tree
// may run out of stack.
TEST(TokenTree, DeepNestingIsScannedMergedAndFreed) {
    // 100000 opening parentheses with no closing ones: each group's single branch starts with the
    // next group, and the innermost branch holds "ab".
    const std::string expression = std::string(100000, '(') + "ab";
    std::unique_ptr<TokenNode> root = BuildTokenTree(expression);
    const TokenNode* node = root.get();
    int depth = 0;
    // Walks down the first child of each branch, counting one per group, until a branch starts
    // with something other than a group.
    while (!node->children.empty() && node->children.front()->kind == TokenGroup) {
        node = node->children.front()->branches.front().get();
        ++depth;
    }
    EXPECT_EQ(depth, 100000);
    ASSERT_EQ(node->children.size(), 1u);
    // The innermost "ab" has been folded into one String, so merging reached the bottom of the
    // nesting.
    EXPECT_EQ(node->children.front()->kind, TokenString);
    // FreeTokenTree takes the owning pointer by reference and leaves it null.
    FreeTokenTree(root);
    EXPECT_EQ(root, nullptr);
}

// The tree the explanation is made from folds a long run while it is read: the string the merge
// makes of the whole run, listing its first pairs only. The reference is the scanner and the
// merge over the whole expression, its long strings then cut back the same way.
void CutLongStrings(TokenNode& node) {
    // Walks with an explicit stack rather than recursion, so deep trees use no call depth. The
    // visiting order does not matter, since each node is handled on its own.
    std::vector<TokenNode*> pending{&node};
    while (!pending.empty()) {
        TokenNode* current = pending.back();
        pending.pop_back();
        // A String's children come as a literal followed by its quantifier, so 2 *
        // kStringListedLiterals children are the first kStringListedLiterals literals with their
        // quantifiers. Longer Strings are cut there and marked.
        if (current->kind == TokenString && current->children.size() > 2 * kStringListedLiterals) {
            current->children.resize(2 * kStringListedLiterals);
            current->cut = 1;
        }
        for (auto& child : current->children) pending.push_back(child.get());
        for (auto& branch : current->branches) pending.push_back(branch.get());
    }
}

std::string Repeat(const std::string& unit, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += unit;
    return out;
}

// Every String with its cut mark, outermost first.
std::string CutMarks(const TokenNode& node) {
    std::string out;
    std::vector<const TokenNode*> pending{&node};
    while (!pending.empty()) {
        const TokenNode* current = pending.back();
        pending.pop_back();
        if (current->kind == TokenString) out += current->cut ? "S-cut " : "S ";
        for (auto it = current->branches.rbegin(); it != current->branches.rend(); ++it)
            pending.push_back(it->get());
        for (auto it = current->children.rbegin(); it != current->children.rend(); ++it)
            pending.push_back(it->get());
    }
    return out;
}

TEST(TokenTree, ALongRunIsTheMergedStringListingItsFirstPairs) {
    const size_t listed = kStringListedLiterals;
    struct Case {
        std::string expression;
        const char* marks;
    };
    // Exactly kStringListedLiterals literals stay uncut and one more makes the String cut. In the
    // "x*" case the starred "x" stays out of the run, while the trailing lone backslash still
    // joins it.
    const Case cases[] = {
        {Repeat("a", listed), "S "},
        {Repeat("a", listed + 1), "S-cut "},
        {Repeat("a", listed + 700) + "b*c", "S-cut "},
        {"x*" + Repeat("\\.", listed + 3) + "\\", "S-cut "},
        {"ab", "S "},
        {Repeat("\xC3\xA9z", listed) + "\xFF", "S-cut "},
        // A written exactly-once quantifier keeps a literal in the run, before and after the cut.
        {Repeat("a", 1500) + "b{1}" + Repeat("c", 1500) + "d{1}?e", "S-cut "},
        {"(" + Repeat("a", listed + 5) + "|" + Repeat("b", listed + 5) + ")" +
             Repeat("c", listed + 5),
         "S-cut S-cut S-cut "},
        {Repeat("a", listed + 5) + ")" + Repeat("b", 10), "S-cut "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression.substr(0, 40));
        // The folded tree must dump exactly like the full scan merged and then cut by
        // CutLongStrings.
        std::unique_ptr<TokenNode> folded = BuildTokenTree(c.expression);
        std::unique_ptr<TokenNode> reference = ScanRegexTokens(c.expression);
        MergeLiteralRuns(*reference);
        CutLongStrings(*reference);
        EXPECT_EQ(DumpRoot(*folded), DumpRoot(*reference));
        // Cut marks are checked separately because Dump does not print them.
        EXPECT_EQ(CutMarks(*folded), c.marks);
    }
}

TEST(TokenTree, CountsCodePoints) {
    EXPECT_EQ(CountCodePoints(""), 0);
    // "a", the two-byte "é" and a four-byte sequence count as 3 code points.
    EXPECT_EQ(CountCodePoints("a\xC3\xA9\xF0\x9F\x98\x80"), 3);
    // An invalid byte and a lead byte with no continuation each count as one code point, matching
    // the U+FFFD reading in the scan table.
    EXPECT_EQ(CountCodePoints("\xFF\xC3"), 2);
}

}  // namespace
