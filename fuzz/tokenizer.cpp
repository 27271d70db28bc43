// Fuzz target for the regex scanner, the literal-run merge and the explanation: any byte
// string must give a well-formed tree whose style runs stay inside the expression.
#include "regex/tokenizer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/require.h"
#include "regex/token_explain.h"

namespace {

// Every matching token is directly followed by a quantifier in its list; every node points
// back at the node whose list holds it.
void CheckList(const TokenNode& owner, const std::vector<std::unique_ptr<TokenNode>>& list,
               std::vector<const TokenNode*>& pending) {
    for (size_t i = 0; i < list.size(); ++i) {
        const TokenNode& node = *list[i];
        Require(node.parent == &owner);
        switch (node.kind) {
            case TokenLiteral:
            case TokenHex:
            case TokenOctal:
            case TokenCharType:
            case TokenControlEscape:
            case TokenClass:
                Require(i + 1 < list.size() && list[i + 1]->kind == TokenQuantifier);
                break;
            case TokenError:
                Require(i + 1 == list.size());
                break;
            default:
                break;
        }
        pending.push_back(&node);
    }
}

void CheckTree(const TokenNode& root) {
    std::vector<const TokenNode*> pending{&root};
    while (!pending.empty()) {
        const TokenNode* node = pending.back();
        pending.pop_back();
        Require(node->kind >= TokenSequence && node->kind <= TokenError);
        if (node->kind == TokenGroup) {
            Require(!node->branches.empty());
            CheckList(*node, node->branches, pending);
        } else {
            CheckList(*node, node->children, pending);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string expression(reinterpret_cast<const char*>(data), size);
    const int64_t length = CountCodePoints(expression);
    std::unique_ptr<TokenNode> root = BuildTokenTree(expression);
    CheckTree(*root);
    const ExplainOptions options{size % 2 == 1};
    const TokenExplanation explanation = ExplainTokenTree(*root, length, options);
    for (const TokenStyleRun& run : explanation.styles) {
        Require(run.start >= 0 && run.length > 0 && run.start + run.length <= length);
        Require(run.style > RegexDefaultStyle && run.style < kRegexStyleCount);
    }
    for (const TokenTreeItem& item : explanation.items) Require(item.subLevel >= 0);
    FreeTokenTree(root);
    return 0;
}
