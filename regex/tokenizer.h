// The regex scanner: turns the user's expression into a token tree, knowing a practical
// subset of PCRE syntax and reading everything else by its generic rules. It validates
// nothing; PCRE compiles the expression on its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "regex/token_tree.h"

// Scans a UTF-8 expression into a new root Sequence (no parent, position 0, length 0, empty
// text). Literal runs are not merged yet. Never fails: a ")" or "|" at the top level ends the
// scan with a TokenError node.
std::unique_ptr<TokenNode> ScanRegexTokens(const std::string& utf8Expression);

// Folds runs of two or more (Literal, exactly-once Quantifier) pairs of a Sequence into
// String nodes, in place, and does the same in every Sequence below it; a Group passes the
// call to its branches; other kinds are left alone.
void MergeLiteralRuns(TokenNode& node);

// The scanner followed by the merge: the tree the explanation is made from. A run of more than
// kStringListedLiterals pairs gives a String whose children are its first pairs only (cut set);
// its chars, text and length are whole.
std::unique_ptr<TokenNode> BuildTokenTree(const std::string& utf8Expression);

// Number of code points of a UTF-8 text (an invalid byte counts as one), the unit of token
// positions and lengths.
int64_t CountCodePoints(const std::string& utf8);
