// The input requester: a GTK dialog with a label and an entry, or the test queue's answer.
#include "toolkit/input_requester.h"

#include <gtk/gtk.h>

#include "toolkit/toolkit.h"
#include "toolkit/toolkit_internal.h"

namespace tk {

std::string InputRequester(const std::string& title, const std::string& text,
                           const std::string& defaultText) {
    // The showing is recorded before the queue is asked, so it is logged even when a queued answer
    // skips the dialog.
    RecordShownRequester("input", title, text);
    std::string answer;
    if (TakeQueuedAnswer(answer)) return answer;

    GtkWidget* dialog =
        gtk_dialog_new_with_buttons(title.c_str(), nullptr, GTK_DIALOG_MODAL, "_Cancel",
                                    GTK_RESPONSE_CANCEL, "_OK", GTK_RESPONSE_OK, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    GtkWidget* box = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
    gtk_container_set_border_width(GTK_CONTAINER(box), 10);
    gtk_box_set_spacing(GTK_BOX(box), 8);
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    GtkWidget* entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(entry), defaultText.c_str());
    // Return in the entry answers OK.
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    // Only the width is fixed at 360 pixels; -1 keeps the natural height.
    gtk_widget_set_size_request(entry, 360, -1);
    gtk_box_pack_start(GTK_BOX(box), label, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), entry, FALSE, FALSE, 0);
    gtk_widget_show_all(dialog);
    // Any response but OK, such as Cancel or closing the window, leaves the answer empty.
    if (RunDialog(dialog) == GTK_RESPONSE_OK) {
        answer = gtk_entry_get_text(GTK_ENTRY(entry));
    }
    // The entry's text was copied into answer above, before destroying the dialog frees the entry.
    gtk_widget_destroy(dialog);
    return answer;
}

}  // namespace tk
