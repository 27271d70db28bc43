// The result list worked out without a display: the form and columns the Group-ID asks for,
// the cells, item text, colours and match data of every row, and the line-feed
// normalisation of the searched text. Re-creating the list gadget, adding the items and
// keeping the rows with the list are left to the caller.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/toolkit.h"

// One group of one match, shaped like the matches of the regex extraction: the text,
// the 1-based code-point position (group 0: in the searched text; group g: counted from the
// match's first character) and the length in code points. A group that took no part in the
// match has the empty text.
struct ResultGroupInput {
    std::string text;
    int64_t position = 1;
    int64_t length = 0;
};

// One match: matches[0] is the whole match, matches[g] group g (g = 1 to the group count).
struct ResultMatchInput {
    std::vector<ResultGroupInput> matches;
};

enum class ResultListForm : uint8_t {
    List,   // a single-column list view, no column titles
    Table,  // a multi-column table with titled columns
};

struct ResultColumn {
    std::string title;
    int64_t width;  // pixels, at least 1
};

struct ResultListLayout {
    ResultListForm form = ResultListForm::List;
    std::vector<ResultColumn> columns;  // the table's columns left to right; empty for List
    int64_t extraColumns = 0;           // columns after the first (ResultListExtraColumns)
    int64_t groupId = 0;
    int64_t groupCount = 0;
};

// The form and columns for a Group-ID (the spin's -2 to 99) and an expression with
// groupCount capture groups in a list listWidth pixels wide. Group-ID 0 or more, or no
// groups: a single-column list. -1: "Whole match" then "Group 1" to "Group n". -2:
// "Group 1" to "Group n". Widths follow the list width; a width the list is too narrow for
// becomes 1. Any other negative Group-ID gives the single-column list of whole matches.
ResultListLayout LayoutResultList(int64_t groupId, int64_t groupCount, int64_t listWidth);

// One row of the list worked out in full (the list itself makes its rows from ResultMatches
// when they are shown, by the same rules).
struct ResultListRow {
    // The original texts of the row's cells, one per column (extraColumns + 1 of them): what the
    // clipboard copy takes, not the escaped item text.
    std::vector<std::string> cells;
    // What the list shows: the cells with LF, CR and TAB written as "{LF}", "{CR}" and
    // "{TAB}", joined by line feeds, trailing line feeds (empty last cells) left out.
    std::string itemText;
    int64_t rowBackColor = tk::kNone;        // 0x00BBGGRR, kNone: the list's default
    int64_t firstCellBackColor = tk::kNone;  // likewise for the first cell alone
    // The whole match, for the row's data block (double-click selects it in the visualizer).
    std::string wholeMatch;
    int64_t position = 1;  // 1-based code-point position in the searched text
    int64_t length = 0;    // code points
};

// The cells of the row of one match given the texts of its groups 0 to n (missing ones count
// as empty): views into those texts.
void ResultRowCells(const ResultListLayout& layout, std::span<const std::string_view> groupTexts,
                    std::vector<std::string_view>& cells);
// The item text of a row with these cells (ResultListRow::itemText).
std::string ResultItemText(std::span<const std::string_view> cells);
// The backgrounds of every row of the layout (ResultListRow::rowBackColor, firstCellBackColor).
struct ResultRowColors {
    int64_t row = tk::kNone;
    int64_t firstCell = tk::kNone;
};
ResultRowColors RowColorsOf(const ResultListLayout& layout);

// The row of one match given the texts of its groups 0 to n (missing ones count as empty)
// and the whole match's position and length.
ResultListRow MakeResultRow(const ResultListLayout& layout,
                            std::span<const std::string_view> groupTexts, int64_t position,
                            int64_t length);

// The rows of all matches in order. Results is any range of elements with a member
// `matches` that is indexable from 0 and whose items have `text`, `position` and `length`
// (ResultMatchInput, or the regex extraction's result elements as they are).
template <class Results>
std::vector<ResultListRow> BuildResultRows(const ResultListLayout& layout, const Results& results) {
    std::vector<ResultListRow> rows;
    std::vector<std::string_view> texts;
    for (const auto& result : results) {
        texts.clear();
        for (const auto& match : result.matches) texts.emplace_back(match.text);
        int64_t position = 1;
        int64_t length = 0;
        if (!texts.empty()) {
            position = result.matches[0].position;
            length = result.matches[0].length;
        }
        rows.push_back(MakeResultRow(layout, texts, position, length));
    }
    return rows;
}

// The matches of a filled list as compactly as they can be kept: the searched text and, per
// match, the byte offsets of its groups 0 to n in it. Rows, cells and the whole match's place
// are worked out from them when asked.
class ResultMatches {
  public:
    ResultMatches() = default;
    ResultMatches(ResultListLayout layout, std::string text);

    const ResultListLayout& Layout() const { return layout_; }
    const std::string& Text() const { return text_; }
    size_t size() const { return offsets_.size() / stride_; }
    bool empty() const { return offsets_.empty(); }
    void Reserve(size_t matches) { offsets_.reserve(matches * stride_); }
    // Adds a match given start and end in Text() of groups 0, 1, ... in turn; a pair with -1,
    // or one that ends before it starts, is an empty group. Groups past the layout's group
    // count are left out, missing ones are empty.
    void Add(std::span<const int64_t> startEnd);

    // Group g's text of a match; empty for a group out of range.
    std::string_view Group(size_t match, int64_t g) const;
    // The cells of a match's row (views into Text()), its item text.
    void Cells(size_t match, std::vector<std::string_view>& cells) const;
    std::string ItemText(size_t match) const;
    // The whole match's 1-based code-point position in Text() and its length in code points.
    int64_t Position(size_t match) const;
    int64_t Length(size_t match) const;

  private:
    ResultListLayout layout_;
    std::string text_;
    size_t stride_ = 2;  // offsets per match
    std::vector<int32_t> offsets_;
};

// More matches than this: hide the list while its rows are added.
inline constexpr size_t kResultListHideAbove = 100;

// The searched text with "Normalize LFs" ticked: CR LF, then any CR left, become LF.
std::string NormalizeLineFeeds(std::string_view text);
