// The main window's editors: placeholders 3, 0, 13 and 14 become editors, each gets its styles
// in the order that gives the numbers of editor/workbench_styles.h.
#include "app/editor_setup.h"

#include "Scintilla.h"
#include "app/gadget_numbers.h"
#include "editor/scintilla_core.h"
#include "editor/scintilla_indicators.h"
#include "editor/scintilla_styles.h"
#include "editor/workbench_styles.h"
#include "toolkit/toolkit.h"

namespace {

constexpr int64_t Rgb(int64_t r, int64_t g, int64_t b) { return r | (g << 8) | (b << 16); }

constexpr int64_t kBlack = Rgb(0, 0, 0);
constexpr int64_t kGrey = Rgb(128, 128, 128);

int64_t Style(int64_t editor, int64_t fore, int64_t back) {
    return Scintilla_CreateStyle(editor, "Courier New", 8, fore, 0, back);
}

void MakeEditor(int64_t editor) {
    Scintilla_Convert2Scintilla(editor, nullptr);
    Scintilla_InitGadget(editor, 0);
}

// Token kinds of the token explanation.
enum Kind : int64_t {
    Sequence = 1, Group, Literal, Hex, Octal, CharType, Class, Quantifier, ControlEscape, Anchor,
    String, Error,
};

void MakeRegexStyles(const TokenColours& colours) {
    const int64_t e = gadget::RegexEditor;
    auto front = [&](int64_t kind, int64_t mode = 1) {
        return colours.front ? colours.front(kind, mode) : kBlack;
    };
    auto back = [&](int64_t kind) { return colours.back ? colours.back(kind) : tk::kNone; };
    auto token = [&](int64_t kind) { return Style(e, front(kind), back(kind)); };
    auto quantified = [&](int64_t kind) { return Style(e, kGrey, back(kind)); };
    RegexDefaultStyle = Style(e, kBlack, tk::kNone);
    AnchorTokenStyle = token(Anchor);
    LiteralTokenStyle = token(Literal);
    CharTypeTokenStyle = token(CharType);
    ClassTokenStyle = token(Class);
    NegatedClassTokenStyle = Style(e, front(Class, 2), back(Class));
    HexTokenStyle = token(Hex);
    OctalTokenStyle = token(Octal);
    ErrorTokenStyle = token(Error);
    GroupTokenStyle = token(Group);
    SequenceTokenStyle = token(Sequence);
    QuantifierTokenStyle = token(Quantifier);
    ControlEscapeTokenStyle = token(ControlEscape);
    StringTokenStyle = token(String);
    LiteralQuantifierStyle = quantified(Literal);
    CharTypeQuantifierStyle = quantified(CharType);
    ClassQuantifierStyle = quantified(Class);
    HexQuantifierStyle = quantified(Hex);
    OctalQuantifierStyle = quantified(Octal);
    ControlEscapeQuantifierStyle = quantified(ControlEscape);
}

}  // namespace

void SetUpMainWindowEditors(const TokenColours& colours) {
    MakeEditor(gadget::SampleEditor);
    SampleDefaultStyle = Style(gadget::SampleEditor, kBlack, tk::kNone);

    MakeEditor(gadget::RegexEditor);
    Scintilla_EnableLineWrapping(gadget::RegexEditor, SC_WRAP_CHAR, 0);
    MakeRegexStyles(colours);

    const int64_t v = gadget::ResultVisualizer;
    MakeEditor(v);
    Scintilla_SetReadonly(v, 1);
    VisualizerDefaultStyle = Style(v, kBlack, tk::kNone);
    MatchStyle = Style(v, kBlack, Rgb(255, 252, 0));
    GroupIndicator = Scintilla_CreateIndicatorStyle(v, INDIC_PLAIN, Rgb(0, 25, 255), 220, 128);
    MatchAltStyle = Style(v, kBlack, Rgb(255, 214, 0));

    const int64_t i = gadget::InformationPanel;
    MakeEditor(i);
    Scintilla_SetReadonly(i, 1);
    InfoDefaultStyle = Style(i, kBlack, tk::kNone);
    InfoValueStyle = Style(i, Rgb(0, 255, 0), tk::kNone);
    InfoErrorStyle = Style(i, Rgb(255, 0, 0), tk::kNone);
    _ScintillaSendMessage(i, SCI_SETHSCROLLBAR, 0);
}
