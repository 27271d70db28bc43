// Cost of one push and pop of the call-stack record (no allocation after the first call).
#include "foundation/callstack.h"

#include <benchmark/benchmark.h>

static void BM_CallstackPushPop(benchmark::State& state) {
    Callstack("Warm");
    for (auto _ : state) {
        Callstack("AllocateMemoryWithCheck");
        Callstack("");
    }
    Callstack("");
}
BENCHMARK(BM_CallstackPushPop);

static void BM_CallstackScope(benchmark::State& state) {
    for (auto _ : state) {
        CallstackScope s("ReadFile2String");
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CallstackScope);

BENCHMARK_MAIN();
