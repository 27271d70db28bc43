// A result-list row worked out in full from its groups' texts, by the rules the list applies
// when it shows a row: the cells, the item text, the colours and the whole match's data.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "regex/result_layout.h"

// One group of one match: the text, the 1-based code-point position and the length.
struct ResultGroupInput {
    std::string text;
    int64_t position = 1;
    int64_t length = 0;
};

// One match: matches[0] is the whole match, matches[g] group g.
struct ResultMatchInput {
    std::vector<ResultGroupInput> matches;
};

struct ResultListRow {
    std::vector<std::string> cells;
    std::string itemText;
    int64_t rowBackColor = tk::kNone;
    int64_t firstCellBackColor = tk::kNone;
    std::string wholeMatch;
    int64_t position = 1;
    int64_t length = 0;
};

inline ResultListRow MakeResultRow(const ResultListLayout& layout,
                                   std::span<const std::string_view> groupTexts, int64_t position,
                                   int64_t length) {
    std::vector<std::string_view> cells;
    ResultRowCells(layout, groupTexts, cells);
    ResultListRow row;
    row.cells.assign(cells.begin(), cells.end());
    row.itemText = ResultItemText(cells);
    const ResultRowColors colors = RowColorsOf(layout);
    row.rowBackColor = colors.row;
    row.firstCellBackColor = colors.firstCell;
    if (!groupTexts.empty()) row.wholeMatch = groupTexts[0];
    row.position = position;
    row.length = length;
    return row;
}

inline std::vector<ResultListRow> BuildResultRows(const ResultListLayout& layout,
                                                  const std::vector<ResultMatchInput>& results) {
    std::vector<ResultListRow> rows;
    std::vector<std::string_view> texts;
    for (const ResultMatchInput& result : results) {
        texts.clear();
        for (const ResultGroupInput& match : result.matches) texts.emplace_back(match.text);
        const int64_t position = texts.empty() ? 1 : result.matches[0].position;
        const int64_t length = texts.empty() ? 0 : result.matches[0].length;
        rows.push_back(MakeResultRow(layout, texts, position, length));
    }
    return rows;
}
