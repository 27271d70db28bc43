// An expression of millions of characters, imported from a regex file or pasted: the token tree's
// row shows the start of the literal and "…" (GTK measured the whole row, which froze the window
// for seconds and took gigabytes), its rows below list the first characters, while the
// expression and the row's own text stay whole, and the window goes on taking keys.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "Scintilla.h"
#include "app/gadget_numbers.h"
#include "editor/scintilla_core.h"
#include "foundation/text_utils.h"
#include "regex/token_tree.h"
#include "tests/gui/run_until.h"
#include "tests/gui/session_fixture.h"
#include "tests/gui/workbench_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/x_input.h"
#include "toolkit/clipboard.h"
#include "toolkit/gadget_kinds.h"
#include "toolkit/gadgets.h"

namespace {

using session_test::kMark;
using session_test::SessionTest;

constexpr size_t kLength = 2'000'000;

// The text the token tree's view gets for its first row, as it lays it out.
std::string ShownFirstRow() {
    GtkWidget* widget = tk::GadgetWidget(gadget::TokenTree);
    if (GTK_IS_BIN(widget) && !GTK_IS_TREE_VIEW(widget))
        widget = gtk_bin_get_child(GTK_BIN(widget));
    GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(widget));
    GtkTreeIter iter;
    if (!model || !gtk_tree_model_get_iter_first(model, &iter)) return {};
    gchar* text = nullptr;
    gtk_tree_model_get(model, &iter, 0, &text, -1);
    std::string shown = text ? text : "";
    g_free(text);
    return shown;
}

int64_t RegexLength() { return _ScintillaSendMessage(gadget::RegexEditor, SCI_GETLENGTH, 0, 0); }

class LongExpression : public SessionTest {};

TEST_F(LongExpression, ImportedOrPastedTheTreeRowIsShortenedAndTheWindowTakesKeys) {
    ASSERT_TRUE(testsupport::XInputAvailable());
    const std::string expression(kLength, 'a');
    const std::string file = home_ + "long.regex";
    testsupport::WriteFile(file, kMark + "regex = " + HexifyString(expression, true) + "\n");
    struct Case {
        const char* how;
        std::function<void()> bring;
    };
    const Case cases[] = {
        {"Import REGEX",
         [&] {
             tk::testing::QueueRequesterAnswer(file);
             Menu(menu::ImportRegex);
         }},
        {"Paste REGEX",
         [&] {
             tk::SetClipboardText(expression);
             Menu(menu::PasteRegex);
         }},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Scintilla_SetPlainText(gadget::RegexEditor, "x");
        ASSERT_TRUE(workbench_test::RunUntilSettled());
        c.bring();
        // A generous guard for the sanitizer build: the condition ends a healthy wait.
        ASSERT_TRUE(workbench_test::RunUntilSettled(240'000));
        EXPECT_EQ(RegexLength(), static_cast<int64_t>(kLength));

        const std::string whole = "Match the string \"" + expression + "\"";
        EXPECT_EQ(tk::GetGadgetItemText(gadget::TokenTree, 0), whole);
        const std::string shown = ShownFirstRow();
        EXPECT_EQ(shown, whole.substr(0, 2000) + "\xE2\x80\xA6");
        // Below it, the first characters one by one, then a row that says more follow: not a
        // node and a row for each of the millions.
        const int rows = tk::CountGadgetItems(gadget::TokenTree);
        ASSERT_EQ(rows, static_cast<int>(1 + kStringListedLiterals + 1));
        EXPECT_EQ(tk::GetGadgetItemText(gadget::TokenTree, 1), "Match the character 'a'");
        EXPECT_EQ(tk::GetGadgetItemText(gadget::TokenTree, rows - 1), "\xE2\x80\xA6");

        // A key typed at the end of the expression arrives.
        GtkWidget* editor = tk::GadgetWidget(gadget::RegexEditor);
        testsupport::GiveKeyboardTo(editor);
        tk::SetActiveGadget(gadget::RegexEditor);
        testsupport::TapKey(GDK_KEY_End, false, true);
        testsupport::TapKey(GDK_KEY_b);
        EXPECT_TRUE(testwait::RunPassesUntil(
            [] { return RegexLength() == static_cast<int64_t>(kLength) + 1; }, 240'000));
    }
}

}  // namespace
