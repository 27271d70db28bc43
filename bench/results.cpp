// The result refresh of the workbench on a 10 MB sample with 100,000 matches: the result list
// filled and the visualizer refreshed with both strips, against a bare pcre_exec loop with the
// same JIT settings over the same text. Prints the ratio; the refresh should take at most
// three times the bare loop plus one second. Needs a display (run under xvfb-run).
#include <benchmark/benchmark.h>
#include <pcre.h>

#include <cstdio>
#include <map>
#include <string>

#include "app/gadget_numbers.h"
#include "app/panels/regex_state.h"
#include "app/panels/result_list.h"
#include "app/panels/result_visualizer.h"
#include "app/startup.h"
#include "editor/scintilla_markup.h"
#include "platform/pcre_regex.h"
#include "toolkit/gadget_kinds.h"
#include "toolkit/toolkit.h"

namespace {

constexpr const char* kPattern = "id=(\\d+)";
constexpr size_t kSampleBytes = 10u << 20;
constexpr int kMatchCount = 100000;

// Lines of filler words, a two-byte character now and then, and one "id=" about every 105
// bytes; nothing else matches.
const std::string& Sample() {
    static const std::string sample = [] {
        const char* words[] = {"alpha", "beta", "gamma", "delta", "caf\xC3\xA9", "omega", "zeta"};
        std::string out;
        out.reserve(kSampleBytes + 256);
        const size_t every = kSampleBytes / kMatchCount;
        unsigned word = 0;
        for (int id = 0; out.size() < kSampleBytes; ++id) {
            const size_t chunkEnd = out.size() + every;
            if (id < kMatchCount) out += "id=" + std::to_string(id) + " ";
            while (out.size() + 8 < chunkEnd) {
                out += words[word++ % 7];
                out += word % 11 == 0 ? '\n' : ' ';
            }
            while (out.size() < chunkEnd) out += '.';
        }
        return out;
    }();
    return sample;
}

void BM_BareJitLoop(benchmark::State& state) {
    const std::string& text = Sample();
    const char* error = nullptr;
    int offset = 0;
    pcre* code = pcre_compile(kPattern, PCRE_UTF8 | PCRE_NO_UTF8_CHECK, &error, &offset, nullptr);
    pcre_extra* extra = pcre_study(code, PCRE_STUDY_JIT_COMPILE, &error);
    pcre_jit_stack* stack = pcre_jit_stack_alloc(64 * 1024, 8 * 1024 * 1024);
    pcre_assign_jit_stack(extra, nullptr, stack);
    int ovector[6];
    int64_t matches = 0;
    for (auto _ : state) {
        matches = 0;
        for (int at = 0; pcre_exec(code, extra, text.data(), static_cast<int>(text.size()), at,
                                   PCRE_NO_UTF8_CHECK, ovector, 6) > 0;
             ++matches) {
            at = ovector[1] > ovector[0] ? ovector[1] : ovector[1] + 1;
        }
        benchmark::DoNotOptimize(ovector);
    }
    state.counters["matches"] = static_cast<double>(matches);
    pcre_jit_stack_free(stack);
    pcre_free_study(extra);
    pcre_free(code);
}
BENCHMARK(BM_BareJitLoop)->Unit(benchmark::kMillisecond)->Repetitions(3);

void UseSample() {
    if (CompiledRegex != 0) return;
    Scintilla_SetPlainText(gadget::SampleEditor, Sample());
    Scintilla_SetPlainText(gadget::RegexEditor, kPattern);
    CompiledRegex = tk::CreateRegularExpression(kPattern);
}

// The two halves alone, to see where the time goes.
void BM_FillResultList(benchmark::State& state) {
    UseSample();
    for (auto _ : state) FillResultList();
}
BENCHMARK(BM_FillResultList)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_RefreshResultVisualizer(benchmark::State& state) {
    UseSample();
    for (auto _ : state) RefreshResultVisualizer();
}
BENCHMARK(BM_RefreshResultVisualizer)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_ResultRefresh(benchmark::State& state) {
    UseSample();
    for (auto _ : state) {
        FillResultList();
        RefreshResultVisualizer();
    }
    state.counters["rows"] = tk::CountGadgetItems(gadget::ResultList);
}
BENCHMARK(BM_ResultRefresh)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// Keeps each benchmark's least time over its repetitions: the least disturbed one.
class LeastTimeReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            const std::string name = run.run_name.function_name;
            const double ms = run.GetAdjustedRealTime();
            if (!least.count(name) || ms < least[name]) least[name] = ms;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> least;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    char name[] = "tekavo";
    char* args[] = {name, nullptr};
    if (!StartUp(1, args)) return 1;
    LeastTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double bare = reporter.least["BM_BareJitLoop"];
    const double refresh = reporter.least["BM_ResultRefresh"];
    if (bare > 0 && refresh > 0) {
        std::printf(
            "Result refresh / bare pcre_exec loop: %.2f; budget 3 x bare + 1 s = %.0f ms, "
            "refresh %.0f ms\n",
            refresh / bare, 3 * bare + 1000, refresh);
    }
    benchmark::Shutdown();
    return 0;
}
