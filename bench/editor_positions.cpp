// Editor hot paths on a 10 MB document with 1,000,000 two-byte characters: converting 1000 rising
// character positions through the position cache against the linear rule over the same table,
// and the heartbeat's "has it changed" check against reading the text. Needs a display (Xvfb).
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>

#include "editor/scintilla_core.h"
#include "editor/scintilla_markup.h"
#include "editor/scintilla_setup.h"
#include "editor/scintilla_text.h"
#include "toolkit/gadgets.h"
#include "toolkit/toolkit.h"

namespace {

constexpr int kWindow = 1;
constexpr int kEditor = 3;
// The text is 1,000,000 runs of a two-byte "é" followed by eight ASCII letters: 10,000,000 bytes
// holding 9,000,000 characters.
constexpr int64_t kCharacters = 9000000;  // 1,000,000 of them take two bytes

// Builds the editor once per process and returns its gadget number; every benchmark and main share
// this one 10 MB document.
int64_t Editor() {
    static bool made = false;
    if (!made) {
        tk::OpenWindow(kWindow, 0, 0, 400, 300, "bench", tk::WindowInvisible);
        GtkWidget* label = gtk_label_new("");
        tk::AddGadget(kWindow, kEditor, tk::GadgetText, label, label, 0, 0, 400, 300);
        // A plain label is turned into the editor gadget and set up before any text goes in.
        Scintilla_Convert2Scintilla(kEditor, nullptr);
        Scintilla_InitGadget(kEditor, 0);
        std::string text;
        text.reserve(10000000);
        for (int i = 0; i < 1000000; ++i)
            text +=
                "\xC3\xA9"
                "abcdefgh";
        Scintilla_SetPlainText(kEditor, text);
        // A fixed clock keeps the table between the measured batches.
        tk::testing::SetElapsedMillisecondsOverride(1);
        // One conversion is made here, outside every timed loop, so the first benchmark does not
        // pay for the first conversion's work.
        Scintilla_ConvertBytePos2CharacterBytePos(kEditor, 0);
        made = true;
    }
    return kEditor;
}

std::vector<int64_t> RisingPositions() {
    std::vector<int64_t> positions;
    // The positions are 7, 9007, 18007 and so on up to 8,991,007: one every 9000 characters across
    // the whole text, in rising order.
    for (int64_t i = 0; i < 1000; ++i) positions.push_back(i * (kCharacters / 1000) + 7);
    return positions;
}

// The rule the cache answers, scanning its entries from the first on.
int64_t LinearRule(const std::vector<ScintillaTextCacheEntry>& entries, int64_t charPos) {
    // The entries must be in rising charPos order. The scan stops at the first entry at or past
    // charPos and adds up the extra bytes of all entries before it. With entries at 0 and 9, each
    // adding 1, position 12 maps to 14.
    int64_t extra = 0;
    for (const ScintillaTextCacheEntry& e : entries) {
        if (e.charPos >= charPos) break;
        extra += e.extra;
    }
    return charPos + extra;
}

void BM_CacheConversion1000(benchmark::State& state) {
    int64_t editor = Editor();
    std::vector<int64_t> positions = RisingPositions();
    for (auto _ : state) {
        for (int64_t p : positions) {
            benchmark::DoNotOptimize(Scintilla_ConvertBytePos2CharacterBytePos(editor, p));
        }
    }
}
BENCHMARK(BM_CacheConversion1000)->Unit(benchmark::kMicrosecond);

// Reads the cache's entries once, outside the timing, and applies the linear rule to them. It runs
// only three iterations, in milliseconds, because each pass scans from the first entry for every
// position.
void BM_LinearScan1000(benchmark::State& state) {
    Editor();
    std::vector<ScintillaTextCacheEntry> entries = scintilla_testing::TextCacheEntries();
    std::vector<int64_t> positions = RisingPositions();
    for (auto _ : state) {
        for (int64_t p : positions) benchmark::DoNotOptimize(LinearRule(entries, p));
    }
}
BENCHMARK(BM_LinearScan1000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HasItChanged(benchmark::State& state) {
    int64_t editor = Editor();
    // Only the counter read and its comparison are timed; no text is copied.
    uint64_t seen = Scintilla_GetChangeCounter(editor);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Scintilla_GetChangeCounter(editor) != seen);
    }
}
BENCHMARK(BM_HasItChanged)->Unit(benchmark::kNanosecond);

// What the check would cost if it read the text: the reason for the counter.
void BM_ReadTextToCompare(benchmark::State& state) {
    int64_t editor = Editor();
    std::string last = Scintilla_GetText(editor, 0);
    for (auto _ : state) benchmark::DoNotOptimize(Scintilla_GetText(editor, 0) == last);
}
BENCHMARK(BM_ReadTextToCompare)->Unit(benchmark::kMillisecond);

// Returns the mean wall time of one call of f, in seconds, over the given number of runs.
template <typename F>
double Seconds(F f, int runs) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
}

}  // namespace

int main(int argc, char** argv) {
    // The display is checked before the benchmark library starts, because Editor needs a toolkit
    // window.
    if (!tk::Init()) {
        std::fprintf(stderr, "no display: run under xvfb-run\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    int64_t editor = Editor();
    std::vector<int64_t> positions = RisingPositions();
    std::vector<ScintillaTextCacheEntry> entries = scintilla_testing::TextCacheEntries();
    int64_t sink = 0;
    // Outside the benchmark library, 200 runs of the cached conversions and 3 runs of the linear
    // rule give a direct ratio. sink collects their results, and printing its parity keeps both
    // loops from being dropped.
    double cached = Seconds(
        [&] {
            for (int64_t p : positions)
                sink += Scintilla_ConvertBytePos2CharacterBytePos(editor, p);
        },
        200);
    double linear = Seconds(
        [&] {
            for (int64_t p : positions) sink += LinearRule(entries, p);
        },
        3);
    // The ratio is the cached time as a percentage of the linear time: 0.5 ms against 500 ms would
    // print 0.1000 %.
    std::printf("1000 conversions: cache %.3f ms, linear rule %.3f ms, ratio %.4f %% (%lld)\n",
                cached * 1e3, linear * 1e3, 100 * cached / linear,
                static_cast<long long>(sink % 2));
    benchmark::Shutdown();
    return 0;
}
