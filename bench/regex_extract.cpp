// Extraction of 100,000 matches with their groups from a 10 MB text, against a bare pcre_exec
// loop with the same JIT settings over the same text; prints the ratio of the two (the list
// refreshed in place, as the result list does, and a new list each time).
#include "foundation/regex_extract.h"

#include <benchmark/benchmark.h>
#include <pcre.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/pcre_regex.h"

namespace {

constexpr const char* kPattern = "(\\w+)@(\\w+)\\.com";
constexpr size_t kTextSize = 10u << 20;
constexpr int kMatches = 100000;

// Lower-case words, some with a two-byte character, and an address about every 105 bytes;
// nothing else matches.
const std::string& SampleText() {
    static const std::string text = [] {
        std::mt19937 random(42);
        std::string out;
        out.reserve(kTextSize + 200);
        const size_t gap = kTextSize / kMatches;
        size_t nextAddress = gap / 2;
        int made = 0;
        while (out.size() < kTextSize) {
            if (out.size() >= nextAddress && made < kMatches) {
                out +=
                    "user" + std::to_string(made) + "@host" + std::to_string(made % 97) + ".com ";
                ++made;
                nextAddress += gap;
                continue;
            }
            const int length = 2 + static_cast<int>(random() % 8);
            for (int k = 0; k < length; ++k) out += static_cast<char>('a' + random() % 26);
            if (random() % 40 == 0) out += "\xC3\xA9";  // characters of more than one byte too
            out += (random() % 12 == 0) ? '\n' : ' ';
        }
        return out;
    }();
    return text;
}

pcre_jit_stack* BareJitStack(void*) {
    static pcre_jit_stack* stack = pcre_jit_stack_alloc(64 * 1024, 8 * 1024 * 1024);
    return stack;
}

void BM_BarePcreExecLoop(benchmark::State& state) {
    const std::string& text = SampleText();
    const char* error;
    int offset;
    pcre* code = pcre_compile(kPattern, PCRE_UTF8 | PCRE_NO_UTF8_CHECK, &error, &offset, nullptr);
    pcre_extra* extra = pcre_study(code, PCRE_STUDY_JIT_COMPILE, &error);
    pcre_assign_jit_stack(extra, BareJitStack, nullptr);
    int ovector[9];
    int64_t found = 0;
    for (auto _ : state) {
        found = 0;
        int start = 0;
        while (pcre_exec(code, extra, text.data(), static_cast<int>(text.size()), start,
                         PCRE_NO_UTF8_CHECK, ovector, 9) > 0) {
            ++found;
            start = ovector[1] > ovector[0] ? ovector[1] : ovector[1] + 1;
        }
        benchmark::DoNotOptimize(ovector);
    }
    state.counters["matches"] = static_cast<double>(found);
    pcre_free_study(extra);
    pcre_free(code);
}
BENCHMARK(BM_BarePcreExecLoop)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_ExtractRegularExpression2RegExResultList(benchmark::State& state) {
    const std::string& text = SampleText();
    const int regex = tk::CreateRegularExpression(kPattern);
    // The result list is refreshed in place; its first filling is not what is measured.
    std::vector<RegExResult> results;
    ExtractRegularExpression2RegExResultList(regex, text, results, false, false);
    for (auto _ : state) {
        ExtractRegularExpression2RegExResultList(regex, text, results, false, false);
        benchmark::DoNotOptimize(results.data());
    }
    state.counters["matches"] = static_cast<double>(results.size());
    tk::FreeRegularExpression(regex);
}
BENCHMARK(BM_ExtractRegularExpression2RegExResultList)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5);

// The same into a new list each time: every element and text is allocated afresh.
void BM_ExtractIntoNewList(benchmark::State& state) {
    const std::string& text = SampleText();
    const int regex = tk::CreateRegularExpression(kPattern);
    for (auto _ : state) {
        std::vector<RegExResult> results;
        ExtractRegularExpression2RegExResultList(regex, text, results, false, false);
        benchmark::DoNotOptimize(results.data());
    }
    tk::FreeRegularExpression(regex);
}
BENCHMARK(BM_ExtractIntoNewList)->Unit(benchmark::kMillisecond)->Repetitions(5);

// The toolkit's match iteration alone, with character positions of every group.
void BM_RegexMatcherIteration(benchmark::State& state) {
    const std::string& text = SampleText();
    const int regex = tk::CreateRegularExpression(kPattern);
    int64_t found = 0;
    for (auto _ : state) {
        found = 0;
        tk::RegexMatcher matcher(regex, text);
        while (matcher.NextMatch()) {
            for (int g = 0; g <= matcher.GroupCount(); ++g) {
                benchmark::DoNotOptimize(matcher.GroupPosition(g) + matcher.GroupLength(g));
            }
            ++found;
        }
    }
    state.counters["matches"] = static_cast<double>(found);
    tk::FreeRegularExpression(regex);
}
BENCHMARK(BM_RegexMatcherIteration)->Unit(benchmark::kMillisecond)->Repetitions(5);

// Keeps each benchmark's least time per iteration over its repetitions for the ratio: on a
// shared machine the least time is the one least disturbed by others.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            const std::string name = run.run_name.function_name;
            const double t = run.GetAdjustedRealTime();
            if (!times.count(name) || t < times[name]) times[name] = t;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double bare = reporter.times["BM_BarePcreExecLoop"];
    const double extract = reporter.times["BM_ExtractRegularExpression2RegExResultList"];
    if (bare > 0 && extract > 0) {
        std::printf("Extraction / bare pcre_exec loop: %.2f (at most 1.5 expected)\n",
                    extract / bare);
        const double fresh = reporter.times["BM_ExtractIntoNewList"];
        if (fresh > 0) std::printf("Extraction into a new list / bare loop: %.2f\n", fresh / bare);
    }
    benchmark::Shutdown();
    return 0;
}
