// Export REGEX over an existing file through GTK's own save dialog, the name typed with real
// keys: the export merges its keys into the file, so no question about replacing it comes up.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>

#include "app/gadget_numbers.h"
#include "editor/scintilla_markup.h"
#include "foundation/text_utils.h"
#include "tests/gui/session_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/x_input.h"
#include "toolkit/toolkit.h"

namespace {

using session_test::kMark;
using session_test::SessionTest;

// What the watch over the save dialog saw and did.
struct Watch {
    GtkWidget* chooser = nullptr;
    bool typed = false;
    int typedAt = 0;
    bool asked = false;  // another dialog came up over the chooser
    int ticks = 0;
};
Watch g_watch;

GtkWidget* FocusedEntry(GtkWidget* dialog) {
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog));
    return focus && GTK_IS_ENTRY(focus) ? focus : nullptr;
}

// A dialog over the chooser, as GTK's question about replacing a file is.
GtkWidget* DialogOverChooser() {
    GtkWidget* found = nullptr;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* l = toplevels; l; l = l->next) {
        GtkWindow* window = GTK_WINDOW(l->data);
        if (GTK_IS_MESSAGE_DIALOG(window) &&
            gtk_window_get_transient_for(window) == GTK_WINDOW(g_watch.chooser) &&
            gtk_widget_get_mapped(GTK_WIDGET(window)))
            found = GTK_WIDGET(window);
    }
    g_list_free(toplevels);
    return found;
}

gboolean WatchChooser(gpointer dialog) {
    Watch& w = g_watch;
    // The chooser has answered: the watch ends with it.
    if (w.chooser != dialog || (w.typed && !gtk_widget_get_mapped(w.chooser)))
        return G_SOURCE_REMOVE;
    // A generous deadline: a dialog that never gets ready ends the test, not the suite.
    if (++w.ticks > 1500) {
        ADD_FAILURE() << "the save dialog did not close";
        gtk_dialog_response(GTK_DIALOG(w.chooser), GTK_RESPONSE_CANCEL);
        return G_SOURCE_REMOVE;
    }
    if (GtkWidget* question = DialogOverChooser()) {
        w.asked = true;
        gtk_dialog_response(GTK_DIALOG(question), GTK_RESPONSE_CANCEL);
        gtk_dialog_response(GTK_DIALOG(w.chooser), GTK_RESPONSE_CANCEL);
        return G_SOURCE_REMOVE;
    }
    if (!w.typed && gtk_widget_get_mapped(w.chooser) && FocusedEntry(w.chooser)) {
        w.typed = true;
        w.typedAt = w.ticks;
        testsupport::GiveKeyboardTo(w.chooser);
        testsupport::TapKey(GDK_KEY_a, false, true);  // the whole name, replaced by the typing
        for (char c : std::string("kept.regex")) testsupport::TapKey(gdk_unicode_to_keyval(c));
    } else if (w.typed && (w.ticks - w.typedAt) % 25 == 0) {
        // Return, again while the dialog stays: the first may only take the name's completion.
        testsupport::TapKey(GDK_KEY_Return);
    }
    return G_SOURCE_CONTINUE;
}

void WatchWhenShown(GtkWidget* dialog) {
    g_watch.chooser = dialog;
    g_timeout_add_full(G_PRIORITY_DEFAULT, 20, WatchChooser, g_object_ref(dialog), g_object_unref);
}

class ExportRegexDialog : public SessionTest {
  protected:
    void TearDown() override {
        tk::testing::SetDialogHook(nullptr);
        SessionTest::TearDown();
    }
};

TEST_F(ExportRegexDialog, OverAnExistingFileMergesWithoutAskingToReplaceIt) {
    ASSERT_TRUE(testsupport::XInputAvailable());
    const std::string file = home_ + "Tekavo/kept.regex";
    const std::string sample = HexifyString("the session's sample", true);
    testsupport::WriteFile(file, kMark + "; kept comment\nregex = " + HexifyString("old", true) +
                                     "\nmine = 7\n[other]\nsampledata = " + sample + "\n");
    Start();
    Scintilla_SetPlainText(gadget::RegexEditor, "new");
    g_watch = {};
    tk::testing::SetDialogHook(&WatchWhenShown);
    Menu(menu::ExportRegex);
    tk::testing::SetDialogHook(nullptr);

    EXPECT_TRUE(g_watch.typed);
    EXPECT_FALSE(g_watch.asked);
    EXPECT_EQ(testsupport::ReadFile(file),
              kMark + "; kept comment\nregex = " + HexifyString("new", true) +
                  "\nmine = 7\nanynewline = 0\ndotall = 0\nextended = 0\nmultiline = 0\n"
                  "nocase = 0\nrefresh = 1\nnormalize_lfs = 1\n[other]\nsampledata = " +
                  sample + "\n");
}

// A name typed without its extension gets ".regex" after the dialog: the export merges into an
// existing file of that name too, so no question about replacing it is asked there either.
TEST_F(ExportRegexDialog, ANameWithoutItsExtensionMergesWithoutAskingToReplaceIt) {
    const std::string file = home_ + "Tekavo/kept.regex";
    testsupport::WriteFile(
        file, kMark + "; kept comment\nregex = " + HexifyString("old", true) + "\nmine = 7\n");
    Start();
    Scintilla_SetPlainText(gadget::RegexEditor, "new");
    tk::testing::ClearShownRequesters();
    tk::testing::QueueRequesterAnswer(home_ + "Tekavo/kept");
    // The answer a question would take, left over when none is asked.
    tk::testing::QueueRequesterAnswer("no");
    Menu(menu::ExportRegex);
    EXPECT_EQ(Shown("message"), 0u);
    EXPECT_EQ(tk::testing::PendingRequesterAnswers(), 1u);
    tk::testing::ClearRequesterAnswers();
    const std::string merged = testsupport::ReadFile(file);
    EXPECT_EQ(
        merged.rfind(
            kMark + "; kept comment\nregex = " + HexifyString("new", true) + "\nmine = 7\n", 0),
        0u);
}

}  // namespace
