// Frame-ordered settling of the shown windows for the GUI tests.
#include "tests/support/settle_windows.h"

#include <gtk/gtk.h>

#include <memory>
#include <vector>

namespace testsupport {
namespace {

constexpr guint kGuardMs = 10'000;

struct FrameWait {
    GdkFrameClock* clock = nullptr;
    gulong handler = 0;
    bool done = false;
};

void OnAfterPaint(GdkFrameClock*, gpointer data) { static_cast<FrameWait*>(data)->done = true; }

// One frame of every mapped toplevel, each asked for now.
void AwaitOneFrameEach() {
    std::vector<std::unique_ptr<FrameWait>> waits;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* l = toplevels; l; l = l->next) {
        GtkWidget* window = GTK_WIDGET(l->data);
        if (!gtk_widget_get_mapped(window)) continue;
        GdkFrameClock* clock = gtk_widget_get_frame_clock(window);
        if (!clock) continue;
        auto wait = std::make_unique<FrameWait>();
        wait->clock = GDK_FRAME_CLOCK(g_object_ref(clock));
        wait->handler =
            g_signal_connect(clock, "after-paint", G_CALLBACK(OnAfterPaint), wait.get());
        gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_AFTER_PAINT);
        waits.push_back(std::move(wait));
    }
    g_list_free(toplevels);
    bool guardPassed = false;
    guint guard = g_timeout_add(
        kGuardMs,
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &guardPassed);
    auto allDone = [&] {
        for (const auto& w : waits) {
            if (!w->done) return false;
        }
        return true;
    };
    while (!allDone() && !guardPassed) g_main_context_iteration(nullptr, TRUE);
    if (!guardPassed) g_source_remove(guard);
    for (const auto& w : waits) {
        g_signal_handler_disconnect(w->clock, w->handler);
        g_object_unref(w->clock);
    }
}

}  // namespace

void SettleWindows() {
    for (int frame = 0; frame < 2; ++frame) AwaitOneFrameEach();
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

}  // namespace testsupport
