// Wrapper and per-editor set-up across the core, styles, indicators and markup parts.
#include "editor/scintilla_setup.h"

#include <string>

#include "Scintilla.h"
#include "editor/scintilla_core.h"
#include "editor/scintilla_indicators.h"
#include "editor/scintilla_markup.h"
#include "editor/scintilla_styles.h"
#include "foundation/callstack.h"
#include "platform/process_facts.h"

// Sets the process-wide switches: each indicator fill first clears the editor's other indicators
// there, and regex marking has no match limit. StyleRegExLimit is set to kNone and then to 1000
// through Scintilla_StyleRegularExpressionLimit, so a styling pass stops after 1000 matches.
void Scintilla_InitWrapper() {
    CallstackScope s("Scintilla_InitWrapper");
    ScintillaExclusiveIndicators = 1;
    StyleRegExLimit = tk::kNone;
    IndicateRegExLimit = tk::kNone;
    Scintilla_StyleRegularExpressionLimit(1000);
}

int64_t Scintilla_InitGadget(int64_t gadget, int64_t digits) {
    CallstackScope s("Scintilla_InitGadget");
    return _Scintilla_InitGadget(gadget, digits);
}

int64_t _Scintilla_InitGadget(int64_t gadget, int64_t digits) {
    CallstackScope s("_Scintilla_InitGadget");
    _ScintillaSendMessage(tk::kNone, 0);
    // Margin 1 shows line numbers. Its width is the pixel width of `digits` underscores in the
    // line-number style; for example, 4 gives "____". A digits value of 0 or less gives width 0,
    // which hides the margin.
    _ScintillaSendMessage(gadget, SCI_SETMARGINTYPEN, 1, SC_MARGIN_NUMBER);
    std::string underscores(digits > 0 ? static_cast<size_t>(digits) : 0, '_');
    int64_t width = underscores.empty()
                        ? 0
                        : ScintillaSendText(gadget, SCI_TEXTWIDTH, STYLE_LINENUMBER, underscores);
    _ScintillaSendMessage(gadget, SCI_SETMARGINWIDTHN, 1, width);
    _ScintillaSendMessage(gadget, SCI_SETCODEPAGE, SC_CP_UTF8);
    // Dropping this editor's entries makes its style and indicator numbering start again at 0.
    scintilla_internal::ForgetStyles(gadget);
    scintilla_internal::ForgetIndicators(gadget);
    // The clicked link is one of the elements dropped here: forget the reference first.
    scintilla_internal::SetClickedHyperlink(gadget, nullptr);
    scintilla_internal::ForgetHyperlinks(gadget);
    return 0;
}
