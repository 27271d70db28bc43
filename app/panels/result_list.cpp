// Filling the result list; the columns and rows are worked out by regex/result_layout.h.
#include "app/panels/result_list.h"

#include <memory>
#include <utility>

#include "Scintilla.h"
#include "app/gadget_numbers.h"
#include "app/panels/editor_texts.h"
#include "app/panels/regex_state.h"
#include "app/panels/sample_walk.h"
#include "editor/scintilla_core.h"
#include "editor/scintilla_text.h"
#include "foundation/callstack.h"
#include "platform/pcre_regex.h"
#include "regex/result_layout.h"
#include "toolkit/gadget_kinds.h"

const ResultRowData* ClickedResultRow = nullptr;

namespace {

// The data blocks last asked for and last clicked, made from ResultListMatches when asked.
ResultRowData g_askedRow;
ResultRowData g_clickedRow;
// The searched text and the expression the list's matches were taken from.
SearchedTextVersion g_filledFrom;
int g_filledRegex = 0;
// The list's own handle on the matches it put into ResultListMatches: the next fill takes their
// offset blocks when nobody else holds them.
std::shared_ptr<ResultMatches> g_filled;
// The text of the last fill with a valid expression and what it was made from: the searched
// text itself, or its valid form for a sample that is not valid UTF-8, kept while the sample
// stays the same, also through fills with no valid expression, so that a refresh after any
// change of the expression, an option or the Group-ID copies nothing of sample size.
std::shared_ptr<const std::string> g_text;
SearchedTextVersion g_textFrom;

// Gadget 7 made anew at its place: a plain list or a table with the layout's columns.
void RecreateList(const ResultListLayout& layout) {
    const int list = gadget::ResultList;
    const int x = tk::GadgetX(list), y = tk::GadgetY(list);
    const int width = tk::GadgetWidth(list), height = tk::GadgetHeight(list);
    if (layout.form == ResultListForm::List) {
        tk::ListIconGadget(list, gadget::MainWindow, x, y, width, height, "",
                           width > 4 ? width - 4 : 1, tk::ListNoHeaders);
        return;
    }
    tk::ListIconGadget(list, gadget::MainWindow, x, y, width, height, layout.columns[0].title,
                       static_cast<int>(layout.columns[0].width), tk::ListFullRowSelect);
    for (size_t c = 1; c < layout.columns.size(); ++c) {
        tk::AddGadgetColumn(list, static_cast<int>(c), layout.columns[c].title,
                            static_cast<int>(layout.columns[c].width));
    }
}

}  // namespace

int FillResultList() {
    CallstackScope s("FillResultList");
    const int list = gadget::ResultList;
    ResultListExtraColumns = 0;
    ClickedResultRow = nullptr;
    // The old rows go before the new ones are made: a long list is followed by a short one as
    // often as not, and the two should not both be held at the peak. Their offset blocks stay
    // for the new rows.
    tk::ClearGadgetItems(list);
    ResultListMatches.reset();
    ResultMatches spare;
    if (g_filled && g_filled.use_count() == 1) spare.ReuseBlocks(std::move(*g_filled));
    g_filled.reset();
    ResultListCount = {};
    if (!tk::IsRegularExpression(CompiledRegex)) {
        LatestMatchCount = ResultListCount;
        return 0;
    }

    const int64_t groups = tk::CountRegularExpressionGroups(CompiledRegex);
    const int64_t groupId = tk::GetGadgetState(gadget::GroupId);
    ResultListLayout layout = LayoutResultList(groupId, groups, tk::GadgetWidth(list));
    RecreateList(layout);
    ResultListExtraColumns = layout.extraColumns;
    const ResultRowColors colors = RowColorsOf(layout);

    // The list shares the searched text with the pipeline and keeps the byte offsets of every
    // match's groups; its rows' texts are made from them when the view or a copy asks.
    const SearchedTextVersion from = SearchedSampleTextVersion();
    if (!g_text || !(g_textFrom == from)) {
        g_text = SharedSearchedSampleText();
        g_textFrom = from;
    }
    // The walk the check of this edit began goes on; otherwise a walk of the list's own.
    CheckWalk checked = TakeCheckWalk(CompiledRegex, from);
    std::unique_ptr<SampleWalk> walk = std::move(checked.walk);
    if (!walk) walk = std::make_unique<SampleWalk>(CompiledRegex, g_text);
    // A text that is not valid UTF-8 was searched in its valid form: the next fill of the same
    // sample searches that again.
    g_text = walk->Text();
    auto matches = std::make_shared<ResultMatches>(std::move(layout), g_text);
    matches->ReuseBlocks(std::move(spare));
    matches->AdoptRows(std::move(checked.rows));
    const SampleMatchCount found = walk->WalkInto(*matches);
    matches->ReleaseSpareBlocks();
    const size_t count = matches->size();
    ResultListCount = found;
    LatestMatchCount = ResultListCount;
    ResultListMatches = matches;
    g_filled = matches;
    g_filledFrom = from;
    g_filledRegex = CompiledRegex;
    tk::GadgetItemSource source;
    source.count = static_cast<int>(count);
    source.text = [matches](int row) { return matches->ItemText(static_cast<size_t>(row)); };
    source.rowColor = colors.row;
    source.firstCellColor = colors.firstCell;
    const bool hide = count > kResultListHideAbove;
    if (hide) tk::HideGadget(list, true);
    tk::SetGadgetItemSource(list, std::move(source));
    if (hide) tk::HideGadget(list, false);
    return 0;
}

const ResultMatches* CurrentResultListMatches() {
    const ResultMatches* matches = ResultListMatches.get();
    if (!matches || g_filledRegex != CompiledRegex || !tk::IsRegularExpression(CompiledRegex) ||
        !(g_filledFrom == SearchedSampleTextVersion())) {
        return nullptr;
    }
    return matches;
}

const ResultRowData* ResultRowDataOfRow(int row) {
    if (row < 0 || row >= tk::CountGadgetItems(gadget::ResultList)) return nullptr;
    const ResultMatches* matches = ResultListMatches.get();
    const int64_t index = tk::GetGadgetItemData(gadget::ResultList, row);
    if (!matches || index < 0 || static_cast<size_t>(index) >= matches->size()) return nullptr;
    const auto match = static_cast<size_t>(index);
    g_askedRow = ResultRowData{std::string(matches->Group(match, 0)), matches->Position(match),
                               matches->Length(match)};
    return &g_askedRow;
}

bool SelectResultRowMatch() {
    CallstackScope s("SelectResultRowMatch");
    const int row = static_cast<int>(tk::GetGadgetState(gadget::ResultList));
    const ResultRowData* data = ResultRowDataOfRow(row);
    if (!data) return false;
    g_clickedRow = *data;
    ClickedResultRow = data = &g_clickedRow;
    const int64_t v = gadget::ResultVisualizer;
    const int64_t start = Scintilla_ConvertBytePos2CharacterBytePos(v, data->position - 1);
    const int64_t line = _ScintillaSendMessage(v, SCI_LINEFROMPOSITION, start);
    _ScintillaSendMessage(v, SCI_GOTOLINE, line);
    _ScintillaSendMessage(v, SCI_SETSELECTIONSTART, start);
    _ScintillaSendMessage(
        v, SCI_SETSELECTIONEND,
        Scintilla_ConvertBytePos2CharacterBytePos(v, data->position + data->length - 1));
    return true;
}
