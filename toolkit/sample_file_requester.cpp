// The sample-data file requester: GTK's file chooser in open mode, or the test queue's answer.
#include "toolkit/sample_file_requester.h"

#include <gtk/gtk.h>

#include "toolkit/toolkit.h"
#include "toolkit/toolkit_internal.h"

namespace tk {

// The request is recorded first, so tests see it even when a queued answer skips the chooser.
std::string SampleDataFileRequester(const std::string& title) {
    RecordShownRequester("open file", title, "");
    std::string answer;
    if (TakeQueuedAnswer(answer)) return answer;

    GtkWidget* dialog =
        gtk_file_chooser_dialog_new(title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
                                    GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    // Only Open yields a path; Cancel, closing the dialog or a null filename leave `answer` empty.
    // The dialog is destroyed on every path after it has run.
    if (RunDialog(dialog) == GTK_RESPONSE_ACCEPT) {
        gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
        if (path) {
            answer = path;
            g_free(path);
        }
    }
    gtk_widget_destroy(dialog);
    return answer;
}

}  // namespace tk
