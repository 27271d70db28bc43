// Cost of the whole regex check on the started workbench with a 5,000-character expression:
// tokenizing into the token tree gadget with the regex editor's colours (aim: under 20 ms), and
// the compile with the information panel. Needs a display (run under xvfb-run).
#include "app/panels/token_view.h"

#include <benchmark/benchmark.h>
#include <glib.h>

#include <algorithm>
#include <chrono>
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

// The loop's regex check of one edit: the compile with the information panel, then the token tree.
int CheckAndTokenize() {
    CheckRegularExpression();
    return TokenizeRegex();
}

// A 100 KB expression of 33,333 groups side by side, 25,000 groups inside each other (50,001
// levels of rows: each group holds a branch) and 16,000 open passive groups: the model finds a
// row by its path in one step per level, so filling and opening are linear in the rows on our
// side; what remains for a deep tree is GTK's own bookkeeping of each level (aim: under 1 s, 3 s
// and 3 s).
void BM_CheckAndTokenizeWideGroups(benchmark::State& state) {
    std::string expression;
    for (int64_t i = 0; i < state.range(0); ++i) expression += "(a)";
    RunOnExpression(state, expression, CheckAndTokenize);
}
BENCHMARK(BM_CheckAndTokenizeWideGroups)->Arg(33'333)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CheckAndTokenizeDeepGroups(benchmark::State& state) {
    const size_t depth = static_cast<size_t>(state.range(0));
    RunOnExpression(state, std::string(depth, '(') + "a" + std::string(depth, ')'),
                    CheckAndTokenize);
}
BENCHMARK(BM_CheckAndTokenizeDeepGroups)
    ->Arg(2'500)
    ->Arg(5'000)
    ->Arg(10'000)
    ->Arg(25'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_CheckAndTokenizeOpenPassiveGroups(benchmark::State& state) {
    std::string expression;
    for (int64_t i = 0; i < state.range(0); ++i) expression += "(?:";
    RunOnExpression(state, expression, CheckAndTokenize);
}
BENCHMARK(BM_CheckAndTokenizeOpenPassiveGroups)
    ->Arg(16'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Runs the loop until it has nothing left to do and reports the whole wait and its longest slice
// (the longest the window cannot answer).
void Settle(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    double longest = 0;
    const Clock::time_point start = Clock::now();
    for (int quiet = 0; quiet < 2 && Clock::now() - start < std::chrono::seconds(120);) {
        const Clock::time_point slice = Clock::now();
        const bool dispatched = g_main_context_iteration(nullptr, FALSE);
        longest = std::max(longest,
                           std::chrono::duration<double, std::milli>(Clock::now() - slice).count());
        quiet = dispatched ? 0 : quiet + 1;
    }
    state.counters["settle_ms"] =
        std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    state.counters["longest_slice_ms"] = longest;
}

// What follows the check on the screen: GTK measures and draws the new rows while the loop is
// idle, in slices between which the window answers. Times the check, then the loop until it has
// nothing left to do, and reports the whole wait and the longest slice (the longest the window
// cannot answer). Arguments: 0 groups side by side, 1 nested groups, 2 open passive groups.
void BM_CheckTokenizeAndSettle(benchmark::State& state) {
    const int64_t kind = state.range(0);
    std::string expression;
    if (kind == 0) {
        for (int i = 0; i < 33'333; ++i) expression += "(a)";
    } else if (kind == 1) {
        expression = std::string(25'000, '(') + "a" + std::string(25'000, ')');
    } else {
        for (int i = 0; i < 16'000; ++i) expression += "(?:";
    }
    RunOnExpression(state, expression, CheckAndTokenize);
    Settle(state);
}
BENCHMARK(BM_CheckTokenizeAndSettle)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A literal of a million and of eight million characters (a regex file near its 32 MB bound
// holds about 8.4 million): the check, then the loop until GTK has drawn the rows, with the
// longest slice and the resident memory at the end. GTK measured the literal's whole row, which
// took seconds and grew the memory without bound; the row now shows 2,000 characters, and only
// the first 2,000 characters become token nodes and rows of their own.
void BM_CheckTokenizeAndSettleLongLiteral(benchmark::State& state) {
    RunOnExpression(state, std::string(static_cast<size_t>(state.range(0)), 'a'), CheckAndTokenize);
    Settle(state);
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    state.counters["resident_mb"] = static_cast<double>(resident) * 4096.0 / (1024.0 * 1024.0);
}
BENCHMARK(BM_CheckTokenizeAndSettleLongLiteral)
    ->Arg(1'000'000)
    ->Arg(8'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_CheckRegularExpressionMixed(benchmark::State& state) {
    RunOnExpression(state, MixedExpression(static_cast<size_t>(state.range(0))),
                    CheckRegularExpression);
}
BENCHMARK(BM_CheckRegularExpressionMixed)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
