// A string buffer grown one character at a time: the time per character stays the same as the
// buffer grows to 50 MB (25 million UTF-16 units), so the growth is linear.
#include "foundation/stringbuffer.h"

#include <benchmark/benchmark.h>

#include "foundation/text_utils.h"

static void BM_StringbufferOneCharacterAtATime(benchmark::State& state) {
    const int64_t characters = state.range(0);
    for (auto _ : state) {
        Stringbuffer* buffer = NewStringbuffer();
        for (int64_t k = 0; k < characters; ++k) StringbufferAppend(buffer, "x");
        benchmark::DoNotOptimize(buffer->used);
        FreeStringbuffer(buffer);
    }
    state.SetComplexityN(characters);
    state.SetItemsProcessed(state.iterations() * characters);
}
BENCHMARK(BM_StringbufferOneCharacterAtATime)
    ->Arg(3125000)
    ->Arg(6250000)
    ->Arg(12500000)
    ->Arg(25000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

static void BM_HexifyString(benchmark::State& state) {
    const std::string text(1 << 20, 'a');
    for (auto _ : state) benchmark::DoNotOptimize(HexifyString(text, true));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_HexifyString)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
