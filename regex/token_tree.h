// The token tree that the regex scanner builds and the explanation reads: one node per token
// of the user's expression, nested like its groups and alternatives. Scanning lives in
// tokenizer.h, the texts and colours in token_explain.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Token kinds (the values are stable: colours and styles are looked up by them).
enum TokenKind : uint8_t {
    TokenSequence = 1,
    TokenGroup = 2,
    TokenLiteral = 3,
    TokenHex = 4,
    TokenOctal = 5,
    TokenCharType = 6,
    TokenClass = 7,
    TokenQuantifier = 8,
    TokenControlEscape = 9,
    TokenAnchor = 10,
    TokenString = 11,
    TokenError = 12,
};

// Types of TokenCharType (also the classType of a class escape item, 2 to 8).
enum CharTypeKind : int64_t {
    CharTypeAny = 1,
    CharTypeControl = 2,
    CharTypeSpace = 3,
    CharTypeNotSpace = 4,
    CharTypeDigit = 5,
    CharTypeNotDigit = 6,
    CharTypeWord = 7,
    CharTypeNotWord = 8,
};

// Types of TokenControlEscape (also the escape of a control escape item).
enum ControlEscapeKind : int64_t {
    ControlNewLine = 1,
    ControlCarriageReturn = 2,
    ControlTab = 3,
    ControlVerticalTab = 4,
    ControlFormFeed = 5,
    ControlAlarm = 6,
    ControlEscape = 7,
};

// Types of TokenAnchor; the scanner makes only the line anchors, the others have texts.
enum AnchorKind : int64_t {
    AnchorLineStart = 1,
    AnchorStringStart = 2,
    AnchorLineEnd = 3,
    AnchorStringEnd = 4,
    AnchorWordBoundary = 5,
    AnchorNotWordBoundary = 6,
    AnchorWordStart = 7,
    AnchorWordEnd = 8,
};

// Kinds of ClassItem.
enum ClassItemKind : uint8_t {
    ClassItemChar = 1,
    ClassItemHex = 2,
    ClassItemOctal = 3,
    ClassItemRange = 4,
    ClassItemClassEscape = 5,
    ClassItemControlEscape = 6,
};

// One entry of a character class, in the order written. Fields a kind does not use stay
// empty or 0.
struct ClassItem {
    uint8_t kind = 0;
    std::string chr;        // ClassItemChar
    std::string hex;        // ClassItemHex: the two characters after "\x"
    std::string octal;      // ClassItemOctal: the three characters after "\O"
    std::string from, to;   // ClassItemRange
    int64_t classType = 0;  // ClassItemClassEscape: a CharTypeKind 2 to 8
    int64_t escape = 0;     // ClassItemControlEscape: a ControlEscapeKind
};

// One token. The head (kind, parent, text, position, length) is common; the other fields
// belong to the kinds named beside them and stay empty or 0 elsewhere. Positions are 1-based
// code points of the expression, lengths counts of code points; nodes that stand for no
// characters (sequences that are first branches, the root, exactly-once quantifiers) have
// position 0 and length 0. A token's text is cut at the end of the expression, its length
// is not. The one-byte fields sit together: an expression of a million characters has two
// million nodes.
struct TokenNode {
    TokenNode() = default;
    explicit TokenNode(uint8_t k) : kind(k) {}
    TokenNode(const TokenNode&) = delete;
    TokenNode& operator=(const TokenNode&) = delete;
    // Releases everything below without recursion, so that no nesting depth can exhaust
    // the stack.
    ~TokenNode();

    uint8_t kind = 0;
    uint8_t negated = 0;          // Class
    uint8_t lazy = 0;             // Quantifier
    uint8_t cut = 0;              // String: children list its first kStringListedLiterals only
    TokenNode* parent = nullptr;  // the Sequence, Group or String whose list holds this node
    std::string text;
    int64_t position = 0;
    int64_t length = 0;

    std::vector<std::unique_ptr<TokenNode>> children;  // Sequence, String
    std::vector<std::unique_ptr<TokenNode>> branches;  // Group: Sequences, at least one
    std::string chr;               // Literal: the character without its backslash (may be empty)
    std::string digits;            // Hex (two characters), Octal (three characters)
    int64_t type = 0;              // CharType, ControlEscape, Anchor
    std::vector<ClassItem> items;  // Class
    int64_t min = 0;               // Quantifier
    int64_t max = 0;               // Quantifier, -1 = unlimited
    std::string chars;             // String: the merged characters
};

// The literals a String built for the explanation lists as children. A longer run keeps the rest
// in its chars and text alone: a literal of millions of characters would otherwise cost two
// nodes and a tree row per character.
inline constexpr size_t kStringListedLiterals = 2000;

// True for the exactly-once quantifier and for written quantifiers meaning the same bounds.
inline bool IsExactlyOnce(const TokenNode& node) {
    return node.kind == TokenQuantifier && node.min == 1 && node.max == 1;
}

// Releases the node and everything below it; the pointer is empty afterwards.
void FreeTokenTree(std::unique_ptr<TokenNode>& node);
