// The regex check: compile, report into the read-only information panel, colour the report.
#include "app/panels/regex_check.h"

#include <pcre.h>

#include <string>

#include "app/gadget_numbers.h"
#include "app/panels/regex_state.h"
#include "editor/scintilla_core.h"
#include "editor/scintilla_markup.h"
#include "editor/scintilla_regex.h"
#include "editor/scintilla_styles.h"
#include "editor/scintilla_text.h"
#include "editor/workbench_styles.h"
#include "foundation/regex_extract.h"
#include "platform/pcre_regex.h"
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

int CheckRegularExpression() {
    if (!InfoRegexesReady) {
        InfoValueRegex = tk::CreateRegularExpression(kInfoValuePattern, PCRE_MULTILINE);
        InfoErrorRegex = tk::CreateRegularExpression(kInfoErrorPattern, PCRE_MULTILINE);
        InfoRegexesReady = true;
    }
    RegexInvalid = false;
    const unsigned options = RegexCheckOptions();
    std::string report = "CreateRegularExpression:\t\t";
    if (tk::IsRegularExpression(CompiledRegex)) tk::FreeRegularExpression(CompiledRegex);
    CompiledRegex = tk::CreateRegularExpression(Scintilla_GetText(gadget::RegexEditor, 0), options);
    if (tk::IsRegularExpression(CompiledRegex)) {
        report += "OK\n";
        // One examination answers both: the expression matches exactly when it has a first match.
        const int64_t matches = CountRegularExpressionMatches(
            CompiledRegex, ScintillaTextRef(gadget::SampleEditor).View());
        report += "MatchRegularExpression:\t\t";
        report += matches > 0 ? "YES\n" : "NO\n";
        report += "CountRegularExpressionGroups:\t";
        report += std::to_string(tk::CountRegularExpressionGroups(CompiledRegex)) + "\n";
        report += "ExtractRegularExpression:\t";
        report += std::to_string(matches);
    } else {
        CompiledRegex = 0;
        RegexInvalid = true;
        report += "ERROR\n";
        report += "RegularExpressionError:\t\t";
        report += tk::RegularExpressionError();
    }
    const int panel = gadget::InformationPanel;
    Scintilla_SetReadonly(panel, 0);
    Scintilla_SetText(panel, report);
    Scintilla_SetReadonly(panel, 1);
    Scintilla_StyleRegularExpression(panel, InfoValueRegex, InfoValueStyle, tk::kNone, 0);
    Scintilla_StyleRegularExpression(panel, InfoErrorRegex, InfoErrorStyle, tk::kNone, 0);
    return 0;
}
