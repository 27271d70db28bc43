// Result-list columns, rows and line-feed normalisation; see result_layout.h.
#include "regex/result_layout.h"

#include <algorithm>

namespace {

constexpr int64_t kTableRowBack = 220 | (220 << 8) | (220 << 16);
constexpr int64_t kTableFirstCellBack = 0xFFFFFF;

// LF, CR and TAB as the list shows them. Kept here until the shared text utilities offer
// the same escaping.
void AppendEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '\n':
                out += "{LF}";
                break;
            case '\r':
                out += "{CR}";
                break;
            case '\t':
                out += "{TAB}";
                break;
            default:
                out += c;
        }
    }
}

ResultColumn Column(std::string title, int64_t width) {
    return ResultColumn{std::move(title), std::max<int64_t>(width, 1)};
}

std::string GroupTitle(int64_t group) { return "Group " + std::to_string(group); }

}  // namespace

ResultListLayout LayoutResultList(int64_t groupId, int64_t groupCount, int64_t listWidth) {
    ResultListLayout layout;
    layout.groupId = groupId;
    layout.groupCount = groupCount;
    const int64_t n = groupCount;
    const int64_t w = listWidth;
    if (n <= 0 || (groupId != -1 && groupId != -2)) return layout;
    layout.form = ResultListForm::Table;
    if (groupId == -1) {
        const int64_t first = w / (n + 1) + (n == 1 ? 0 : 50) - 20;
        layout.columns.push_back(Column("Whole match", first));
        for (int64_t i = 1; i <= n; ++i) {
            layout.columns.push_back(Column(GroupTitle(i), (w - 50) / (n + 1) - 20 / n));
        }
    } else {
        layout.columns.push_back(Column(GroupTitle(1), w / n - 20));
        for (int64_t i = 2; i <= n; ++i) {
            layout.columns.push_back(Column(GroupTitle(i), w / n - 20 / n));
        }
    }
    layout.extraColumns = static_cast<int64_t>(layout.columns.size()) - 1;
    return layout;
}

ResultListRow MakeResultRow(const ResultListLayout& layout,
                            std::span<const std::string_view> groupTexts, int64_t position,
                            int64_t length) {
    auto group = [&](int64_t g) -> std::string_view {
        return g >= 0 && static_cast<size_t>(g) < groupTexts.size() ? groupTexts[g]
                                                                    : std::string_view();
    };
    const int64_t n = layout.groupCount;
    const int64_t sel = layout.groupId;
    ResultListRow row;
    if (layout.form == ResultListForm::List) {
        const bool oneGroup = n > 0 && sel >= 0 && sel <= n;
        row.cells.emplace_back(group(oneGroup ? sel : 0));
    } else {
        if (sel == -1) {
            row.cells.emplace_back(group(0));
            row.rowBackColor = kTableRowBack;
            row.firstCellBackColor = kTableFirstCellBack;
        }
        for (int64_t g = 1; g <= n; ++g) row.cells.emplace_back(group(g));
    }
    for (size_t i = 0; i < row.cells.size(); ++i) {
        if (i > 0) row.itemText += '\n';
        AppendEscaped(row.itemText, row.cells[i]);
    }
    while (!row.itemText.empty() && row.itemText.back() == '\n') row.itemText.pop_back();
    row.wholeMatch = group(0);
    row.position = position;
    row.length = length;
    return row;
}

std::string NormalizeLineFeeds(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}
