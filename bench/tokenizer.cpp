// Cost of tokenizing and explaining a long expression, as the regex check does after every
// edit: the whole pass must stay far below the 100 ms debounce (aim: under 20 ms for 5,000
// characters).
#include "regex/tokenizer.h"

#include <benchmark/benchmark.h>

#include <string>

#include "regex/token_explain.h"

namespace {

// A mix of every token kind, nested groups and branches, cut to length at a piece boundary
// and padded with literals; no "|" at the top level, so the whole text is scanned.
std::string MixedExpression(size_t length) {
    const std::string piece =
        "(?:ab|c\\d+|(de)*)[^a-z\\]\\s]*x{2,5}?\\x41\\O101.^$\\n\\tword\\.text\\b[0-9]px?";
    std::string out;
    while (out.size() + piece.size() <= length) out += piece;
    out.append(length - out.size(), 'q');
    return out;
}

// One long run of plain characters: the merge folds it into a single string.
std::string LiteralExpression(size_t length) { return std::string(length, 'a'); }

// Groups nested as deep as the expression allows.
std::string NestedExpression(size_t length) {
    return std::string(length / 2, '(') + std::string(length - length / 2, 'a');
}

void RunTokenizeAndExplain(benchmark::State& state, const std::string& expression) {
    const int64_t length = CountCodePoints(expression);
    const ExplainOptions options;
    for (auto _ : state) {
        std::unique_ptr<TokenNode> root = BuildTokenTree(expression);
        TokenExplanation explanation = ExplainTokenTree(*root, length, options);
        benchmark::DoNotOptimize(explanation.items.data());
        FreeTokenTree(root);
    }
    state.SetLabel(std::to_string(length) + " characters");
}

void BM_TokenizeAndExplainMixed(benchmark::State& state) {
    RunTokenizeAndExplain(state, MixedExpression(static_cast<size_t>(state.range(0))));
}
BENCHMARK(BM_TokenizeAndExplainMixed)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_TokenizeAndExplainLiterals(benchmark::State& state) {
    RunTokenizeAndExplain(state, LiteralExpression(static_cast<size_t>(state.range(0))));
}
BENCHMARK(BM_TokenizeAndExplainLiterals)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_TokenizeAndExplainNested(benchmark::State& state) {
    RunTokenizeAndExplain(state, NestedExpression(static_cast<size_t>(state.range(0))));
}
BENCHMARK(BM_TokenizeAndExplainNested)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_ScanOnly(benchmark::State& state) {
    const std::string expression = MixedExpression(static_cast<size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(ScanRegexTokens(expression));
}
BENCHMARK(BM_ScanOnly)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
