// Tokenizing the regex editor's text and putting the explanation into the token tree gadget and
// the regex editor's styles.
#include "app/panels/token_view.h"

#include <string>
#include <utility>

#include "app/gadget_numbers.h"
#include "app/panels/editor_texts.h"
#include "app/preferences.h"
#include "editor/scintilla_styles.h"
#include "regex/token_explain.h"
#include "regex/tokenizer.h"
#include "toolkit/gadget_kinds.h"

std::unique_ptr<TokenNode> TokenTreeRoot;
int64_t TokenListDepth = 0;
const TokenNode* PreviousToken = nullptr;

namespace {

// Length in characters of the expression the tree was made from.
int64_t g_expressionLength = 0;
uint64_t g_tokenizeCount = 0;

// The items' texts move into the tree.
void AddItems(TokenExplanation& explanation) {
    const int tree = gadget::TokenTree;
    const int first = tk::CountGadgetItems(tree);
    for (TokenTreeItem& item : explanation.items) {
        const int index = tk::AddGadgetItem(tree, -1, std::move(item.text),
                                            static_cast<int>(TokenListDepth + item.subLevel));
        tk::SetGadgetItemColor(tree, index, tk::ItemFrontColor, item.frontColor);
        tk::SetGadgetItemColor(tree, index, tk::ItemBackColor, item.backColor);
    }
    // Inner items first: an item's expansion is kept until its parent opens, and the outermost
    // one then opens its whole subtree in one pass (or the view opens them all when it resumes).
    for (size_t i = explanation.items.size(); i-- > 0;) {
        const ItemExpansion expansion = explanation.items[i].expansion;
        if (expansion == ItemExpansion::Unchanged) continue;
        tk::SetGadgetItemState(
            tree, first + static_cast<int>(i),
            expansion == ItemExpansion::Expanded ? tk::ItemExpanded : tk::ItemCollapsed);
    }
}

}  // namespace

int ExplainToken(const TokenNode* node, int reset) {
    if (reset) {
        TokenListDepth = 0;
        PreviousToken = nullptr;
    }
    if (!node) return 0;
    ExplainOptions options;
    options.showTokens = Preferences.show_tokens != 0;
    TokenExplanation explanation = ExplainTokenTree(*node, g_expressionLength, options);
    AddItems(explanation);
    for (const TokenStyleRun& run : MergedStyleRuns(explanation.styles, g_expressionLength)) {
        Scintilla_StyleChars(gadget::RegexEditor, run.start, run.length, run.style);
    }
    tk::SetGadgetState(gadget::TokenTree, -1);
    PreviousToken = node;
    return 0;
}

int TokenizeRegex() {
    ++g_tokenizeCount;
    if (TokenTreeRoot) FreeTokenTree(TokenTreeRoot);
    const std::string& expression = RegexEditorText();
    g_expressionLength = CountCodePoints(expression);
    TokenTreeRoot = BuildTokenTree(expression);
    // Detached while it is emptied and filled: the view would follow every row on its own.
    tk::SuspendGadgetItemView(gadget::TokenTree, true);
    tk::ClearGadgetItems(gadget::TokenTree);
    ExplainToken(TokenTreeRoot.get(), 1);
    tk::SuspendGadgetItemView(gadget::TokenTree, false);
    return 0;
}

uint64_t testing_hooks::TokenizeRegexCount() { return g_tokenizeCount; }
