// The token tree of the user's expression as the workbench shows it: tokenizing the regex
// editor's text into TokenTreeRoot and explaining it into the token tree gadget, with the
// token colours on the regex editor's characters. The scanning and the texts are the plain
// functions of tokenizer.h and token_explain.h.
#pragma once

#include <cstdint>
#include <memory>

#include "regex/token_tree.h"

// The tree of the last tokenizing; empty before the first one.
extern std::unique_ptr<TokenNode> TokenTreeRoot;
// Sub-level at which the explanation adds its next item.
extern int64_t TokenListDepth;
// The node whose explanation finished last in the latest walk, or nullptr.
extern const TokenNode* PreviousToken;

// Frees the previous tree, scans the regex editor's whole text into a new one, merges its
// literal runs, clears the token tree gadget and explains the new tree into it.
int TokenizeRegex();

// Adds the items of the node and everything below it to the token tree gadget (at the sub-level
// TokenListDepth and deeper, with the token colours and the expansion of groups, branches and
// strings) and styles the tokens' characters in the regex editor. reset starts a new walk
// (depth 0, no previous token); it is 1 for the call on the root.
int ExplainToken(const TokenNode* node, int reset);

namespace testing_hooks {
// How many times TokenizeRegex has run in this process.
uint64_t TokenizeRegexCount();
}  // namespace testing_hooks
