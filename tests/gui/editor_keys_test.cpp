// The expression and sample editors under a person's keys and pointer, sent through the X
// server: a paste and a drop keep their line ends, and Undo goes back no further than the text the
// program put into an editor as a whole (the session at the start, Open, New, Import REGEX), while
// the texts the user's own actions insert (Paste REGEX, Load sample-data from file) can be undone.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "app/gadget_numbers.h"
#include "editor/scintilla_markup.h"
#include "editor/scintilla_text.h"
#include "tests/gui/run_until.h"
#include "tests/gui/session_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/x_input.h"
#include "toolkit/clipboard.h"
#include "toolkit/gadget_kinds.h"
#include "toolkit/menus.h"
#include "toolkit/toolkit.h"

namespace {

using session_test::Exists;
using session_test::kMark;
using session_test::SessionTest;

std::string Text(int editor) { return Scintilla_GetText(editor, 0); }

class EditorKeysTest : public SessionTest {
  protected:
    // The window has the keyboard, as a person's window has it.
    void StartWithKeyboard() {
        Start();
        testsupport::GiveKeyboardTo(tk::WindowWidget(gadget::MainWindow));
    }
    // A key in the editor, through the X server.
    static void KeyIn(int editor, unsigned keysym, bool control = false) {
        tk::SetActiveGadget(editor);
        ASSERT_TRUE(testwait::TapKeyHandled(keysym, false, control));
    }
    static void Undo(int editor) { KeyIn(editor, GDK_KEY_z, true); }
    // A shortcut of the File menu, through the X server; the loop runs until done holds.
    static bool Shortcut(unsigned keysym, const std::function<bool()>& done) {
        return testwait::TapKeyHandled(keysym, false, true) && testwait::RunPassesUntil(done);
    }
};

TEST_F(EditorKeysTest, APasteKeepsTheClipboardsLineEnds) {
    const std::string pasted = "r1\r\nr2\rr3\n";
    StartWithKeyboard();
    for (int editor : {gadget::SampleEditor, gadget::RegexEditor}) {
        SCOPED_TRACE(editor);
        Scintilla_SetPlainText(editor, "old");
        tk::SetClipboardText(pasted);
        KeyIn(editor, GDK_KEY_a, true);
        KeyIn(editor, GDK_KEY_v, true);
        // The clipboard answers when the loop has run.
        ASSERT_TRUE(testwait::PumpGtkUntil([editor] { return Text(editor) != "old"; }));
        EXPECT_EQ(Text(editor), pasted);
    }
    // The saved session holds the CRs as they were pasted.
    ASSERT_TRUE(Shortcut(GDK_KEY_s, [this] { return Exists(Session()); }));
    const std::string saved = testsupport::ReadFile(Session());
    EXPECT_NE(saved.find("\nregex = 0000720031000D000A00720032000D00720033000A00\n"),
              std::string::npos)
        << saved;
    EXPECT_NE(saved.find("\nsampledata = 0000720031000D000A00720032000D00720033000A00\n"),
              std::string::npos)
        << saved;
}

// A window of another program that offers a text to drag, by the left button.
struct DragSource {
    explicit DragSource(const std::string& offered) : text(offered) {
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_move(GTK_WINDOW(window), 0, 0);
        gtk_window_set_default_size(GTK_WINDOW(window), 120, 80);
        area = gtk_event_box_new();
        gtk_container_add(GTK_CONTAINER(window), area);
        GtkTargetEntry target{const_cast<gchar*>("UTF8_STRING"), 0, 0};
        gtk_drag_source_set(area, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
        g_signal_connect(area, "drag-begin",
                         G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gpointer self) {
                             static_cast<DragSource*>(self)->begun = true;
                         }),
                         this);
        g_signal_connect(area, "drag-data-get",
                         G_CALLBACK(+[](GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint,
                                        guint, gpointer self) {
                             const std::string& t = static_cast<DragSource*>(self)->text;
                             gtk_selection_data_set(data,
                                                    gdk_atom_intern_static_string("UTF8_STRING"), 8,
                                                    reinterpret_cast<const guchar*>(t.data()),
                                                    static_cast<gint>(t.size()));
                         }),
                         this);
        gtk_widget_show_all(window);
    }
    ~DragSource() { gtk_widget_destroy(window); }
    std::string text;
    GtkWidget* window = nullptr;
    GtkWidget* area = nullptr;
    bool begun = false;
};

TEST_F(EditorKeysTest, ADropKeepsItsLineEnds) {
    const std::string dropped = "r1\r\nr2\rr3\n";
    Start();
    DragSource source(dropped);
    ASSERT_TRUE(testwait::PumpGtkUntil([&] { return testsupport::XWindowViewable(source.area); }));
    GtkWidget* editor = tk::GadgetWidget(gadget::SampleEditor);
    int motions = 0;
    g_signal_connect(editor, "drag-motion",
                     G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gint, gint, guint, gpointer n) {
                         ++*static_cast<int*>(n);
                         return FALSE;
                     }),
                     &motions);
    // Pressed in the source, moved past the drag threshold, then over the editor, and let go
    // there once the editor has seen the drag.
    ASSERT_TRUE(testsupport::MovePointerOver(source.area, 20, 20));
    testsupport::PressButton(1);
    for (int step = 1; step <= 4 && !source.begun; ++step) {
        testsupport::MovePointerOver(source.area, 20 + 10 * step, 20 + 5 * step);
        testwait::PumpGtkUntil([&] { return source.begun; }, 2'000);
    }
    ASSERT_TRUE(source.begun);
    for (int step = 0; step < 3 && motions == 0; ++step) {
        testsupport::MovePointerOver(editor, 40 + 10 * step, 40);
        testwait::PumpGtkUntil([&] { return motions > 0; }, 5'000);
    }
    ASSERT_GT(motions, 0);
    testsupport::ReleaseButton(1);
    ASSERT_TRUE(testwait::PumpGtkUntil([] { return !Text(gadget::SampleEditor).empty(); }));
    EXPECT_EQ(Text(gadget::SampleEditor), dropped);
}

TEST_F(EditorKeysTest, UndoStopsAtTheTextTheProgramPutIn) {
    testsupport::WriteFile(Session(), kMark +
                                          "regex = 00005C0064002B00\n"
                                          "sampledata = 00006100310062003200\n");
    const std::string other = home_ + "other.session";
    testsupport::WriteFile(other, kMark + "regex = 00007800\nsampledata = 00007900\n");
    const std::string regexFile = home_ + "z.regex";
    testsupport::WriteFile(regexFile, kMark + "regex = 00007A00\n");
    const std::string sampleFile = home_ + "sample.txt";
    testsupport::WriteFile(sampleFile, "file data");
    StartWithKeyboard();
    auto expectTexts = [](const std::string& regex, const std::string& sample) {
        EXPECT_EQ(Text(gadget::RegexEditor), regex);
        EXPECT_EQ(Text(gadget::SampleEditor), sample);
    };
    // The texts and the title's mark after Ctrl+Z in the sample editor, then in the regex editor.
    auto afterUndoInBoth = [&](const std::string& regex, const std::string& sample,
                               const std::string& title) {
        Undo(gadget::SampleEditor);
        Undo(gadget::RegexEditor);
        expectTexts(regex, sample);
        TitlePass();
        EXPECT_EQ(Title(), title);
    };

    {
        SCOPED_TRACE("the session loaded at the start");
        afterUndoInBoth("\\d+", "a1b2", "Tekavo - [default.session]");
        // The user's own typing is undone back to the loaded text, and no further.
        KeyIn(gadget::SampleEditor, GDK_KEY_x);
        EXPECT_EQ(Text(gadget::SampleEditor), "xa1b2");
        Undo(gadget::SampleEditor);
        afterUndoInBoth("\\d+", "a1b2", "Tekavo - [default.session]");
    }
    {
        SCOPED_TRACE("Open");
        tk::testing::QueueRequesterAnswer(other);
        ASSERT_TRUE(Shortcut(GDK_KEY_o, [] { return Text(gadget::RegexEditor) == "x"; }));
        afterUndoInBoth("x", "y", "Tekavo - [other.session]");
    }
    {
        SCOPED_TRACE("Import REGEX");
        tk::testing::QueueRequesterAnswer(regexFile);
        Menu(menu::ImportRegex);
        Undo(gadget::RegexEditor);
        expectTexts("z", "y");
    }
    {
        SCOPED_TRACE("Paste REGEX and Load sample-data from file, which can be undone");
        tk::SetClipboardText("p+");
        Menu(menu::PasteRegex);
        tk::testing::QueueRequesterAnswer(sampleFile);
        Menu(menu::LoadSampleData);
        expectTexts("p+", "file data");
        TitlePass();
        EXPECT_EQ(Title(), "Tekavo - [other.session*]");
        // Back to the imported expression, which is the session's: nothing is left modified.
        afterUndoInBoth("z", "y", "Tekavo - [other.session]");
    }
    {
        SCOPED_TRACE("New");
        ASSERT_TRUE(Shortcut(GDK_KEY_n, [] { return Text(gadget::RegexEditor).empty(); }));
        afterUndoInBoth("", "", "Tekavo - [new.session*]");
    }
}

}  // namespace
