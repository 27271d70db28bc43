// GTK's file chooser behind the open and save requesters, with the test answer queue first.
#include "toolkit/file_requesters.h"

#include <gtk/gtk.h>

#include <vector>

#include "toolkit/toolkit.h"
#include "toolkit/toolkit_internal.h"

namespace tk {

namespace {

// Every separator starts a new part and empty parts are kept: "a||b" gives a, an empty part and b,
// and an empty text gives one empty part. The last part runs to the end because the length
// computed from npos covers the rest.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return parts;
}

void AddFilters(GtkFileChooser* chooser, const std::string& pattern) {
    if (pattern.empty()) return;
    std::vector<std::string> parts = Split(pattern, '|');
    // Parts are taken as name and globs in pairs: "Text|*.txt;*.md" makes one filter named Text
    // with two globs. An unpaired last name is skipped.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, parts[i].c_str());
        for (const std::string& glob : Split(parts[i + 1], ';')) {
            if (!glob.empty()) gtk_file_filter_add_pattern(filter, glob.c_str());
        }
        gtk_file_chooser_add_filter(chooser, filter);
    }
}

std::string RunChooser(const char* kind, GtkFileChooserAction action, const std::string& title,
                       const std::string& startPath, const std::string& pattern,
                       ExistingFile existing = ExistingFile::Replaced) {
    // The requester is recorded before the test queue is asked, so a test sees it even when a
    // queued answer takes the place of the dialog.
    RecordShownRequester(kind, title, startPath);
    std::string answer;
    if (TakeQueuedAnswer(answer)) return answer;
    bool save = action == GTK_FILE_CHOOSER_ACTION_SAVE;
    GtkWidget* dialog =
        gtk_file_chooser_dialog_new(title.c_str(), nullptr, action, "_Cancel", GTK_RESPONSE_CANCEL,
                                    save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    // Return in the name field (or on a chosen file) takes the file.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    // "/home/u/a.txt" gives the folder "/home/u/" and the name "a.txt". A path ending in "/"
    // leaves the name empty, and a path without "/" is all name, with no folder set.
    size_t slash = startPath.rfind('/');
    if (slash != std::string::npos) {
        std::string folder = startPath.substr(0, slash + 1);
        gtk_file_chooser_set_current_folder(chooser, folder.c_str());
    }
    std::string name = slash == std::string::npos ? startPath : startPath.substr(slash + 1);
    if (save) {
        // GTK asks before overwriting an existing file only when the save replaces it; a merge is
        // taken without asking.
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, existing == ExistingFile::Replaced);
        if (!name.empty()) gtk_file_chooser_set_current_name(chooser, name.c_str());
    }
    AddFilters(chooser, pattern);
    std::string result;
    // Any response other than accept, or a chooser that gives no filename, leaves the result
    // empty. The filename is read before the dialog is destroyed.
    if (RunDialog(dialog) == GTK_RESPONSE_ACCEPT) {
        gchar* file = gtk_file_chooser_get_filename(chooser);
        if (file) result = file;
        g_free(file);
    }
    gtk_widget_destroy(dialog);
    return result;
}

}  // namespace

std::string OpenFileRequester(const std::string& title, const std::string& startPath,
                              const std::string& pattern) {
    // The kind text is what RecordShownRequester records for this requester.
    return RunChooser("open-file", GTK_FILE_CHOOSER_ACTION_OPEN, title, startPath, pattern);
}

std::string SaveFileRequester(const std::string& title, const std::string& startPath,
                              const std::string& pattern, ExistingFile existing) {
    return RunChooser("save-file", GTK_FILE_CHOOSER_ACTION_SAVE, title, startPath, pattern,
                      existing);
}

}  // namespace tk
