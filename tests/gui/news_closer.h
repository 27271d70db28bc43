// Closes the update news as a user does: a start-up in a home whose preferences hold an older
// build (or none) shows the news in a modal text requester, and its loop holds the start-up until
// the window closes. While a text requester is open, a repeating GLib timeout presses Escape in
// it; the closer stops when it goes out of scope.
#pragma once
#include <glib.h>

#include "gui/edit_text_requester.h"
#include "toolkit/menus.h"

namespace newsclose {

// Presses Escape in the open text requester, if any; a GLib source function that repeats.
inline gboolean PressEscapeInOpenRequester(gpointer) {
    if (const EditTextRequesterState* state = testing_hooks::OpenEditTextRequester()) {
        tk::testing::SimulateKey(static_cast<int>(state->Window), tk::KeyEscape);
    }
    return G_SOURCE_CONTINUE;
}

// Adds the repeating timeout; returns its source id.
inline guint StartClosingNews() { return g_timeout_add(50, PressEscapeInOpenRequester, nullptr); }

class NewsCloser {
  public:
    NewsCloser() : source_(StartClosingNews()) {}
    ~NewsCloser() { g_source_remove(source_); }
    NewsCloser(const NewsCloser&) = delete;
    NewsCloser& operator=(const NewsCloser&) = delete;

  private:
    guint source_;
};

}  // namespace newsclose
