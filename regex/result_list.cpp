// Filling the result list; the columns and rows are worked out by regex/result_layout.h.
#include "regex/result_list.h"

#include <string_view>
#include <utility>
#include <vector>

#include "Scintilla.h"
#include "app/gadget_numbers.h"
#include "editor/scintilla_core.h"
#include "editor/scintilla_text.h"
#include "foundation/callstack.h"
#include "foundation/regex_extract.h"
#include "regex/regex_state.h"
#include "regex/result_layout.h"
#include "toolkit/gadget_kinds.h"
#include "toolkit/regex.h"

const ResultRowData* ClickedResultRow = nullptr;

namespace {

// The rows' data blocks; a row's item data is its index here.
std::vector<ResultRowData> g_rowData;
// A list longer than this is counted before it grows further.
constexpr size_t kCountMatchesAbove = 4096;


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

std::string SearchedSampleText() {
    std::string text = Scintilla_GetText(gadget::SampleEditor, 0);
    // A text without CR is its own normal form: no copy.
    if (tk::GetGadgetState(gadget::NormalizeLfs) != 0 && text.find('\r') != std::string::npos) {
        text = NormalizeLineFeeds(text);
    }
    return text;
}

int FillResultList() {
    CallstackScope s("FillResultList");
    const int list = gadget::ResultList;
    ResultListExtraColumns = 0;
    ClickedResultRow = nullptr;
    tk::ClearGadgetItems(list);
    // The room of the last list goes too: a long list is followed by a short one as often as not.
    std::vector<ResultRowData>().swap(g_rowData);
    std::vector<ResultListRow>().swap(ResultListRows);
    if (!tk::IsRegularExpression(CompiledRegex)) return 0;

    const int64_t groups = tk::CountRegularExpressionGroups(CompiledRegex);
    const int64_t groupId = tk::GetGadgetState(gadget::GroupId);
    const ResultListLayout layout = LayoutResultList(groupId, groups, tk::GadgetWidth(list));
    RecreateList(layout);
    ResultListExtraColumns = layout.extraColumns;

    const std::string text = SearchedSampleText();
    // Each match becomes its row at once, from views into the text: the row's item text goes to
    // the list, its whole match to the data block, and its cells stay for the copy actions.
    std::vector<tk::GadgetItemRow> items;
    // A long list counts its matches once and takes its room in one piece: one more run of the
    // expression costs less than regrowing the three vectors (copies, fresh pages, twice the
    // memory at the peak). A short list never pays for the count.
    auto reserve = [&] {
        const auto count = static_cast<size_t>(
            ForEachRegularExpressionMatch(CompiledRegex, text, [](const tk::RegexMatcher&) {}));
        items.reserve(count);
        g_rowData.reserve(count);
        ResultListRows.reserve(count);
    };
    std::vector<std::string_view> groupTexts;
    ForEachRegularExpressionMatch(CompiledRegex, text, [&](const tk::RegexMatcher& matcher) {
        if (items.size() == kCountMatchesAbove) reserve();
        groupTexts.clear();
        for (int g = 0; g <= matcher.GroupCount(); ++g) groupTexts.push_back(matcher.GroupString(g));
        ResultListRow row = MakeResultRow(layout, groupTexts, matcher.GroupPosition(0),
                                          matcher.GroupLength(0));
        items.push_back(tk::GadgetItemRow{std::move(row.itemText),
                                          static_cast<int64_t>(items.size()), row.rowBackColor,
                                          row.firstCellBackColor});
        g_rowData.push_back(ResultRowData{std::move(row.wholeMatch), row.position, row.length});
        ResultListRows.push_back(std::move(row));
    });
    const bool hide = items.size() > kResultListHideAbove;
    if (hide) tk::HideGadget(list, true);
    tk::SetGadgetItems(list, std::move(items));
    if (hide) tk::HideGadget(list, false);
    return 0;
}

const ResultRowData* ResultRowDataOfRow(int row) {
    if (row < 0 || row >= tk::CountGadgetItems(gadget::ResultList)) return nullptr;
    int64_t index = tk::GetGadgetItemData(gadget::ResultList, row);
    if (index < 0 || static_cast<size_t>(index) >= g_rowData.size()) return nullptr;
    return &g_rowData[static_cast<size_t>(index)];
}

bool SelectResultRowMatch() {
    CallstackScope s("SelectResultRowMatch");
    const int row = static_cast<int>(tk::GetGadgetState(gadget::ResultList));
    const ResultRowData* data = ResultRowDataOfRow(row);
    if (!data) return false;
    ClickedResultRow = data;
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
