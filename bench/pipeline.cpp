// The pipeline benchmark: the procedures one edit of the expression runs, in the real main
// window, on generated log-like sample data of 100 KB, 1 MB and 10 MB, for a table of
// expressions. Each case is timed next to a bare pcre_exec loop over the same text with the same
// JIT settings (the floor no workbench can beat) and printed on one line with the ratio of the
// two, the check and the refresh next to the bounds they are held to, and the memory the case
// adds at its peak. Each case runs in a process of its own. Needs a display (run it under
// xvfb-run).
//
// After the cases it prints how each stage grew from each size to the next.
//
//   bench_pipeline [--sizes=100K,1M,10M] [--repeat=N] [--only=<part of an expression's label>]
//   bench_pipeline --sizes=10M,100M --repeat=1    (the large samples, one run each)
//   bench_pipeline --freeze    (one edit of expressions whose tries run long, see RunFreeze)
//   bench_pipeline --hopeless    (the lines after hopeless ones, see RunHopeless)
//   bench_pipeline --typing [--wrap] [--crlf] --sizes=1K,10M,100M    (keys typed into the sample,
//   and without --wrap one key then the refresh, see RunTyping and RunSampleKeyRefresh)
//   bench_pipeline --find --sizes=100M    (Find and Find next, see RunFind)
//   bench_pipeline --load --sizes=200M    (Load sample-data from a file, see RunLoad)
//   bench_pipeline --wrap --sizes=10M,100M --repeat=1    (the cases with View > Linewrapping on)
//   bench_pipeline --start    (the start with a saved session, see RunStart)
//   bench_pipeline --save --sizes=10M,100M    (File > Save session, see RunSave)
#include <Scintilla.h>
#include <fcntl.h>
#include <gtk/gtk.h>
#include <malloc.h>
#include <pcre.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "app/edit_actions.h"
#include "app/event_loop.h"
#include "app/gadget_numbers.h"
#include "app/panels/regex_check.h"
#include "app/panels/regex_state.h"
#include "app/panels/result_list.h"
#include "app/panels/result_visualizer.h"
#include "app/panels/token_view.h"
#include "app/session.h"
#include "app/startup.h"
#include "editor/scintilla_core.h"
#include "editor/scintilla_find.h"
#include "editor/scintilla_indicators.h"
#include "editor/scintilla_markup.h"
#include "editor/scintilla_text.h"
#include "foundation/callstack.h"
#include "foundation/regex_extract.h"
#include "platform/pcre_regex.h"
#include "tests/gui/news_closer.h"
#include "toolkit/gadget_kinds.h"
#include "toolkit/gadgets.h"
#include "toolkit/menus.h"
#include "toolkit/toolkit.h"

namespace {

// ---- Sample data ---------------------------------------------------------------------------

// Log lines with a date and time, a level, words (a few with a two-byte character), numbers,
// mail addresses and IPv4 addresses; "error" and "warn" in several spellings now and then. The
// same seed gives the same text; the text ends after the last whole line within the size.
std::string MakeSampleData(size_t size, uint32_t seed) {
    static const char* const kLevels[] = {"INFO", "DEBUG", "WARN", "ERROR", "info", "Warning"};
    static const char* const kWords[] = {
        "request", "served",  "client", "cache",   "session", "timeout", "retry",  "queue",
        "worker",  "payload", "closed", "backend", "proxy",   "token",   "opened", "user",
        "error",   "warned",  "café",   "größe",   "handler", "stream",  "socket", "disk"};
    std::mt19937 random(seed);
    // Draws one at a time, so that the text does not depend on the order in which a compiler
    // evaluates arguments.
    auto next = [&random](unsigned below) { return static_cast<unsigned>(random() % below); };
    std::string out;
    out.reserve(size + 256);
    char field[64];
    while (true) {
        std::string line;
        unsigned date[6];
        const unsigned ranges[6] = {12, 28, 24, 60, 60, 1000};
        for (int i = 0; i < 6; ++i) date[i] = next(ranges[i]);
        std::snprintf(field, sizeof field, "2026-%02u-%02u %02u:%02u:%02u.%03u ", date[0] + 1,
                      date[1] + 1, date[2], date[3], date[4], date[5]);
        line += field;
        line += kLevels[next(6)];
        const int words = 4 + static_cast<int>(next(9));
        for (int w = 0; w < words; ++w) {
            line += ' ';
            switch (next(10)) {
                case 0: {
                    const unsigned user = next(5000);
                    const unsigned host = next(90);
                    std::snprintf(field, sizeof field, "user%u@host%u.com", user, host);
                    line += field;
                    break;
                }
                case 1: {
                    const unsigned a = next(256);
                    const unsigned b = next(256);
                    const unsigned c = next(256);
                    std::snprintf(field, sizeof field, "10.%u.%u.%u", a, b, c);
                    line += field;
                    break;
                }
                case 2:
                    line += std::to_string(next(100000));
                    break;
                default:
                    line += kWords[next(sizeof kWords / sizeof kWords[0])];
                    break;
            }
        }
        line += '\n';
        if (out.size() + line.size() > size) break;
        out += line;
    }
    return out;
}

// ---- The floor: a bare pcre_exec loop ----------------------------------------------------

// The toolkit layer's settings: UTF-8 without its check, JIT study, a JIT stack of up to 8 MB.
pcre_jit_stack* FloorJitStack(void*) {
    static pcre_jit_stack* stack = pcre_jit_stack_alloc(64 * 1024, 8 * 1024 * 1024);
    return stack;
}

// Every match from the start, one character further on after an empty match; the count.
int64_t BarePcreExecLoop(const std::string& pattern, unsigned options, const std::string& text) {
    const char* error = nullptr;
    int offset = 0;
    pcre* code = pcre_compile(pattern.c_str(), options | PCRE_UTF8 | PCRE_NO_UTF8_CHECK, &error,
                              &offset, nullptr);
    if (!code) return -1;
    pcre_extra* extra = pcre_study(code, PCRE_STUDY_JIT_COMPILE, &error);
    if (extra) pcre_assign_jit_stack(extra, FloorJitStack, nullptr);
    int ovector[30];
    const int length = static_cast<int>(text.size());
    int64_t found = 0;
    int start = 0;
    while (start <= length && pcre_exec(code, extra, text.data(), length, start, PCRE_NO_UTF8_CHECK,
                                        ovector, 30) >= 0) {
        ++found;
        start = ovector[1];
        if (ovector[1] == ovector[0]) {
            ++start;
            while (start < length && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
                ++start;
            }
        }
    }
    if (extra) pcre_free_study(extra);
    pcre_free(code);
    return found;
}

// ---- The edit --------------------------------------------------------------------------

struct Expression {
    const char* label;
    const char* pattern;
    unsigned options;
    int checkBox;  // the option's gadget, -1 for none
};

const Expression kExpressions[] = {
    {"\\d+", "\\d+", 0, -1},
    {"(\\w+)@(\\w+)\\.(\\w+)", "(\\w+)@(\\w+)\\.(\\w+)", 0, -1},
    {"^.*error.*$ MultiLine", "^.*error.*$", tk::RegexMultiLine, gadget::MultiLine},
    {"(?i)warn", "(?i)warn", 0, -1},
    {"matches nothing", "qx{3}zj", 0, -1},
    {"empty", "", 0, -1},
};

// What the stages of one edit share: the expression as the check left it and the results.
struct EditState {
    const Expression* expression = nullptr;
    int regex = 0;
    int64_t matches = 0;
    size_t tokenItems = 0;
};

// One procedure of the edit, in the order the event loop runs them after the debounce timers.
struct Stage {
    const char* name;
    void (*run)(EditState&);
};

// CheckRegularExpression: the compile with the ticked options and the information panel.
void CheckStage(EditState& edit) {
    CheckRegularExpression();
    edit.regex = CompiledRegex;
}

// TokenizeRegex: the token tree gadget and the regex editor's styles.
void TokenizeStage(EditState& edit) {
    TokenizeRegex();
    edit.tokenItems = static_cast<size_t>(tk::CountGadgetItems(gadget::TokenTree));
}

// FillResultList: every match listed by the Group-ID.
void FillStage(EditState& edit) {
    FillResultList();
    edit.matches = tk::CountGadgetItems(gadget::ResultList);
}

// RefreshResultVisualizer: the visualizer's copy, its styles and both overview strips.
void VisualizerStage(EditState&) { RefreshResultVisualizer(); }

// What GTK does after the refresh before it waits again (laying out and drawing the new list
// and texts): the user waits for it as for the refresh itself.
// The longest single step of it is the longest span in which the window answers nothing; work
// the editing component leaves for idle moments (wrapping what is out of sight) comes in short
// steps between which events are handled.
double g_longestToolkitStep = 0;

// One step of GTK's work, if any is waiting; false when none was.
bool TimedToolkitStep() {
    if (!gtk_events_pending()) return false;
    const auto start = std::chrono::steady_clock::now();
    gtk_main_iteration_do(FALSE);
    g_longestToolkitStep =
        std::max(g_longestToolkitStep,
                 std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
    return true;
}

// With View > Linewrapping on, the editing component wraps what is out of sight in its idle
// time for as long as a large sample takes, and GTK's queue is never empty meanwhile: the stage
// then ends when the main window has drawn the refreshed results, and the idle wrapping is
// watched afterwards for its longest step (see WatchIdleWrapping).
bool g_wrapMode = false;
bool g_mainWindowDrew = false;

gboolean NoteMainWindowDraw(GtkWidget*, cairo_t*, gpointer) {
    g_mainWindowDrew = true;
    return FALSE;
}

void ToolkitStage(EditState&) {
    if (!g_wrapMode) {
        while (TimedToolkitStep()) {
        }
        return;
    }
    static const gulong handler = g_signal_connect(tk::WindowWidget(gadget::MainWindow), "draw",
                                                   G_CALLBACK(NoteMainWindowDraw), nullptr);
    (void)handler;
    g_mainWindowDrew = false;
    while (!g_mainWindowDrew && TimedToolkitStep()) {
    }
}

// The idle wrapping after an edit, step by step, for up to ten seconds: only its longest step
// counts (the window answers between the steps).
void WatchIdleWrapping() {
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(10) &&
           TimedToolkitStep()) {
    }
}

// One pass of the event loop for an event nothing dispatches, as the heartbeat gives it.
void RunIdlePass() {
    tk::PostEvent(tk::EventUser + 1, gadget::MainWindow, 0);
    RunEventLoopPass();
}

// The debounce timers of the check (1) and the refresh (2) that the edit armed are spent: the
// stages above did their work by hand, as the loop does when they expire. Left armed, they would
// fire during the idle pass and run the whole edit again.
void SpendDebounceTimers() {
    tk::RemoveWindowTimer(gadget::MainWindow, 1);
    tk::RemoveWindowTimer(gadget::MainWindow, 2);
    RegexCheckPending = false;
    ResultRefreshPending = false;
}

// A heartbeat pass with nothing changed since the last one.
void IdlePassStage(EditState&) {
    SpendDebounceTimers();
    RunIdlePass();
}

// Named after the workbench's procedures; a null run is a procedure still to come.
const Stage kStages[] = {
    {"CheckRegularExpression", CheckStage},        // after the check timer
    {"TokenizeRegex", TokenizeStage},              // right after the check
    {"FillResultList", FillStage},                 // after the refresh timer
    {"RefreshResultVisualizer", VisualizerStage},  // right after the list
    {"GTK after the refresh", ToolkitStage},       // before the loop waits again
    {"idle pass", IdlePassStage},                  // the next heartbeat
};
constexpr size_t kStageCount = sizeof kStages / sizeof kStages[0];

double Milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// ---- Peak memory -------------------------------------------------------------------------

// The resident set in MB now (/proc/self/statm counts pages).
double ResidentMemoryMb() {
    std::ifstream statm("/proc/self/statm");
    long long size = 0, resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

// The highest resident set while it lives, read every millisecond by a thread of its own: the
// kernel's own high-water mark is only brought up to date when memory is unmapped, so it misses
// peaks that the allocator keeps.
class PeakSampler {
  public:
    PeakSampler()
        : thread_([this] {
              while (!stop_) {
                  peak_ = std::max(peak_.load(), ResidentMemoryMb());
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          }) {}
    ~PeakSampler() { Stop(); }
    double Stop() {
        if (thread_.joinable()) {
            stop_ = true;
            thread_.join();
        }
        return std::max(peak_.load(), ResidentMemoryMb());
    }

  private:
    std::atomic<bool> stop_{false};
    std::atomic<double> peak_{0};
    std::thread thread_;
};

// ---- Driver ------------------------------------------------------------------------------

struct Options {
    std::vector<size_t> sizes{100u << 10, 1u << 20, 10u << 20};
    int repeat = 3;
    std::string only;    // run only the expressions whose label holds this text
    int caseIndex = -1;  // set in a child: run only this expression (on the one size given)
    std::string report;  // set in a child: the file its figures are added to for the growth table
    bool freeze = false;
    bool hopeless = false;
    bool typing = false;
    bool find = false;
    bool load = false;
    bool wrap = false;  // View > Linewrapping on in every case
    bool crlf = false;  // with --typing: samples with CR LF line ends ("Normalize LFs" ticked)
    bool start = false;
    bool save = false;
    std::string phase;   // set in a child of --start: "save" or "time"
    bool quick = false;  // set in a child of --start: the session holds an expression that finds
                         // nothing at once
};

size_t ParseSize(const std::string& text) {
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (*end == 'K' || *end == 'k') value *= 1024;
    if (*end == 'M' || *end == 'm') value *= 1024 * 1024;
    return static_cast<size_t>(value);
}

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--sizes=", 0) == 0) {
            options.sizes.clear();
            std::string list = arg.substr(8);
            size_t from = 0;
            while (from <= list.size()) {
                size_t comma = list.find(',', from);
                if (comma == std::string::npos) comma = list.size();
                if (comma > from)
                    options.sizes.push_back(ParseSize(list.substr(from, comma - from)));
                from = comma + 1;
            }
        } else if (arg.rfind("--repeat=", 0) == 0) {
            options.repeat = std::max(1, std::atoi(arg.c_str() + 9));
        } else if (arg.rfind("--only=", 0) == 0) {
            options.only = arg.substr(7);
        } else if (arg == "--freeze") {
            options.freeze = true;
        } else if (arg == "--hopeless") {
            options.hopeless = true;
        } else if (arg == "--typing") {
            options.typing = true;
        } else if (arg == "--find") {
            options.find = true;
        } else if (arg == "--load") {
            options.load = true;
        } else if (arg == "--wrap") {
            options.wrap = true;
        } else if (arg == "--crlf") {
            options.crlf = true;
        } else if (arg == "--start") {
            options.start = true;
        } else if (arg == "--save") {
            options.save = true;
        } else if (arg.rfind("--phase=", 0) == 0) {
            options.phase = arg.substr(8);
        } else if (arg == "--quick") {
            options.quick = true;
        } else if (arg.rfind("--report=", 0) == 0) {
            options.report = arg.substr(9);
        } else if (arg.rfind("--case=", 0) == 0) {
            options.caseIndex = std::atoi(arg.c_str() + 7);
        }
    }
    return options;
}

std::string SizeLabel(size_t size) {
    char label[32];
    if (size >= (1u << 20)) {
        std::snprintf(label, sizeof label, "%g MB", static_cast<double>(size) / (1 << 20));
    } else {
        std::snprintf(label, sizeof label, "%g KB", static_cast<double>(size) / 1024);
    }
    return label;
}

void SetTick(int checkBox, bool ticked) {
    if (checkBox >= 0) tk::SetGadgetState(checkBox, ticked ? 1 : 0);
}

// The bound of a refresh (the list, the visualizer and what GTK does with them before it waits
// again): three times the floor plus one second, plus 300 ms up to a 10 MB sample.
double RefreshBound(double floor, size_t sampleSize) {
    return 3 * floor + (sampleSize <= (10u << 20) ? 300 : 1000);
}

// Times one expression over the sample text now in the sample editor; prints its line.
void RunCase(size_t size, const std::string& sample, const Expression& expression, int repeat,
             const std::string& report) {
    const std::string sizeLabel = SizeLabel(size);
    using Clock = std::chrono::steady_clock;
    // The workbench holding the sample but no results (an expression that does not compile
    // empties the list), and what the earlier case freed given back: the memory the case adds
    // is counted from there.
    Scintilla_SetPlainText(gadget::RegexEditor, "(");
    CheckRegularExpression();
    FillResultList();
    RefreshResultVisualizer();
    malloc_trim(0);
    const double residentBefore = ResidentMemoryMb();
    PeakSampler sampler;

    double floor = 1e300;
    int64_t floorMatches = 0;
    for (int r = 0; r < repeat; ++r) {
        const auto start = Clock::now();
        floorMatches = BarePcreExecLoop(expression.pattern, expression.options, sample);
        floor = std::min(floor, Milliseconds(Clock::now() - start));
    }

    // The user's edit: the expression typed, its option ticked, a pass that sees it.
    SetTick(expression.checkBox, true);
    Scintilla_SetPlainText(gadget::RegexEditor, expression.pattern);
    RunIdlePass();
    EditState edit;
    edit.expression = &expression;
    double stageBest[kStageCount];
    std::fill(std::begin(stageBest), std::end(stageBest), 1e300);
    double totalBest = 1e300;
    for (int r = 0; r < repeat; ++r) {
        double total = 0;
        for (size_t s = 0; s < kStageCount; ++s) {
            if (!kStages[s].run) continue;
            const auto start = Clock::now();
            kStages[s].run(edit);
            const double ms = Milliseconds(Clock::now() - start);
            stageBest[s] = std::min(stageBest[s], ms);
            total += ms;
        }
        totalBest = std::min(totalBest, total);
    }
    if (g_wrapMode) WatchIdleWrapping();
    SetTick(expression.checkBox, false);

    // The bounds the workbench is held to: the check (information panel, token tree and regex
    // colours) within twice the floor plus 50 ms, the refresh (list, visualizer and what GTK
    // does with them before it waits again) within three times the floor plus one second (plus
    // 300 ms up to a 10 MB sample), an idle pass within 0.2 ms, and memory at its peak within
    // four times the sample plus 8 bytes per match and group (what the list's rows take).
    const double check = stageBest[0] + stageBest[1];
    const double refresh = stageBest[2] + stageBest[3] + stageBest[4];
    const double idle = stageBest[5];
    const double checkBound = 2 * floor + 50;
    const double refreshBound = RefreshBound(floor, sample.size());
    const double sampleMb = static_cast<double>(sample.size()) / (1 << 20);
    const double peakMb = sampler.Stop();
    const double added = peakMb - residentBefore;
    const double groups = edit.regex ? tk::CountRegularExpressionGroups(edit.regex) : 0;
    const double memoryBound =
        4 * sampleMb + 8.0 * static_cast<double>(edit.matches) * (groups + 1) / (1 << 20);
    auto mark = [](bool kept) { return kept ? "" : " OVER"; };
    std::printf(
        "%-7s %-26s matches %9lld (floor %9lld)  floor %8.2f ms  edit %9.2f ms  ratio %6.2f  "
        "check %8.2f ms (bound %7.0f%s)  refresh %9.2f ms (bound %6.0f%s)  idle %.3f ms%s  "
        "memory +%.0f MB = %.1fx sample (bound %.0f MB%s)  [",
        sizeLabel.c_str(), expression.label, static_cast<long long>(edit.matches),
        static_cast<long long>(floorMatches), floor, totalBest, floor > 0 ? totalBest / floor : 0.0,
        check, checkBound, mark(check <= checkBound), refresh, refreshBound,
        mark(refresh <= refreshBound), idle, mark(idle < 0.2), added, added / sampleMb, memoryBound,
        mark(added <= memoryBound));
    for (size_t s = 0; s < kStageCount; ++s) {
        if (kStages[s].run) {
            std::printf("%s%s %.2f", s ? ", " : "", kStages[s].name, stageBest[s]);
        } else {
            std::printf("%s%s -", s ? ", " : "", kStages[s].name);
        }
    }
    // With wrapping on, the idle wrapping after the edit is held to steps of 300 ms at most.
    std::printf("]  longest GTK step %.1f ms%s\n", g_longestToolkitStep,
                g_wrapMode ? mark(g_longestToolkitStep <= 300) : "");
    std::fflush(stdout);
    if (!report.empty()) {
        std::ofstream out(report, std::ios::app);
        out << size << ' ' << expression.label << '\t' << check << ' ' << stageBest[2] << ' '
            << stageBest[3] << ' ' << stageBest[4] << ' ' << refresh << ' ' << idle << ' ' << added
            << '\n';
    }
}

// The figures of one case as its process reported them.
struct CaseFigures {
    size_t size = 0;
    std::string label;
    double values[7] = {};  // check, fill, visualizer, GTK, refresh, idle pass, memory added
};

// How each stage grows from one size to the next (each expression measured at both): a cost that
// grows linearly with the sample grows by the ratio of the sizes, no more.
void PrintGrowth(const std::string& report) {
    std::ifstream in(report);
    std::vector<CaseFigures> cases;
    std::string line;
    while (std::getline(in, line)) {
        CaseFigures c;
        const size_t space = line.find(' ');
        const size_t tab = line.find('\t');
        if (space == std::string::npos || tab == std::string::npos) continue;
        c.size = std::stoull(line.substr(0, space));
        c.label = line.substr(space + 1, tab - space - 1);
        std::istringstream values(line.substr(tab + 1));
        for (double& v : c.values) values >> v;
        cases.push_back(c);
    }
    static const char* const kNames[] = {"check", "FillResultList", "RefreshResultVisualizer",
                                         "GTK",   "refresh",        "idle pass",
                                         "memory"};
    bool header = false;
    for (const CaseFigures& small : cases) {
        for (const CaseFigures& large : cases) {
            if (large.label != small.label || large.size <= small.size) continue;
            const bool next = std::none_of(cases.begin(), cases.end(), [&](const CaseFigures& c) {
                return c.label == small.label && c.size > small.size && c.size < large.size;
            });
            if (!next) continue;
            if (!header) {
                std::printf("Growth per stage (figure at the larger size / at the smaller):\n");
                header = true;
            }
            std::printf("%-7s -> %-7s %-26s", SizeLabel(small.size).c_str(),
                        SizeLabel(large.size).c_str(), small.label.c_str());
            for (size_t v = 0; v < 7; ++v) {
                std::printf("  %s %.1fx", kNames[v],
                            small.values[v] > 0 ? large.values[v] / small.values[v] : 0.0);
            }
            std::printf("\n");
        }
    }
}

// Runs the benchmark with these arguments in a process of its own and waits for it: memory that
// one case's allocations leave in the allocators' free lists would otherwise lower the next
// case's figure, and a start-up is timed in a fresh process.
bool RunChildProcess(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::fflush(stdout);
    pid_t child = 0;
    if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv.data(), environ) != 0) {
        return false;
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool RunCaseProcess(const char* self, size_t size, size_t caseIndex, int repeat,
                    const std::string& report, bool wrap) {
    std::vector<std::string> args = {self, "--sizes=" + std::to_string(size),
                                     "--case=" + std::to_string(caseIndex),
                                     "--repeat=" + std::to_string(repeat), "--report=" + report};
    if (wrap) args.push_back("--wrap");
    return RunChildProcess(std::move(args));
}

// The workbench started as the user starts it, in the benchmark's own home: a start-up there
// shows the update news, which is closed as the user closes it.
bool StartWorkbench() {
    char arg0[] = "tekavo";
    char* startArgv[] = {arg0, nullptr};
    newsclose::NewsCloser closer;
    if (!StartUp(1, startArgv)) return false;
    RouteRegexWarningsToLog();
    return true;
}

// A home of the benchmark's own for the run (the case processes inherit it): the preferences and
// session the workbench writes stay out of the user's, and no earlier start changes what a
// start-up does. Removed when the run ends.
class PrivateHome {
  public:
    PrivateHome() {
        char pattern[] = "/tmp/bench_pipeline.XXXXXX";
        if (g_mkdtemp(pattern) != nullptr) {
            path_ = pattern;
            setenv("HOME", pattern, 1);
        }
    }
    ~PrivateHome() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    std::string File(const char* name) const { return path_.empty() ? "" : path_ + "/" + name; }
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

  private:
    std::string path_;
};

// How long one edit freezes the window when a try of the expression runs long: the pass that
// checks the expression and the pass that refreshes the results, run as the loop runs them when
// their debounce timers expire, then what GTK does before it can process the next event. The sum
// is the time from the edit to the next processed event. Each case is held to the time budget of
// one edit plus one pass: the same edit with an expression that finds nothing at once, on the
// same sample.
struct FreezeCase {
    const char* label;
    std::string sample;
    const char* expression;
};

// Returns the check pass's and the whole edit's time.
std::pair<double, double> TimeEdit(const std::string& expression) {
    Scintilla_SetPlainText(gadget::RegexEditor, expression);
    RunIdlePass();  // the pass that sees the edit and arms the timers
    SpendDebounceTimers();
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    RegexCheckPending = true;
    RunIdlePass();
    const double check = Milliseconds(Clock::now() - start);
    ResultRefreshPending = true;
    RunIdlePass();
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    const double total = Milliseconds(Clock::now() - start);
    SpendDebounceTimers();
    RunIdlePass();  // sets the status the user then reads
    return {check, total};
}

std::vector<FreezeCase> FreezeCases() {
    std::string csv;
    for (int field = 0; csv.size() < 2500; ++field) csv += "field" + std::to_string(field) + ",";
    csv.resize(2500);
    return {
        {"5 MB log", MakeSampleData(5u << 20, 20261214u) + "marker#", "(\\w+)*(\\w+)*(\\w+)*[!#]"},
        {"2,000 R", std::string(2000, 'R'), ".+.+R\\H+#"},
        {"2,610 R", std::string(2610, 'R'), ".+.+R\\H+#"},
        {"2,500-byte CSV line", csv, ".+.+,\\S+;"},
    };
}

// An expression that finds nothing at once: the pass it costs is what an edit costs anyway.
const char kQuickExpression[] = "qx{3}zj";

int RunFreeze() {
    if (!StartWorkbench()) return 1;
    bool ok = true;
    for (const FreezeCase& c : FreezeCases()) {
        Scintilla_SetPlainText(gadget::RegexEditor, "(");
        CheckRegularExpression();
        Scintilla_SetPlainText(gadget::SampleEditor, c.sample);
        RunIdlePass();
        SpendDebounceTimers();
        const double pass = TimeEdit(kQuickExpression).second;
        const auto [check, total] = TimeEdit(c.expression);
        const double bound = static_cast<double>(tk::kRegexTimeBudgetMs) + pass;
        ok = ok && total <= bound;
        std::printf(
            "%s, %s: check pass %.0f ms, refresh pass %.0f ms, edit to next event %.0f ms "
            "(bound %.0f: budget + one pass of %.0f)%s; %d rows, status \"%s\"\n",
            c.label, c.expression, check, total - check, total, bound, pass,
            total <= bound ? "" : " OVER", tk::CountGadgetItems(gadget::ResultList),
            tk::GetStatusBarText(gadget::MainWindow, 0).c_str());
    }
    if (!ok) std::printf("An edit took longer than its bound.\n");
    EndProgram(0);
    return 0;
}

// ---- Hopeless lines ----------------------------------------------------------------------

// The first hopeless try of a walk (a repeat inside a repeat that can never match) runs up to
// PCRE's own match limit, as PCRE would; the later ones end on the match limit after a few
// milliseconds of work, so a hopeless line costs tens of milliseconds and what follows it is
// still found. Two cases, each held to a bound:
// - later matches found: 3,000 "a" and "!", then "xx aaa", then "last line aaaa", MultiLine,
//   (a+)+$. The matcher alone over it (best of three) is held to a tenth of the time budget plus
//   what the matcher takes over the hopeless line alone (its first try up to PCRE's own limit),
//   and one edit of the expression in the workbench must list "aaa" and "aaaa" within the budget
//   plus one pass (the same edit with an expression that finds nothing at once).
// - 200 hopeless lines of 28 "a" through the library form (ExtractRegularExpression2List, which
//   has no time budget) with (a+)+b: held to kHopelessLineBoundMs a line.
constexpr double kHopelessLineBoundMs = 10;

int RunHopeless() {
    using Clock = std::chrono::steady_clock;
    if (!StartWorkbench()) return 1;
    bool ok = true;

    const std::string hopelessLine = std::string(3000, 'a') + "!";
    const std::string sample = hopelessLine + "\nxx aaa\nlast line aaaa";
    const int lines = tk::CreateRegularExpression("(a+)+$", tk::RegexMultiLine);
    // Best of three walks of the text, each reading every match.
    const auto walk = [lines](const std::string& text, std::vector<std::string>& found) {
        double best = 1e300;
        for (int run = 0; run < 3; ++run) {
            found.clear();
            const auto start = Clock::now();
            tk::RegexMatcher matcher(lines, text);
            while (matcher.NextMatch()) found.emplace_back(matcher.MatchString());
            best = std::min(best, Milliseconds(Clock::now() - start));
        }
        return best;
    };
    std::vector<std::string> found;
    const double line = walk(hopelessLine, found);
    const double best = walk(sample, found);
    tk::FreeRegularExpression(lines);
    const std::vector<std::string> wanted = {"aaa", "aaaa"};
    const double matcherBound = static_cast<double>(tk::kRegexTimeBudgetMs) / 10 + line;
    const bool matcherKept = found == wanted && best <= matcherBound;
    ok = ok && matcherKept;
    std::printf(
        "later matches found, matcher alone: %.1f ms (bound %.0f: a tenth of the budget + %.1f "
        "for the hopeless line alone), %zu matches%s\n",
        best, matcherBound, line, found.size(), matcherKept ? "" : " OVER");

    tk::SetGadgetState(gadget::MultiLine, 1);
    Scintilla_SetPlainText(gadget::RegexEditor, "(");
    CheckRegularExpression();
    Scintilla_SetPlainText(gadget::SampleEditor, sample);
    RunIdlePass();
    SpendDebounceTimers();
    const double pass = TimeEdit(kQuickExpression).second;
    const auto [check, total] = TimeEdit("(a+)+$");
    std::vector<std::string> rows;
    for (int i = 0; i < tk::CountGadgetItems(gadget::ResultList); ++i) {
        rows.push_back(tk::GetGadgetItemText(gadget::ResultList, i));
    }
    const double editBound = static_cast<double>(tk::kRegexTimeBudgetMs) + pass;
    const bool editKept = rows == wanted && total <= editBound;
    ok = ok && editKept;
    std::printf(
        "later matches found, one edit: check pass %.0f ms, refresh pass %.0f ms, edit to next "
        "event %.0f ms (bound %.0f: budget + one pass of %.0f); %zu rows, status \"%s\"%s\n",
        check, total - check, total, editBound, pass, rows.size(),
        tk::GetStatusBarText(gadget::MainWindow, 0).c_str(), editKept ? "" : " OVER");

    std::string hopeless;
    constexpr int kLines = 200;
    for (int i = 0; i < kLines; ++i) hopeless += std::string(28, 'a') + "\n";
    const int nested = tk::CreateRegularExpression("(a+)+b");
    std::vector<std::string> results;
    const auto start = Clock::now();
    const int64_t count = ExtractRegularExpression2List(nested, hopeless, results, 0, false, false);
    const double library = Milliseconds(Clock::now() - start);
    tk::FreeRegularExpression(nested);
    const double libraryBound = kHopelessLineBoundMs * kLines;
    const bool libraryKept = count == 0 && library <= libraryBound;
    ok = ok && libraryKept;
    std::printf(
        "%d hopeless lines, ExtractRegularExpression2List: %.0f ms, %.2f ms a line (bound %.0f, "
        "%.0f a line), %lld matches%s\n",
        kLines, library, library / kLines, libraryBound, kHopelessLineBoundMs,
        static_cast<long long>(count), libraryKept ? "" : " OVER");
    if (!ok) std::printf("A case missed its bound.\n");
    EndProgram(ok ? 0 : 1);
    return ok ? 0 : 1;
}

// ---- Starting with a saved session ------------------------------------------------------

// The start of the workbench with a saved session, as a person starts it. One process saves the
// session (the workbench started, the expression and the sample put in, View > Linewrapping as
// the case asks, File > Save session); a fresh process then starts with it and is timed from its
// own start: when the main window first draws itself (it is shown), when the first pass of the
// loop is done (the refresh of the loaded session; the start-up checked its expression), when the
// next event is handled, and the longest GTK step and loop pass in the 3 s after. The cases of
// --freeze are held to the time budget plus the same start with an expression that finds nothing
// at once on the same sample; a 100 MB log with wrapping on is held to answering within 2 s of
// its window showing.
struct StartCase {
    std::string label;
    std::string sample;  // left empty where only the label is wanted
    std::string expression;
    bool wrap = false;
};

StartCase StartCaseAt(size_t index, bool withSample) {
    std::vector<FreezeCase> freeze = FreezeCases();
    if (index < freeze.size()) {
        return {freeze[index].label, withSample ? std::move(freeze[index].sample) : "",
                freeze[index].expression, false};
    }
    return {"100 MB log, wrapped", withSample ? MakeSampleData(100u << 20, 20261214u) : "", "ERROR",
            true};
}

size_t StartCaseCount() { return FreezeCases().size() + 1; }

// The first time each top-level window drew itself. GTK emits "draw" only to a widget with a
// handler of its own, so each window gets one when it is mapped.
std::vector<std::pair<void*, std::chrono::steady_clock::time_point>> g_firstDraws;

bool HasDrawn(void* window) {
    return std::any_of(g_firstDraws.begin(), g_firstDraws.end(),
                       [window](const auto& draw) { return draw.first == window; });
}

gboolean NoteFirstDraw(GtkWidget* widget, cairo_t*, gpointer) {
    if (!HasDrawn(widget)) g_firstDraws.emplace_back(widget, std::chrono::steady_clock::now());
    return FALSE;
}

gboolean WatchFirstDraw(GSignalInvocationHint*, guint, const GValue* params, gpointer) {
    void* widget = g_value_get_object(&params[0]);
    if (GTK_IS_WINDOW(widget)) g_signal_connect(widget, "draw", G_CALLBACK(NoteFirstDraw), nullptr);
    return TRUE;
}

// Saves the session of the case in the benchmark's home and ends.
int SaveStartSession(const Options& options) {
    StartCase c = StartCaseAt(static_cast<size_t>(options.caseIndex), true);
    if (!StartWorkbench()) return 1;
    // Before the sample is in: wrapping a large one at once is not what is timed here.
    if (c.wrap) ToggleLineWrapping();
    Scintilla_SetPlainText(gadget::RegexEditor, options.quick ? kQuickExpression : c.expression);
    Scintilla_SetPlainText(gadget::SampleEditor, c.sample);
    EndProgram(SaveSession() ? 0 : 1);
}

// What one timed start adds to the report, in ms from the start of the process (the window's
// first drawing -1 when it never drew).
struct StartFigures {
    double shown = -1;
    double firstPass = 0;  // the first pass and GTK's work after it
    double handled = 0;    // the next event handled
    double longestStep = 0;
    double longestPass = 0;  // in the 3 s after the next event
    long long rows = 0;
    std::string status;
};

int TimeStart(const Options& options) {
    using Clock = std::chrono::steady_clock;
    const auto begin = Clock::now();
    if (!gtk_init_check(nullptr, nullptr)) return 1;
    g_type_class_unref(g_type_class_ref(GTK_TYPE_WINDOW));
    g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, WatchFirstDraw, nullptr,
                               nullptr);
    if (!StartWorkbench()) return 1;
    const auto startedUp = Clock::now();
    void* window = tk::WindowWidget(gadget::MainWindow);
    // The loop's first wait: GTK shows the window until the heartbeat's first event (100 ms).
    while (!HasDrawn(window) &&
           (TimedToolkitStep() || Clock::now() - startedUp < std::chrono::milliseconds(100))) {
    }
    StartFigures f;
    RunIdlePass();  // the first pass: the loaded session's refresh
    f.firstPass = Milliseconds(Clock::now() - begin);
    // A person's input comes before GTK's drawing and idle work: the next pass handles it.
    RunIdlePass();
    const auto handled = Clock::now();
    f.handled = Milliseconds(handled - begin);
    f.rows = tk::CountGadgetItems(gadget::ResultList);
    f.status = tk::GetStatusBarText(gadget::MainWindow, 0);
    // The seconds after it, as the loop runs them: GTK's drawing and idle work step by step
    // between passes, and the debounce timers the start armed.
    while (Clock::now() - handled < std::chrono::seconds(3)) {
        if (!TimedToolkitStep()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const auto start = Clock::now();
        RunIdlePass();
        f.longestPass = std::max(f.longestPass, Milliseconds(Clock::now() - start));
    }
    f.longestStep = g_longestToolkitStep;
    for (const auto& [widget, when] : g_firstDraws) {
        if (widget == window) f.shown = Milliseconds(when - begin);
    }
    std::ofstream(options.report, std::ios::app)
        << f.shown << ' ' << f.firstPass << ' ' << f.handled << ' ' << f.longestStep << ' '
        << f.longestPass << ' ' << f.rows << ' ' << Milliseconds(startedUp - begin) << '\t'
        << f.status << '\n';
    EndProgram(0);
}

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

int RunStart(const char* self, const PrivateHome& home) {
    const std::string report = home.File("start");
    // Saves the case's session, starts with it; false when a process failed.
    auto start = [&](size_t index, bool quick, StartFigures& f, double& startUp) {
        std::error_code ignored;
        // The saving process would start with the previous case's session otherwise.
        std::filesystem::remove(home.File("Tekavo/default.session"), ignored);
        std::filesystem::remove(report, ignored);
        std::vector<std::string> save = {self, "--start", "--phase=save",
                                         "--case=" + std::to_string(index)};
        if (quick) save.push_back("--quick");
        if (!RunChildProcess(save)) return false;
        if (!RunChildProcess({self, "--start", "--phase=time", "--report=" + report})) {
            return false;
        }
        std::ifstream in(report);
        in >> f.shown >> f.firstPass >> f.handled >> f.longestStep >> f.longestPass >> f.rows >>
            startUp;
        in.ignore(1);
        std::getline(in, f.status);
        return static_cast<bool>(in);
    };
    std::printf("Start with a saved session (ms from the start of the process; load average %s)\n",
                LoadAverage().c_str());
    bool ok = true;
    for (size_t i = 0; i < StartCaseCount(); ++i) {
        const StartCase c = StartCaseAt(i, false);
        StartFigures quick, f;
        double quickStartUp = 0, startUp = 0;
        if ((!c.wrap && !start(i, true, quick, quickStartUp)) || !start(i, false, f, startUp)) {
            std::printf("%s: a process failed\n", c.label.c_str());
            ok = false;
            continue;
        }
        const bool shown = f.shown >= 0;
        std::printf(
            "%s, %s%s: start-up %.0f, window shown %.0f, first pass done %.0f, next event "
            "handled %.0f",
            c.label.c_str(), c.expression.c_str(), c.wrap ? ", Linewrapping on" : "", startUp,
            f.shown, f.firstPass, f.handled);
        bool kept;
        if (c.wrap) {
            // Answering within 2 s of the window showing.
            const double answer = f.handled - f.shown;
            kept = shown && answer <= 2000;
            std::printf(" = %.0f after the window showed (bound 2000)", answer);
        } else {
            const double bound = static_cast<double>(tk::kRegexTimeBudgetMs) + quick.handled;
            kept = shown && f.handled <= bound;
            std::printf(" (bound %.0f: budget + the start with %s, %.0f)", bound, kQuickExpression,
                        quick.handled);
        }
        ok = ok && kept;
        std::printf(
            "%s%s; longest GTK step %.1f, longest pass %.1f in the 3 s after; %lld rows, "
            "status \"%s\"\n",
            kept ? "" : " OVER", shown ? "" : " (window never drew)", f.longestStep, f.longestPass,
            f.rows, f.status.c_str());
        std::fflush(stdout);
    }
    std::printf("Load average at the end %s\n", LoadAverage().c_str());
    if (!ok) std::printf("A start took longer than its bound.\n");
    return ok ? 0 : 1;
}

// ---- Typing into the sample ------------------------------------------------------------

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The refresh pass the refresh timer starts, and what GTK does before it waits again; the
// title's modified-state check, which the loop runs once a second, is left to the key's pass.
// Returns the pass's and the whole refresh's time.
std::pair<double, double> TimeRefreshPass() {
    using Clock = std::chrono::steady_clock;
    LastTitleCheck = tk::ElapsedMilliseconds();
    const auto start = Clock::now();
    ResultRefreshPending = true;
    RunIdlePass();
    const double pass = Milliseconds(Clock::now() - start);
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    return {pass, Milliseconds(Clock::now() - start)};
}

// One key typed into the sample, then the refresh its timer starts, next to the refresh after an
// edit of the expression on the same sample and to the bare pcre_exec loop (the floor); the
// caret is at the end of the sample. The refresh after the key is held to three times the floor
// plus 300 ms at every size: it re-reads the sample and sets the one changed character in the
// visualizer's copy, and that is all it may add. Best of repeat; the time goes to keyRefresh.
bool RunSampleKeyRefresh(size_t size, const char* expression, int repeat, double& keyRefresh) {
    const std::string sample(Scintilla_GetTextView(gadget::SampleEditor));
    double floor = 1e300;
    for (int r = 0; r < repeat; ++r) {
        const auto start = std::chrono::steady_clock::now();
        BarePcreExecLoop(expression, 0, sample);
        floor = std::min(floor, Milliseconds(std::chrono::steady_clock::now() - start));
    }
    // The keys typed before have not been refreshed yet: the visualizer gets its copy here.
    TimeRefreshPass();
    SpendDebounceTimers();
    // The edit of the expression: another expression first, then this one checked (untimed)
    // and the refresh after it timed.
    double expressionRefresh = 1e300;
    for (int r = 0; r < repeat; ++r) {
        for (const std::string& edit :
             {std::string(expression) + "|qx{3}zj", std::string(expression)}) {
            Scintilla_SetPlainText(gadget::RegexEditor, edit);
            RunIdlePass();
            SpendDebounceTimers();
            RegexCheckPending = true;
            RunIdlePass();
            while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
        }
        expressionRefresh = std::min(expressionRefresh, TimeRefreshPass().second);
        SpendDebounceTimers();
    }
    double keyPass = 1e300;
    keyRefresh = 1e300;
    for (int r = 0; r < repeat; ++r) {
        tk::testing::SimulateKey(gadget::MainWindow, 'a' + r % 26);
        RunIdlePass();
        while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
        SpendDebounceTimers();
        const auto [pass, total] = TimeRefreshPass();
        SpendDebounceTimers();
        if (total < keyRefresh) {
            keyPass = pass;
            keyRefresh = total;
        }
    }
    const double bound = 3 * floor + 300;
    const bool kept = keyRefresh <= bound;
    std::printf(
        "%-7s one key, then the refresh: %8.2f ms (pass %.2f, GTK %.2f; bound %.0f%s)  "
        "refresh after an expression edit %8.2f ms  floor %.2f ms  %d rows\n",
        SizeLabel(size).c_str(), keyRefresh, keyPass, keyRefresh - keyPass, bound,
        kept ? "" : " OVER", expressionRefresh, floor, tk::CountGadgetItems(gadget::ResultList));
    std::fflush(stdout);
    return kept;
}

// The text with each LF made CR LF, as a log written on Windows has it: with "Normalize LFs"
// ticked, as it is at the start, the results are taken from its normal form.
std::string WithCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Keys typed at the end of the sample (a key press and its release through GTK, taken by the
// editor's input method as from the keyboard), each timed with the pass that sees it and what GTK
// does before it waits again; every pass also runs the title's modified-state check, which the
// loop runs once a second. The median and the slowest key per size (15 keys per repeat), the
// median held to twice that of the first size and at most 20 ms more. Without --wrap each size
// then has one more key and the refresh after it (RunSampleKeyRefresh).
int RunTyping(const Options& options) {
    if (!StartWorkbench()) return 1;
    if (options.wrap) ToggleLineWrapping();
    GtkWidget* editor = tk::GadgetWidget(gadget::SampleEditor);
    Scintilla_SetPlainText(gadget::RegexEditor, "ERROR");
    CheckRegularExpression();
    std::printf("Keys typed at the end of the sample: the pass after each key (ms)\n");
    using Clock = std::chrono::steady_clock;
    double smallest = -1;
    bool ok = true;
    size_t previousSize = 0;
    double previousKeyRefresh = 0;
    for (size_t size : options.sizes) {
        Scintilla_SetPlainText(gadget::SampleEditor, options.crlf
                                                         ? WithCrLf(MakeSampleData(size, 20261214u))
                                                         : MakeSampleData(size, 20261214u));
        LastTitleCheck = 0;
        RunIdlePass();
        SpendDebounceTimers();
        gtk_widget_grab_focus(editor);
        if (options.wrap) {
            // The keys come while the editor still wraps the sample in its idle time: the caret
            // goes to the end without a scroll, and GTK runs only a few steps of its own.
            const int64_t end = Scintilla_GetTextLength(gadget::SampleEditor);
            _ScintillaSendMessage(gadget::SampleEditor, SCI_SETEMPTYSELECTION, end);
            for (int step = 0; step < 20 && TimedToolkitStep(); ++step) {
            }
        } else {
            _ScintillaSendMessage(gadget::SampleEditor, SCI_DOCUMENTEND);
            while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
        }
        RunIdlePass();
        g_longestToolkitStep = 0;
        std::vector<double> keys;
        const int64_t lengthBefore = Scintilla_GetTextLength(gadget::SampleEditor);
        const int letters = 15 * options.repeat;
        for (int k = 0; k < letters; ++k) {
            // With wrapping on, every letter is followed by the caret moving left and back: a
            // caret key is what made the editor wrap all it still had to wrap.
            std::vector<int> press = {'a' + k % 26};
            if (options.wrap) press.insert(press.end(), {GDK_KEY_Left, GDK_KEY_Right});
            for (int key : press) {
                LastTitleCheck = 0;
                const auto start = Clock::now();
                tk::testing::SimulateKey(gadget::MainWindow, key);
                RunIdlePass();
                if (options.wrap) {
                    // The key and its pass are timed; then GTK draws and wraps a slice or two,
                    // each step one span in which the window answers nothing.
                    keys.push_back(Milliseconds(Clock::now() - start));
                    for (int step = 0; step < 20 && TimedToolkitStep(); ++step) {
                    }
                } else {
                    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
                    keys.push_back(Milliseconds(Clock::now() - start));
                }
                SpendDebounceTimers();
            }
        }
        const int64_t typed = Scintilla_GetTextLength(gadget::SampleEditor) - lengthBefore;
        const double median = Median(keys);
        const double slowest = *std::max_element(keys.begin(), keys.end());
        if (smallest < 0) smallest = median;
        const double bound = std::min(2 * smallest, smallest + 20);
        // With wrapping on, the keys are timed without GTK's drawing, which the steps between
        // them hold: no key and no step may leave the window unanswered for longer than 300 ms.
        const bool kept =
            typed == letters &&
            (options.wrap ? std::max(slowest, g_longestToolkitStep) <= 300 : median <= bound);
        ok = ok && kept;
        std::printf("%-7s keys %3zu typed %3lld  median %7.2f ms  slowest %7.2f ms",
                    SizeLabel(size).c_str(), keys.size(), static_cast<long long>(typed), median,
                    slowest);
        if (options.wrap) {
            std::printf("  longest GTK step %.2f ms (bound: every key and step 300 ms)",
                        g_longestToolkitStep);
        } else {
            std::printf("  (bound %.2f ms: 2x and +20 ms of the first size)", bound);
        }
        std::printf("%s  title \"%s\"\n", kept ? "" : " OVER",
                    tk::GetWindowTitle(gadget::MainWindow).c_str());
        std::fflush(stdout);
        // GTK's queue does not empty while the editor wraps in its idle time.
        if (options.wrap) continue;
        double keyRefresh = 0;
        ok = RunSampleKeyRefresh(size, "ERROR", options.repeat, keyRefresh) && ok;
        // From a sample of 1 MB on, ten times the sample may cost at most twelve times as much.
        if (previousSize >= (1u << 20) && size == 10 * previousSize) {
            const double growth = keyRefresh / previousKeyRefresh;
            ok = ok && growth <= 12;
            std::printf("%-7s -> %-7s one key, then the refresh: grew %.1fx (bound 12x%s)\n",
                        SizeLabel(previousSize).c_str(), SizeLabel(size).c_str(), growth,
                        growth <= 12 ? "" : " OVER");
        }
        previousSize = size;
        previousKeyRefresh = keyRefresh;
    }
    EndProgram(0);
    return ok ? 0 : 1;
}

// ---- Find ------------------------------------------------------------------------------

// Find and Find next in the sample editor as the text requester runs them on its own editor
// (every occurrence marked with one indicator, the hit with another), on a log with "Needle" a
// few lines after its start, twice more further on and once at its very end.
int RunFind(const Options& options) {
    if (!StartWorkbench()) return 1;
    const int64_t e = gadget::SampleEditor;
    const int64_t current = Scintilla_CreateIndicatorStyle(e, INDIC_ROUNDBOX, 0x0000FF, 255, 80);
    const int64_t all = Scintilla_CreateIndicatorStyle(e, INDIC_ROUNDBOX, 0x00FF00, 255, 80);
    using Clock = std::chrono::steady_clock;
    std::printf("Find in the sample editor (ms, best of %d)\n", options.repeat);
    bool ok = true;
    for (size_t size : options.sizes) {
        std::string sample = "first line\nsecond line with a Needle\n";
        sample += "third line, a needle again\nfourth: NEEDLE\n";
        sample += MakeSampleData(size, 20261214u);
        sample += "the last needle";
        Scintilla_SetPlainText(e, sample);
        // Character positions of the four hits (the text before the last one holds two-byte
        // characters).
        const auto first = static_cast<int64_t>(sample.find("Needle"));
        const auto second = static_cast<int64_t>(sample.find("needle"));
        const auto third = static_cast<int64_t>(sample.find("NEEDLE"));
        const int64_t last = CountUtf8Characters(sample.substr(0, sample.rfind("needle")));
        struct Step {
            const char* name;
            int64_t start;
            bool markAll;
            int64_t expected;
            double bound;  // ms; 0 for none
        };
        // A Find next starts one character after the hit before.
        const Step steps[] = {
            {"Find (all marked, first)", 0, true, first, 0},
            {"Find next (near hit)", first + 1, true, second, 20},
            {"Find next (near hit)", second + 1, true, third, 20},
            {"Find next (hit at the end)", third + 1, true, last, 0},
            {"Find alone (near hit)", 0, false, first, 20},
            {"Find alone (hit at the end)", third + 1, false, last, 0},
        };
        for (const Step& step : steps) {
            double best = 1e300;
            int64_t found = -1;
            for (int r = 0; r < options.repeat; ++r) {
                // The first Find meets the text anew each time.
                if (&step == &steps[0]) Scintilla_SetPlainText(e, sample);
                const auto start = Clock::now();
                found = Scintilla_FindString(e, "needle", step.start, current,
                                             step.markAll ? all : tk::kNone);
                best = std::min(best, Milliseconds(Clock::now() - start));
            }
            const bool kept = step.bound <= 0 || best <= step.bound;
            ok = ok && kept && found == step.expected;
            std::printf("%-7s %-28s from %10lld: hit %10lld%s  %8.2f ms", SizeLabel(size).c_str(),
                        step.name, static_cast<long long>(step.start),
                        static_cast<long long>(found), found == step.expected ? "" : " WRONG",
                        best);
            if (step.bound > 0) std::printf("  (bound %.0f ms%s)", step.bound, kept ? "" : " OVER");
            std::printf("\n");
        }
        std::fflush(stdout);
    }
    EndProgram(0);
    return ok ? 0 : 1;
}

// ---- Loading a sample file -------------------------------------------------------------

// Edit > Load sample-data of a generated log file (the file requester answered as the tests
// answer it): the time, the memory the load adds at its peak, and the memory the loaded sample
// holds, which is held to four times the file's size.
int RunLoad(const Options& options, const PrivateHome& home) {
    if (!StartWorkbench()) return 1;
    using Clock = std::chrono::steady_clock;
    std::printf("Load sample-data from a file\n");
    bool ok = true;
    for (size_t size : options.sizes) {
        const std::string path = home.File("sample.log");
        { std::ofstream(path, std::ios::binary) << MakeSampleData(size, 20261214u); }
        Scintilla_SetPlainText(gadget::SampleEditor, "");
        malloc_trim(0);
        const double residentBefore = ResidentMemoryMb();
        PeakSampler sampler;
        tk::testing::QueueRequesterAnswer(path);
        const auto start = Clock::now();
        LoadSampleDataFromFile();
        const double ms = Milliseconds(Clock::now() - start);
        const double peak = sampler.Stop() - residentBefore;
        // What the load freed goes back, as the allocator keeps freed blocks below 32 MB.
        malloc_trim(0);
        const double held = ResidentMemoryMb() - residentBefore;
        const double fileMb = static_cast<double>(size) / (1 << 20);
        const bool kept = held <= 4 * fileMb && Scintilla_GetTextLength(gadget::SampleEditor) > 0;
        ok = ok && kept;
        std::printf(
            "%-7s load %8.0f ms  memory at the peak +%.0f MB = %.1fx the file, held +%.0f MB "
            "= %.1fx (bound %.0f MB%s)\n",
            SizeLabel(size).c_str(), ms, peak, peak / fileMb, held, held / fileMb, 4 * fileMb,
            kept ? "" : " OVER");
        std::fflush(stdout);
    }
    EndProgram(0);
    return ok ? 0 : 1;
}

// ---- Saving a session ------------------------------------------------------------------

// Writes a file of this many bytes beside the session, fsyncs and removes it: what any save of
// a file that size costs. -1 when it failed.
double WriteAndSyncMs(const std::string& path, uint64_t bytes) {
    const std::string piece(1u << 20, 'A');
    const auto start = std::chrono::steady_clock::now();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    for (uint64_t left = bytes; ok && left > 0;) {
        const ssize_t n = ::write(fd, piece.data(), std::min<uint64_t>(left, piece.size()));
        ok = n > 0;
        left -= ok ? static_cast<uint64_t>(n) : 0;
    }
    ok = ok && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    const double ms = Milliseconds(std::chrono::steady_clock::now() - start);
    ::unlink(path.c_str());
    return ok ? ms : -1;
}

// File > Save session with a log of each size in the sample editor and the expression ERROR:
// into a new file, then again over the file it wrote (the usual Ctrl+S), each with the title
// check that follows it; then the session loaded from that file, one character typed at the end of
// the sample and the save again (the first save after an edit, timed each time after a new load).
// Each is held to twice the time of writing and fsyncing a file of the same size beside it plus
// 200 ms, and the memory it adds at its peak to the file's size; the save after an edit, which
// must cost what the others cost, to the peak of the save over its own file plus a quarter of the
// sample. The first save also makes the snapshot's copy of the sample, which later saves reuse.
int RunSave(const Options& options, const PrivateHome& home) {
    if (!StartWorkbench()) return 1;
    using Clock = std::chrono::steady_clock;
    std::printf("Save session (ms, best of %d; load average %s)\n", options.repeat,
                LoadAverage().c_str());
    SessionFilePath = home.File("Tekavo/bench.session");
    enum class Case { NewFile, OverOwnFile, AfterLoadAndKey };
    static const char* const kCaseNames[] = {"into a new file", "over its own file",
                                             "loaded, one key"};
    bool ok = true;
    for (size_t size : options.sizes) {
        std::error_code ignored;
        std::filesystem::remove(SessionFilePath, ignored);
        Scintilla_SetPlainText(gadget::RegexEditor, "ERROR");
        Scintilla_SetPlainText(gadget::SampleEditor, MakeSampleData(size, 20261214u));
        double overOwnFilePeak = 0;
        for (const Case kind : {Case::NewFile, Case::OverOwnFile, Case::AfterLoadAndKey}) {
            double best = 1e300, floor = 1e300, peak = 0;
            uint64_t fileBytes = 0;
            bool saved = true;
            for (int r = 0; r < options.repeat; ++r) {
                if (kind == Case::NewFile) std::filesystem::remove(SessionFilePath, ignored);
                if (kind == Case::AfterLoadAndKey) {
                    LoadSession();
                    const int64_t end = Scintilla_GetTextLength(gadget::SampleEditor);
                    _ScintillaSendMessage(gadget::SampleEditor, SCI_INSERTTEXT, end,
                                          reinterpret_cast<int64_t>("a"));
                }
                malloc_trim(0);
                const double residentBefore = ResidentMemoryMb();
                PeakSampler sampler;
                const auto start = Clock::now();
                saved = SaveSession() && saved;
                LastTitleCheck = 0;
                UpdateWindowTitle();
                best = std::min(best, Milliseconds(Clock::now() - start));
                peak = std::max(peak, sampler.Stop() - residentBefore);
                fileBytes = std::filesystem::file_size(SessionFilePath, ignored);
                floor = std::min(floor, WriteAndSyncMs(home.File("Tekavo/floor"), fileBytes));
            }
            const double fileMb = static_cast<double>(fileBytes) / (1 << 20);
            const double bound = 2 * floor + 200;
            // A new copy of the sample would add all of it.
            const double memoryBound = kind == Case::AfterLoadAndKey
                                           ? overOwnFilePeak + static_cast<double>(size) / (4 << 20)
                                           : fileMb;
            if (kind == Case::OverOwnFile) overOwnFilePeak = peak;
            const bool titled = !tk::GetWindowTitle(gadget::MainWindow).ends_with("*]");
            const bool kept = saved && titled && floor >= 0 && best <= bound && peak <= memoryBound;
            ok = ok && kept;
            std::printf(
                "%-7s %-17s file %6.1f MB: save and title check %7.0f (bound %5.0f: 2 x %.0f "
                "writing and fsyncing %.1f MB + 200), memory at the peak +%.1f MB = %.2fx the "
                "file (bound %.1f MB)%s%s\n",
                SizeLabel(size).c_str(), kCaseNames[static_cast<int>(kind)], fileMb, best, bound,
                floor, fileMb, peak, fileMb > 0 ? peak / fileMb : 0.0, memoryBound,
                kept ? "" : " OVER", titled ? "" : " (title still marked)");
            std::fflush(stdout);
        }
    }
    if (!ok) std::printf("A save took longer or more memory than its bound.\n");
    EndProgram(ok ? 0 : 1);
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    if (options.freeze) {
        PrivateHome home;
        return RunFreeze();
    }
    if (options.hopeless) {
        PrivateHome home;
        return RunHopeless();
    }
    if (options.start) {
        // The children work in the home of the run that started them.
        if (options.phase == "save") return SaveStartSession(options);
        if (options.phase == "time") return TimeStart(options);
        PrivateHome home;
        return RunStart(argv[0], home);
    }
    if (options.typing) {
        PrivateHome home;
        return RunTyping(options);
    }
    if (options.find) {
        PrivateHome home;
        return RunFind(options);
    }
    if (options.load) {
        PrivateHome home;
        return RunLoad(options, home);
    }
    if (options.save) {
        PrivateHome home;
        return RunSave(options, home);
    }
    if (options.caseIndex < 0) {
        PrivateHome home;
        std::printf("Edit of the expression against a bare pcre_exec loop (best of %d; ms)\n",
                    options.repeat);
        constexpr size_t kCount = sizeof kExpressions / sizeof kExpressions[0];
        bool ok = true;
        for (size_t size : options.sizes) {
            for (size_t i = 0; i < kCount; ++i) {
                if (std::string(kExpressions[i].label).find(options.only) == std::string::npos) {
                    continue;
                }
                ok = RunCaseProcess(argv[0], size, i, options.repeat, home.File("figures"),
                                    options.wrap) &&
                     ok;
            }
        }
        PrintGrowth(home.File("figures"));
        return ok ? 0 : 1;
    }

    if (static_cast<size_t>(options.caseIndex) >= sizeof kExpressions / sizeof kExpressions[0]) {
        return 2;
    }
    if (!StartWorkbench()) return 1;
    if (options.wrap) ToggleLineWrapping();
    g_wrapMode = options.wrap;
    const size_t size = options.sizes.front();
    const std::string sample = MakeSampleData(size, 20261214u);
    // The start-up expression is the empty one, which would list every position of the sample
    // on the next pass; an expression that does not compile keeps the workbench without results.
    Scintilla_SetPlainText(gadget::RegexEditor, "(");
    CheckRegularExpression();
    Scintilla_SetPlainText(gadget::SampleEditor, sample);
    // The pass that sees the new sample also compares it for the title's modified mark, as the
    // loop does once after each change of the sample: that belongs to loading it, not to the
    // idle passes measured below.
    LastTitleCheck = 0;
    RunIdlePass();
    RunCase(size, sample, kExpressions[options.caseIndex], options.repeat, options.report);
    EndProgram(0);
}
