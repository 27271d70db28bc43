// The main window's editors: placeholders 3, 0, 13 and 14 become editors, each gets its styles
// in the order that gives their numbers.
#include "app/editor_setup.h"

#include <thread>

#include "Scintilla.h"
#include "app/gadget_numbers.h"
#include "editor/scintilla_core.h"
#include "editor/scintilla_indicators.h"
#include "editor/scintilla_setup.h"
#include "editor/scintilla_styles.h"
#include "editor/workbench_styles.h"
#include "regex/token_explain.h"
#include "toolkit/gadget_kinds.h"
#include "toolkit/toolkit.h"

namespace {

constexpr int64_t kBlack = TokenRgb(0, 0, 0);

const char kInfoFont[] = "Courier New";
constexpr int kInfoPoints = 8;

int64_t Style(int64_t editor, int64_t fore, int64_t back) {
    return Scintilla_CreateStyle(editor, kInfoFont, kInfoPoints, fore, 0, back);
}

void MakeEditor(int64_t editor) {
    Scintilla_Convert2Scintilla(editor, nullptr);
    Scintilla_InitGadget(editor, 0);
    // An expression or a sample may be one line of millions of characters, which the component
    // lays out in one piece: measured on every core, that piece takes a fraction of the time.
    // The component keeps the number between one and the cores there are.
    _ScintillaSendMessage(editor, SCI_SETLAYOUTTHREADS,
                          static_cast<intptr_t>(std::thread::hardware_concurrency()));
}

}  // namespace

void SetUpMainWindowEditors() {
    MakeEditor(gadget::SampleEditor);
    SampleDefaultStyle = Style(gadget::SampleEditor, kBlack, tk::kNone);

    MakeEditor(gadget::RegexEditor);
    Scintilla_EnableLineWrapping(gadget::RegexEditor, SC_WRAP_CHAR, 0);
    // Made right after the initialisation, so each gets the number its table entry names.
    for (const RegexStyleSpec& spec : RegexEditorStyles()) {
        Scintilla_CreateStyle(gadget::RegexEditor, kRegexStyleFont, kRegexStyleSize,
                              spec.frontColor, 0, spec.backColor);
    }

    const int64_t v = gadget::ResultVisualizer;
    MakeEditor(v);
    Scintilla_SetReadonly(v, 1);
    VisualizerDefaultStyle = Style(v, kBlack, tk::kNone);
    MatchStyle = Style(v, kBlack, TokenRgb(255, 252, 0));
    GroupIndicator = Scintilla_CreateIndicatorStyle(v, INDIC_PLAIN, TokenRgb(0, 25, 255), 220, 128);
    MatchAltStyle = Style(v, kBlack, TokenRgb(255, 214, 0));

    const int64_t i = gadget::InformationPanel;
    MakeEditor(i);
    Scintilla_SetReadonly(i, 1);
    InfoDefaultStyle = Style(i, kBlack, tk::kNone);
    InfoValueStyle = Style(i, TokenRgb(0, 255, 0), tk::kNone);
    InfoErrorStyle = Style(i, TokenRgb(255, 0, 0), tk::kNone);
    _ScintillaSendMessage(i, SCI_SETHSCROLLBAR, 0);
    // Tab stops are measured in the default style's font: in the panel's own font, five
    // characters put every value in one column clear of the longest name.
    _ScintillaSendMessage(i, SCI_STYLESETFONT, STYLE_DEFAULT,
                          reinterpret_cast<intptr_t>(kInfoFont));
    _ScintillaSendMessage(i, SCI_STYLESETSIZE, STYLE_DEFAULT, kInfoPoints);
    _ScintillaSendMessage(i, SCI_SETTABWIDTH, 5);

    // Tab leaves the regex editor (a TAB can still be pasted into an expression) and the
    // read-only editors, which would otherwise keep the focus; the sample editor takes TABs, but
    // Shift+Tab leaves it backwards as it leaves the others.
    for (int64_t editor : {int64_t{gadget::RegexEditor}, v, i}) {
        tk::SetTabMovesFocus(static_cast<int>(editor), true, true);
    }
    tk::SetTabMovesFocus(gadget::SampleEditor, false, true);

    // A paste keeps the clipboard's line ends: the data tested is the data pasted, CRs and all.
    for (int64_t editor : {int64_t{gadget::SampleEditor}, int64_t{gadget::RegexEditor}}) {
        _ScintillaSendMessage(editor, SCI_SETPASTECONVERTENDINGS, 0);
    }
}
