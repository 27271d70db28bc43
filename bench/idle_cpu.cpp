// Processor time the workbench uses while its main window sits idle and while the user types
// into it: the loop runs for 10 s of wall time and the counter cpu_percent is the share of one
// core the process used. Needs a display (run under xvfb-run).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "app/event_loop.h"
#include "app/gadget_numbers.h"
#include "app/startup.h"
#include "toolkit/gadget_kinds.h"
#include "toolkit/menus.h"
#include "toolkit/toolkit.h"

namespace {

constexpr int kRunMs = 10000;

double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

bool OpenWorkbench() {
    static bool started = false;
    if (!started) {
        char arg0[] = "tekavo";
        char* argv[] = {arg0, nullptr};
        started = StartUp(1, argv);
        // Let the window settle and the first pending work pass.
        int64_t end = tk::ElapsedMilliseconds() + 1000;
        while (tk::ElapsedMilliseconds() < end) RunEventLoopPass();
    }
    return started;
}

// Runs the loop for the run time; with a typing interval, a key goes to the expression field
// that often.
void RunWorkbench(benchmark::State& state, int typingIntervalMs) {
    if (!OpenWorkbench()) {
        state.SkipWithError("no display");
        return;
    }
    if (typingIntervalMs > 0) tk::SetActiveGadget(gadget::RegexEditor);
    for (auto _ : state) {
        double cpuStart = ProcessCpuSeconds();
        int64_t start = tk::ElapsedMilliseconds();
        int64_t nextKey = start;
        int64_t end = start + kRunMs;
        while (tk::ElapsedMilliseconds() < end) {
            if (typingIntervalMs > 0 && tk::ElapsedMilliseconds() >= nextKey) {
                tk::testing::SimulateKey(gadget::MainWindow,
                                         'a' + static_cast<int>(nextKey / typingIntervalMs % 26));
                nextKey += typingIntervalMs;
            }
            RunEventLoopPass();
        }
        double wall = static_cast<double>(tk::ElapsedMilliseconds() - start) / 1000.0;
        state.counters["cpu_percent"] = 100.0 * (ProcessCpuSeconds() - cpuStart) / wall;
    }
}

void BM_IdleMainWindow(benchmark::State& state) { RunWorkbench(state, 0); }
// About the speed of quick typing: eight keys a second.
void BM_TypingIntoMainWindow(benchmark::State& state) { RunWorkbench(state, 125); }

}  // namespace

BENCHMARK(BM_IdleMainWindow)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_TypingIntoMainWindow)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

BENCHMARK_MAIN();
