// Requester dialogs as a user meets them: each opens over the window that opened it, and Return
// gives the answer a dialog offers first (the save requester saves under the typed name).
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "tests/support/test_support.h"
#include "toolkit/file_requesters.h"
#include "toolkit/input_requester.h"
#include "toolkit/sample_file_requester.h"
#include "toolkit/toolkit.h"

namespace {

constexpr int kWindow = 81;

// What the hook saw of the dialog it answered.
struct Seen {
    GtkWindow* parent = nullptr;
    bool modal = false;
    bool acceptIsDefault = false;  // file choosers: the Open or Save button takes Return
};
Seen g_seen;
std::string g_typedName;  // typed into the focused entry before Return; empty: Return only

GtkWidget* FocusedEntry(GtkWidget* dialog) {
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog));
    return focus && GTK_IS_ENTRY(focus) ? focus : nullptr;
}

// Answers the dialog as a keyboard user would, once it shows and has put the focus where it
// wants it: Return in the text field that has the focus, or, where none has it, Return on the
// dialog's default button. An open-file chooser with nothing chosen is cancelled.
void Answer(GtkWidget* dialog) {
    g_seen.parent = gtk_window_get_transient_for(GTK_WINDOW(dialog));
    g_seen.modal = gtk_window_get_modal(GTK_WINDOW(dialog));
    GtkWidget* accept = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    g_seen.acceptIsDefault = accept && gtk_widget_has_default(accept);
    if (GTK_IS_FILE_CHOOSER(dialog) &&
        gtk_file_chooser_get_action(GTK_FILE_CHOOSER(dialog)) == GTK_FILE_CHOOSER_ACTION_OPEN) {
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    } else if (GtkWidget* entry = FocusedEntry(dialog)) {
        if (!g_typedName.empty()) gtk_entry_set_text(GTK_ENTRY(entry), g_typedName.c_str());
        gtk_widget_activate(entry);
    } else {
        gtk_window_activate_default(GTK_WINDOW(dialog));
    }
}

int g_waited = 0;

void AnswerWhenShown(GtkWidget* dialog) {
    g_waited = 0;
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, 20,
        +[](gpointer d) -> gboolean {
            auto* dialog = GTK_WIDGET(d);
            const bool saveWithoutFocus = GTK_IS_FILE_CHOOSER(dialog) &&
                                          gtk_file_chooser_get_action(GTK_FILE_CHOOSER(dialog)) ==
                                              GTK_FILE_CHOOSER_ACTION_SAVE &&
                                          !FocusedEntry(dialog);
            // A generous deadline: a dialog that never gets ready ends the test, not the suite.
            if (++g_waited > 500) {
                ADD_FAILURE() << "the dialog did not get ready";
                gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
                return G_SOURCE_REMOVE;
            }
            if (!gtk_widget_get_mapped(dialog) || saveWithoutFocus) return G_SOURCE_CONTINUE;
            Answer(dialog);
            return G_SOURCE_REMOVE;
        },
        g_object_ref(dialog), g_object_unref);
}

class DialogsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(tk::OpenWindow(kWindow, 0, 0, 300, 200, "opener"));
        while (gtk_events_pending()) gtk_main_iteration();
        tk::testing::ClearRequesterAnswers();
        tk::testing::SetDialogHook(&AnswerWhenShown);
        g_seen = {};
        g_typedName.clear();
        dir_ = testsupport::MakeTempDir();
    }
    void TearDown() override {
        tk::testing::SetDialogHook(nullptr);
        tk::CloseWindow(kWindow);
        tk::FlushEvents();
        testsupport::RemoveTree(dir_);
    }
    GtkWindow* Opener() const { return GTK_WINDOW(tk::WindowWidget(kWindow)); }
    std::string dir_;
};

TEST_F(DialogsTest, ReturnInTheSaveRequestersNameFieldSavesUnderThatName) {
    g_typedName = "typed.txt";
    const std::string answer = tk::SaveFileRequester("Save", dir_ + "/start.txt", "");
    EXPECT_EQ(answer, dir_ + "/typed.txt");
    EXPECT_EQ(g_seen.parent, Opener());
    EXPECT_TRUE(g_seen.modal);
    EXPECT_TRUE(g_seen.acceptIsDefault);
}

TEST_F(DialogsTest, EveryRequesterOpensOverItsWindowAndReturnGivesItsFirstAnswer) {
    struct Case {
        const char* what;
        std::function<std::string()> run;
        std::string answer;
    };
    const Case cases[] = {
        {"message OK",
         [] { return std::to_string(tk::MessageRequester("T", "text", tk::RequesterOk)); },
         std::to_string(tk::AnswerOk)},
        {"message yes/no/cancel",
         [] { return std::to_string(tk::MessageRequester("T", "text", tk::RequesterYesNoCancel)); },
         std::to_string(tk::AnswerYes)},
        {"input", [] { return tk::InputRequester("T", "text", "given"); }, "given"},
        {"open file", [this] { return tk::OpenFileRequester("Open", dir_ + "/", ""); }, ""},
        {"sample file", [] { return tk::SampleDataFileRequester("Sample"); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_seen = {};
        const std::string answer = c.run();
        EXPECT_EQ(answer, c.answer);
        if (std::string(c.what).find("file") != std::string::npos) {
            EXPECT_TRUE(g_seen.acceptIsDefault);
        }
        EXPECT_EQ(g_seen.parent, Opener());
        EXPECT_TRUE(g_seen.modal);
    }
}

}  // namespace
