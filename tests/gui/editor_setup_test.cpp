// The main window's four editors made from their placeholders, with their styles in the order
// that the style numbers name.
#include "app/editor_setup.h"

#include <gtest/gtest.h>

#include "app/gadget_numbers.h"
#include "editor/scintilla_indicators.h"
#include "editor/scintilla_styles.h"
#include "editor/workbench_styles.h"
#include "regex/token_explain.h"
#include "tests/gui/editor_test_fixture.h"

namespace {

// Each of the four editor numbers gets a label placeholder. Its numbers are derived from the
// gadget number (5g, 7g, 100 + g, 50 + g), so the test can tell from the width 100 + g which
// placeholder an editor came from.
class EditorSetUpTest : public EditorTest {
  protected:
    void SetUp() override {
        // The main window's numbers, in a window of the test's own.
        EditorTest::SetUp();
        for (int g : {gadget::SampleEditor, gadget::RegexEditor, gadget::ResultVisualizer,
                      gadget::InformationPanel}) {
            GtkWidget* label = gtk_label_new("");
            tk::AddGadget(kWindow, g, tk::GadgetText, label, label, 5 * g, 7 * g, 100 + g, 50 + g);
            // Recorded so the fixture's TearDown frees the gadget after conversion.
            gadgets_.push_back(g);
        }
    }
};

}  // namespace

TEST_F(EditorSetUpTest, PlaceholdersBecomeEditorsWithTheirStyles) {
    // Converts all four placeholders in one call; the checks read each editor back through
    // messages.
    SetUpMainWindowEditors();
    for (int g : {gadget::SampleEditor, gadget::RegexEditor, gadget::ResultVisualizer,
                  gadget::InformationPanel}) {
        // The kind becomes editor while the placeholder's width stays, and margin 1 has width 0.
        EXPECT_EQ(tk::FindGadget(g)->kind, tk::GadgetEditor) << g;
        EXPECT_EQ(tk::GadgetWidth(g), 100 + g);
        EXPECT_EQ(Send(g, SCI_GETMARGINWIDTHN, 1), 0) << g;
    }
    EXPECT_EQ(Scintilla_CountStyles(gadget::SampleEditor), 1);
    EXPECT_EQ(Scintilla_CountStyles(gadget::RegexEditor), 20);
    EXPECT_EQ(Scintilla_CountStyles(gadget::ResultVisualizer), 3);
    EXPECT_EQ(Scintilla_CountStyles(gadget::InformationPanel), 3);
    EXPECT_EQ(Scintilla_CountIndicatorStyles(gadget::ResultVisualizer), 1);

    const int64_t regex = gadget::RegexEditor;
    EXPECT_EQ(Send(regex, SCI_GETWRAPMODE), SC_WRAP_CHAR);
    EXPECT_EQ(Send(regex, SCI_GETWRAPVISUALFLAGS), 0);
    EXPECT_EQ(Send(regex, SCI_STYLEGETSIZE, RegexDefaultStyle), 8);
    // The foreground is checked for every entry of the style table. The background is checked only
    // when the table gives one, because tk::kNone leaves the editor's default background.
    for (const RegexStyleSpec& spec : RegexEditorStyles()) {
        EXPECT_EQ(Send(regex, SCI_STYLEGETFORE, spec.style), spec.frontColor) << spec.name;
        if (spec.backColor != tk::kNone) {
            EXPECT_EQ(Send(regex, SCI_STYLEGETBACK, spec.style), spec.backColor) << spec.name;
        }
    }
    // The negated-class style is checked against the token colour helpers rather than against the
    // table.
    EXPECT_EQ(Send(regex, SCI_STYLEGETBACK, NegatedClassTokenStyle), GetTokenBackColor(7));
    EXPECT_EQ(Send(regex, SCI_STYLEGETFORE, NegatedClassTokenStyle), GetTokenFrontColor(7, 2));

    const int64_t v = gadget::ResultVisualizer;
    EXPECT_EQ(Send(v, SCI_GETREADONLY), 1);
    // Created styles are numbered from 0, so the visualiser's second and third styles are 1 and 2,
    // and its only indicator is 0.
    EXPECT_EQ(MatchStyle, 1);
    EXPECT_EQ(MatchAltStyle, 2);
    EXPECT_EQ(GroupIndicator, 0);
    EXPECT_EQ(Send(v, SCI_STYLEGETBACK, MatchStyle), 0x00FCFF);
    EXPECT_EQ(Send(v, SCI_STYLEGETBACK, MatchAltStyle), 0x00D6FF);
    EXPECT_EQ(Send(v, SCI_INDICGETFORE, GroupIndicator), 0xFF1900);

    const int64_t info = gadget::InformationPanel;
    // Both output editors are read-only, and the information panel has no horizontal scroll bar.
    EXPECT_EQ(Send(info, SCI_GETREADONLY), 1);
    EXPECT_EQ(Send(info, SCI_GETHSCROLLBAR), 0);
    EXPECT_EQ(Send(info, SCI_STYLEGETFORE, InfoValueStyle), 0x00FF00);
    EXPECT_EQ(Send(info, SCI_STYLEGETFORE, InfoErrorStyle), 0x0000FF);
}
