// The regex check: compile, report into the read-only information panel, colour the report.
#include "app/panels/regex_check.h"

#include <pcre.h>

#include <string>

#include "app/gadget_numbers.h"
#include "app/panels/editor_texts.h"
#include "app/panels/regex_state.h"
#include "app/panels/sample_walk.h"
#include "editor/scintilla_core.h"
#include "editor/scintilla_markup.h"
#include "editor/scintilla_regex.h"
#include "editor/scintilla_styles.h"
#include "editor/scintilla_text.h"
#include "editor/workbench_styles.h"
#include "foundation/regex_extract.h"
#include "platform/pcre_regex.h"
#include "regex/info_report.h"
#include "toolkit/gadget_kinds.h"
#include "toolkit/toolkit.h"

static_assert(kAnyNewLineOption == PCRE_NEWLINE_ANYCRLF && kDotAllOption == PCRE_DOTALL &&
              kExtendedOption == PCRE_EXTENDED && kMultiLineOption == PCRE_MULTILINE &&
              kNoCaseOption == PCRE_CASELESS);

int InfoValueRegex = 0;
int InfoErrorRegex = 0;
bool InfoRegexesReady = false;

namespace {

// Every value of the report, and the white space before each count.
constexpr const char* kInfoValuePattern = "(OK|ERROR|YES|NO|\\s[0-9]+)";
// The compile error text after its label.
constexpr const char* kInfoErrorPattern = "(?<=RegularExpressionError:)\\s+.*?$";

bool Ticked(int box) { return tk::GetGadgetState(box) != 0; }

}  // namespace

unsigned RegexCheckOptions() {
    unsigned options = 0;
    if (Ticked(gadget::AnyNewLine)) options |= kAnyNewLineOption;
    if (Ticked(gadget::DotAll)) options |= kDotAllOption;
    if (Ticked(gadget::Extended)) options |= kExtendedOption;
    if (Ticked(gadget::MultiLine)) options |= kMultiLineOption;
    if (Ticked(gadget::NoCase)) options |= kNoCaseOption;
    return options;
}

namespace {

// What the panel's sample lines show and the version of the sample they counted.
SampleMatchCount g_panelCount;
uint64_t g_panelSample = UINT64_MAX;

// The report into the read-only panel, its values green and the error text red.
void ShowInformationReport(const std::string& report) {
    // The panel's own expressions colour it however much of the edit's budget the user's
    // expression spent.
    const tk::RegexOwnBudgetScope programsOwn;
    const int panel = gadget::InformationPanel;
    Scintilla_SetReadonly(panel, 0);
    Scintilla_SetText(panel, report);
    Scintilla_SetReadonly(panel, 1);
    Scintilla_StyleRegularExpression(panel, InfoValueRegex, InfoValueStyle, tk::kNone, 0);
    Scintilla_StyleRegularExpression(panel, InfoErrorRegex, InfoErrorStyle, tk::kNone, 0);
}

}  // namespace

int CheckRegularExpression() {
    if (!InfoRegexesReady) {
        InfoValueRegex = tk::CreateRegularExpression(kInfoValuePattern, PCRE_MULTILINE);
        InfoErrorRegex = tk::CreateRegularExpression(kInfoErrorPattern, PCRE_MULTILINE);
        InfoRegexesReady = true;
        // The check's examination warns through the system log like the extractions do.
        RouteRegexWarningsToLog();
    }
    RegexInvalid = false;
    const unsigned options = RegexCheckOptions();
    if (tk::IsRegularExpression(CompiledRegex)) tk::FreeRegularExpression(CompiledRegex);
    CompiledRegex = tk::CreateRegularExpression(RegexEditorText(), options);
    if (!tk::IsRegularExpression(CompiledRegex)) {
        CompiledRegex = 0;
        RegexInvalid = true;
    }
    SampleMatchCount count;
    if (tk::IsRegularExpression(CompiledRegex)) {
        // The walk of the sample that the refresh of the edit may go on with.
        count = ExamineSampleForCheck();
        ShowInformationReport(
            CompiledExpressionReport(tk::CountRegularExpressionGroups(CompiledRegex), count));
    } else {
        ShowInformationReport(FailedExpressionReport(tk::RegularExpressionError()));
    }
    LatestMatchCount = g_panelCount = count;
    g_panelSample = SampleTextVersion();
    return 0;
}

bool PanelCountsCurrentSample() { return g_panelSample == SampleTextVersion(); }

SampleMatchCount ShowSampleMatchCount(const SampleMatchCount& listCount,
                                      bool listSearchedTheSample) {
    if (!tk::IsRegularExpression(CompiledRegex)) return {};
    SampleMatchCount count;
    if (PanelCountsCurrentSample()) {
        // Two counts of the same walk: the one that got further stands.
        count = listSearchedTheSample ? MoreCompleteCount(g_panelCount, listCount) : g_panelCount;
    } else {
        // The sample as it is is the subject; the list's count serves where normalising changed
        // nothing.
        count = listSearchedTheSample ? listCount
                                      : CountSampleMatches(CompiledRegex, SampleEditorText());
        g_panelSample = SampleTextVersion();
    }
    g_panelCount = count;
    const std::string report =
        CompiledExpressionReport(tk::CountRegularExpressionGroups(CompiledRegex), count);
    // The panel's own few lines: comparing costs nothing, styling again would.
    if (report != Scintilla_GetText(gadget::InformationPanel, 0)) ShowInformationReport(report);
    return count;
}
