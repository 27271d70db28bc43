// Cost of tokenizing and explaining a long expression, as the regex check does after every
// edit: the whole pass must stay far below the 100 ms debounce (aim: under 20 ms for 5,000
// characters).
#include "regex/tokenizer.h"

#include <benchmark/benchmark.h>

#include <string>

#include "bench/regex_expressions.h"
#include "regex/token_explain.h"

namespace {

// One long run of plain characters: the merge folds it into a single string.
std::string LiteralExpression(size_t length) { return std::string(length, 'a'); }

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
