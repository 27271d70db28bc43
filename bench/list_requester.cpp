// The list requester on 100,000 data rows (the targets: under one second for the first fill and
// for a refill after a search, under 5 ms for the marks brought up to date after an event). Each
// figure is what the user waits for: from the call (or the posted event) until the requester's
// loop waits again, drawing included. Runs under a display (Xvfb).
#include "gui/list_requester.h"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <string>

#include "gui/list_requester_window.h"
#include "toolkit/gadget_kinds.h"
#include "toolkit/menus.h"
#include "toolkit/toolkit.h"
#include "toolkit/xml_dialog.h"

namespace {

constexpr int kRows = 100000;

// Find results as the text requester lists them: a line number and the line.
const std::string& Data() {
    static const std::string data = [] {
        std::string text;
        for (int i = 0; i < kRows; ++i) {
            if (i > 0) text += '\n';
            text += std::to_string(i + 1) + "|the line " + std::to_string(i * 7) +
                    " of a sample with some words in it";
        }
        return text;
    }();
    return data;
}

int Window() {
    const int dialog = testing_hooks::OpenListIconRequesterDialog();
    return dialog ? tk::XmlDialogWindow(dialog) : -1;
}

// The driver runs as an idle callback once the requester's loop waits for events (an idle
// source that is always ready would keep the requester's first drawing from ever finishing).
struct Starter {
    GSourceFunc driver;
    void* data;
    guint timeout = 0, idle = 0;
};

gboolean Start(gpointer p) {
    auto* s = static_cast<Starter*>(p);
    if (Window() < 0) return G_SOURCE_CONTINUE;
    s->idle = g_idle_add(s->driver, s->data);
    s->timeout = 0;
    return G_SOURCE_REMOVE;
}

std::string Open(int64_t flags, GSourceFunc driver, void* data) {
    Starter starter{driver, data};
    starter.timeout = g_timeout_add(1, Start, &starter);
    std::string result = ListIconRequester("Find results", "", "", "Line|String", "50|*", Data(),
                                           "", tk::kNone, flags, "bench");
    if (starter.timeout) g_source_remove(starter.timeout);
    if (starter.idle) g_source_remove(starter.idle);
    return result;
}

gboolean CloseAtOnce(gpointer) {
    if (Window() >= 0) tk::testing::SimulateKey(Window(), tk::KeyEscape);
    return G_SOURCE_CONTINUE;
}

void BM_FirstFill(benchmark::State& state) {
    if (!tk::Init()) return state.SkipWithError("no display");
    InitListIconRequester();
    Data();
    for (auto _ : state) Open(LirSearchField, CloseAtOnce, nullptr);
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_FirstFill)->Unit(benchmark::kMillisecond)->Iterations(5);

// Times what the requester does with one posted event: the step before posts it, the next idle
// call (once the loop waits again) reads the time.
struct Measure {
    benchmark::State* state;
    int phase = 0;
    int iteration = 0;
    gint64 posted = 0;
    // Before the event: make it due (type a search text, say). The event itself.
    void (*prepare)(int iteration) = nullptr;
    void (*post)(int window) = nullptr;
};

gboolean Drive(gpointer data) {
    auto* m = static_cast<Measure*>(data);
    const int window = Window();
    if (window < 0) return G_SOURCE_CONTINUE;
    switch (m->phase) {
        case 0:
            if (!m->state->KeepRunning()) {
                tk::testing::SimulateKey(window, tk::KeyEscape);
                m->phase = 3;
                break;
            }
            if (m->prepare) m->prepare(m->iteration);
            m->phase = 1;
            break;
        case 1:
            m->posted = g_get_monotonic_time();
            m->post(window);
            m->phase = 2;
            break;
        case 2:
            m->state->SetIterationTime(static_cast<double>(g_get_monotonic_time() - m->posted) /
                                       G_USEC_PER_SEC);
            ++m->iteration;
            m->phase = 0;
            break;
        default:
            break;
    }
    return G_SOURCE_CONTINUE;
}

int Gadget(const char* name) {
    return tk::XmlDialogGadget(testing_hooks::OpenListIconRequesterDialog(), name);
}

void BM_RefillAfterSearch(benchmark::State& state) {
    if (!tk::Init()) return state.SkipWithError("no display");
    InitListIconRequester();
    Measure m{&state};
    // A search that lists about a tenth of the rows, then one that lists about half.
    m.prepare = [](int iteration) {
        tk::testing::TypeGadgetText(Gadget("sea"), iteration % 2 ? "5" : "77");
    };
    m.post = [](int window) { tk::PostEvent(tk::EventTimer, window, 1); };
    Open(LirSearchField, Drive, &m);
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_RefillAfterSearch)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// Check-box mode with every row checked: an event that changes nothing, after which every
// listed row's mark is brought up to date.
void BM_MarkUpdatePerEvent(benchmark::State& state) {
    if (!tk::Init()) return state.SkipWithError("no display");
    InitListIconRequester();
    Measure m{&state};
    m.prepare = [](int iteration) {
        if (iteration == 0) tk::testing::SimulateClick(Gadget("cha"), 1);
    };
    m.post = [](int window) { tk::PostEvent(tk::EventMoveWindow, window, -1); };
    Open(LirCheckBoxes | LirSearchField, Drive, &m);
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_MarkUpdatePerEvent)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(50);

// "Check all" and "Check inverse" in turn on every listed row.
void BM_CheckAllButtons(benchmark::State& state) {
    if (!tk::Init()) return state.SkipWithError("no display");
    InitListIconRequester();
    Measure m{&state};
    m.post = [](int window) {
        static int turn = 0;
        tk::PostEvent(tk::EventGadget, window, Gadget(turn++ % 2 ? "chi" : "cha"),
                      tk::EventTypeLeftClick);
    };
    Open(LirCheckBoxes | LirSearchField, Drive, &m);
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_CheckAllButtons)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(6);

}  // namespace

BENCHMARK_MAIN();
