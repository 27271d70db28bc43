// Cost of one auto-size layout pass over the workbench's 25 registered gadgets (the target is
// well under 5 ms), in memory and, when a display is available, on real toolkit gadgets; and
// the layout file's encoding and parsing.
#include "gui/autosize.h"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include "app/gadget_numbers.h"
#include "gui/layout_file.h"
#include "tests/unit/autosize_design.h"
#include "toolkit/gadgets.h"
#include "toolkit/toolkit.h"

namespace {

// Each pass sees the window at another size, so every gadget is placed.
void BM_LayoutPassInMemory(benchmark::State& state) {
    MemoryGeometrySource source;
    autosize_test::AddWorkbench(source);
    InitAutosize();
    SetAutosizeGeometrySource(&source);
    RegisterMainWindowLayout();
    float step = 100;
    for (auto _ : state) {
        source.ResizeWindowBy(gadget::MainWindow, step, step);
        step = -step;
        asgUpdate(tk::EventSizeWindow, 0);
    }
    state.counters["placements"] = static_cast<double>(source.placements);
    SetAutosizeGeometrySource(nullptr);
    InitAutosize();
}
BENCHMARK(BM_LayoutPassInMemory)->Unit(benchmark::kMicrosecond);

// A forced pass over real gadgets: every one is read and placed in its GTK container.
void BM_LayoutPassOnToolkitGadgets(benchmark::State& state) {
    if (!tk::Init()) {
        state.SkipWithError("no display");
        return;
    }
    constexpr int W = gadget::MainWindow;
    tk::OpenWindow(W, 0, 0, 800, 600, "bench", tk::WindowSystemMenu | tk::WindowSizeGadget);
    for (const auto& g : autosize_test::MainWindowDesign()) {
        GtkWidget* label = gtk_label_new("x");
        tk::AddGadget(W, g.gadget, tk::GadgetText, label, label, static_cast<int>(g.x),
                      static_cast<int>(g.y), static_cast<int>(g.width), static_cast<int>(g.height));
    }
    tk::OpenWindow(gadget::CheatSheetWindow, 0, 0, 400, 300, "sheet", tk::WindowInvisible);
    GtkWidget* area = gtk_label_new("x");
    tk::AddGadget(gadget::CheatSheetWindow, 1015, tk::GadgetText, area, area, 0, 0, 400, 300);
    InitAutosize();
    RegisterMainWindowLayout();
    for (auto _ : state) asgUpdate(tk::kNone, 1);
    InitAutosize();
    tk::CloseWindow(gadget::CheatSheetWindow);
    tk::CloseWindow(W);
}
BENCHMARK(BM_LayoutPassOnToolkitGadgets)->Unit(benchmark::kMicrosecond);

void BM_LayoutFileRoundTrip(benchmark::State& state) {
    layoutfile::Contents contents;
    contents.sectionLine =
        layoutfile::Section(1920, 1080, "") + layoutfile::Section(1280, 1024, "");
    AutosizeEntry e;
    for (int i = 0; i < 50; ++i) {
        e.gadget = i;
        contents.records.push_back(
            {i < 25 ? 1920 : 1280, i < 25 ? 1080 : 1024, layoutfile::EncodeRecord(e)});
    }
    for (auto _ : state) {
        std::string bytes = layoutfile::Serialize(contents);
        benchmark::DoNotOptimize(layoutfile::Parse(bytes));
    }
}
BENCHMARK(BM_LayoutFileRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
