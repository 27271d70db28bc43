// Cost of the whole regex check on the started workbench with a 5,000-character expression:
// tokenizing into the token tree gadget with the regex editor's colours (aim: under 20 ms), and
// the compile with the information panel. Needs a display (run under xvfb-run).
#include "app/panels/token_view.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "app/gadget_numbers.h"
#include "app/panels/regex_check.h"
#include "app/startup.h"
#include "bench/regex_expressions.h"
#include "editor/scintilla_markup.h"

namespace {

bool StartWorkbench() {
    static const bool started = [] {
        char arg0[] = "tekavo";
        char* argv[] = {arg0, nullptr};
        return StartUp(1, argv);
    }();
    return started;
}

void RunOnExpression(benchmark::State& state, const std::string& expression, int (*step)()) {
    if (!StartWorkbench()) {
        state.SkipWithError("no display");
        return;
    }
    Scintilla_SetPlainText(gadget::RegexEditor, expression);
    for (auto _ : state) step();
    state.SetLabel(std::to_string(expression.size()) + " characters");
}

void BM_TokenizeRegexMixed(benchmark::State& state) {
    RunOnExpression(state, MixedExpression(static_cast<size_t>(state.range(0))), TokenizeRegex);
}
BENCHMARK(BM_TokenizeRegexMixed)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_TokenizeRegexNested(benchmark::State& state) {
    RunOnExpression(state, NestedExpression(static_cast<size_t>(state.range(0))), TokenizeRegex);
}
BENCHMARK(BM_TokenizeRegexNested)->Arg(5000)->Unit(benchmark::kMillisecond);

// A 100 KB expression of 33,333 groups side by side, and 25,000 groups inside each other: the
// token tree's rows open in time linear in the rows (aim: under 1 s and under 3 s).
void BM_TokenizeRegexWideGroups(benchmark::State& state) {
    std::string expression;
    for (int64_t i = 0; i < state.range(0); ++i) expression += "(a)";
    RunOnExpression(state, expression, TokenizeRegex);
}
BENCHMARK(BM_TokenizeRegexWideGroups)->Arg(33'333)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TokenizeRegexDeepGroups(benchmark::State& state) {
    const size_t depth = static_cast<size_t>(state.range(0));
    RunOnExpression(state, std::string(depth, '(') + "a" + std::string(depth, ')'), TokenizeRegex);
}
BENCHMARK(BM_TokenizeRegexDeepGroups)->Arg(25'000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CheckRegularExpressionMixed(benchmark::State& state) {
    RunOnExpression(state, MixedExpression(static_cast<size_t>(state.range(0))),
                    CheckRegularExpression);
}
BENCHMARK(BM_CheckRegularExpressionMixed)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
