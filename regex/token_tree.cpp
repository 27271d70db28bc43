// Release of token trees.
#include "regex/token_tree.h"

#include <iterator>
#include <utility>

TokenNode::~TokenNode() {
    // Take the lists over into one work list and empty each node before it dies, so that
    // every destructor below finds nothing left to release.
    std::vector<std::unique_ptr<TokenNode>> pending;
    auto take = [&pending](std::vector<std::unique_ptr<TokenNode>>& list) {
        pending.insert(pending.end(), std::make_move_iterator(list.begin()),
                       std::make_move_iterator(list.end()));
        list.clear();
    };
    take(children);
    take(branches);
    while (!pending.empty()) {
        std::unique_ptr<TokenNode> node = std::move(pending.back());
        pending.pop_back();
        take(node->children);
        take(node->branches);
    }
}

void FreeTokenTree(std::unique_ptr<TokenNode>& node) { node.reset(); }
