// Refreshing the result visualizer and the overview strips.
#include "app/panels/result_visualizer.h"

#include <string>

#include "app/gadget_numbers.h"
#include "app/panels/regex_state.h"
#include "app/panels/result_list.h"
#include "editor/scintilla_core.h"
#include "editor/scintilla_indicators.h"
#include "editor/scintilla_markup.h"
#include "editor/scintilla_styles.h"
#include "editor/scintilla_text.h"
#include "editor/styles_map.h"
#include "editor/workbench_styles.h"
#include "foundation/callstack.h"
#include "platform/pcre_regex.h"
#include "toolkit/gadget_kinds.h"

void RenderSampleOverviewStrip(const StylesMapInfo* info) {
    tk::SetGadgetState(gadget::SampleStrip,
                       Scintilla_RenderStylesMap(gadget::SampleEditor, 3, 1, info, 0));
}

void RenderOverviewStrips(const StylesMapInfo* info) {
    CallstackScope s("RenderOverviewStrips");
    RenderSampleOverviewStrip(info);
    tk::SetGadgetState(gadget::VisualizerStrip,
                       Scintilla_RenderStylesMap(gadget::ResultVisualizer, 3, 1, info, 0));
}

int RefreshResultVisualizer() {
    CallstackScope s("RefreshResultVisualizer");
    const int64_t v = gadget::ResultVisualizer;
    std::string text = SearchedSampleText();
    // The sample is user text: a copy that begins with "{{{" is shown as it is, not as markup.
    Scintilla_SetReadonly(v, 0);
    Scintilla_SetPlainText(v, text);
    Scintilla_SetReadonly(v, 1);
    text.clear();
    text.shrink_to_fit();

    if (tk::IsRegularExpression(CompiledRegex) &&
        Scintilla_GetTextLength(gadget::RegexEditor) > 0) {
        const int64_t groupId = tk::GetGadgetState(gadget::GroupId);
        if (groupId >= 0) {
            Scintilla_StyleRegularExpression(v, CompiledRegex, MatchStyle, MatchAltStyle, groupId);
        } else {
            Scintilla_StyleRegularExpression(v, CompiledRegex, MatchStyle, MatchAltStyle, 0);
            const int groups = tk::CountRegularExpressionGroups(CompiledRegex);
            for (int g = 1; g <= groups; ++g) {
                Scintilla_IndicateRegularExpression(v, CompiledRegex, GroupIndicator,
                                                    GroupIndicator, g);
            }
        }
    }

    // The group underline stays out of the strips.
    StylesMapInfo info;
    info.entries.push_back(StylesMapEntry{GroupIndicator, 1, 0, 1, 0});
    RenderOverviewStrips(&info);
    return 0;
}
