// The main window's four editors made from their placeholders, with their styles in the order
// that the style numbers name.
#include <gtest/gtest.h>

#include "app/editor_setup.h"
#include "app/gadget_numbers.h"
#include "editor/scintilla_indicators.h"
#include "editor/scintilla_styles.h"
#include "editor/workbench_styles.h"
#include "tests/gui/editor_test_fixture.h"

namespace {

int64_t Front(int64_t kind, int64_t mode) { return kind * 16 + mode; }
int64_t Back(int64_t kind) { return 0x10000 * kind; }

class EditorSetUpTest : public EditorTest {
protected:
    void SetUp() override {
        // The main window's numbers, in a window of the test's own.
        EditorTest::SetUp();
        for (int g : {gadget::SampleEditor, gadget::RegexEditor, gadget::ResultVisualizer,
                      gadget::InformationPanel}) {
            GtkWidget* label = gtk_label_new("");
            tk::AddGadget(kWindow, g, tk::GadgetText, label, label, 5 * g, 7 * g, 100 + g, 50 + g);
            gadgets_.push_back(g);
        }
    }
};

}  // namespace

TEST_F(EditorSetUpTest, PlaceholdersBecomeEditorsWithTheirStyles) {
    SetUpMainWindowEditors(TokenColours{Front, Back});
    for (int g : {gadget::SampleEditor, gadget::RegexEditor, gadget::ResultVisualizer,
                  gadget::InformationPanel}) {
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
    // Style number, token kind of its colours and text mode; kind 0 is grey quantifier text.
    const int64_t tokens[][3] = {
        {AnchorTokenStyle, 10, 1},       {LiteralTokenStyle, 3, 1},
        {CharTypeTokenStyle, 6, 1},      {ClassTokenStyle, 7, 1},
        {NegatedClassTokenStyle, 7, 2},  {HexTokenStyle, 4, 1},
        {OctalTokenStyle, 5, 1},         {ErrorTokenStyle, 12, 1},
        {GroupTokenStyle, 2, 1},         {SequenceTokenStyle, 1, 1},
        {QuantifierTokenStyle, 8, 1},    {ControlEscapeTokenStyle, 9, 1},
        {StringTokenStyle, 11, 1},       {LiteralQuantifierStyle, 3, 0},
        {CharTypeQuantifierStyle, 6, 0}, {ClassQuantifierStyle, 7, 0},
        {HexQuantifierStyle, 4, 0},      {OctalQuantifierStyle, 5, 0},
        {ControlEscapeQuantifierStyle, 9, 0},
    };
    for (int i = 0; i < 19; ++i) {
        auto [style, kind, mode] = tokens[i];
        EXPECT_EQ(style, i + 1);
        EXPECT_EQ(Send(regex, SCI_STYLEGETFORE, style), mode ? Front(kind, mode) : 0x808080) << i;
        EXPECT_EQ(Send(regex, SCI_STYLEGETBACK, style), Back(kind)) << i;
    }

    const int64_t v = gadget::ResultVisualizer;
    EXPECT_EQ(Send(v, SCI_GETREADONLY), 1);
    EXPECT_EQ(MatchStyle, 1);
    EXPECT_EQ(MatchAltStyle, 2);
    EXPECT_EQ(GroupIndicator, 0);
    EXPECT_EQ(Send(v, SCI_STYLEGETBACK, MatchStyle), 0x00FCFF);
    EXPECT_EQ(Send(v, SCI_STYLEGETBACK, MatchAltStyle), 0x00D6FF);
    EXPECT_EQ(Send(v, SCI_INDICGETFORE, GroupIndicator), 0xFF1900);

    const int64_t info = gadget::InformationPanel;
    EXPECT_EQ(Send(info, SCI_GETREADONLY), 1);
    EXPECT_EQ(Send(info, SCI_GETHSCROLLBAR), 0);
    EXPECT_EQ(Send(info, SCI_STYLEGETFORE, InfoValueStyle), 0x00FF00);
    EXPECT_EQ(Send(info, SCI_STYLEGETFORE, InfoErrorStyle), 0x0000FF);
}
