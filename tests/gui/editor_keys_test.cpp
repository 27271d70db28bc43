// The expression and sample editors under a person's keys, sent through the X server: a paste
// keeps the clipboard's line ends.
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

}  // namespace
