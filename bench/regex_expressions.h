// Long expressions the tokenizer benchmarks share.
#pragma once

#include <string>

// A mix of every token kind, nested groups and branches, cut to length at a piece boundary
// and padded with literals; no "|" at the top level, so the whole text is scanned.
inline std::string MixedExpression(size_t length) {
    const std::string piece =
        "(?:ab|c\\d+|(de)*)[^a-z\\]\\s]*x{2,5}?\\x41\\O101.^$\\n\\tword\\.text\\b[0-9]px?";
    std::string out;
    while (out.size() + piece.size() <= length) out += piece;
    out.append(length - out.size(), 'q');
    return out;
}

// Groups nested as deep as the expression allows.
inline std::string NestedExpression(size_t length) {
    return std::string(length / 2, '(') + std::string(length - length / 2, 'a');
}
