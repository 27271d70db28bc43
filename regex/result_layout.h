// The result list worked out without a display: the form and columns the Group-ID asks for,
// the cells, item text and colours of a row, the matches kept with a filled list, and the line-feed
// normalisation of the searched text. Re-creating the list gadget, adding the items and
// keeping the rows with the list are left to the caller.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process_facts.h"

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

// The cells of the row of one match given the texts of its groups 0 to n (missing ones count
// as empty): views into those texts, the original texts the clipboard copy takes, one per
// column (extra columns + 1 of them).
void ResultRowCells(const ResultListLayout& layout, std::span<const std::string_view> groupTexts,
                    std::vector<std::string_view>& cells);
// What the list shows for a row with these cells: the cells with LF, CR and TAB written as
// "{LF}", "{CR}" and "{TAB}", joined by line feeds, trailing line feeds (empty last cells) left
// out.
std::string ResultItemText(std::span<const std::string_view> cells);
// The backgrounds of every row of the layout, 0x00BBGGRR (kNone: the list's default): the whole
// row and its first cell.
struct ResultRowColors {
    int64_t row = tk::kNone;
    int64_t firstCell = tk::kNone;
};
ResultRowColors RowColorsOf(const ResultListLayout& layout);

// The matches of a filled list as compactly as they can be kept: the searched text and, per
// match, the byte offsets of its groups 0 to n in it. Rows, cells and the whole match's place
// are worked out from them when asked.
class ResultMatches {
  public:
    ResultMatches() = default;
    ResultMatches(ResultListLayout layout, std::string text);
    // The text shared with whoever else holds it (the next fill of an unchanged sample keeps it
    // instead of copying the sample again).
    ResultMatches(ResultListLayout layout, std::shared_ptr<const std::string> text);

    const ResultListLayout& Layout() const { return layout_; }
    const std::string& Text() const { return *text_; }
    const std::shared_ptr<const std::string>& SharedText() const { return text_; }
    size_t size() const { return used_ / stride_; }
    bool empty() const { return used_ == 0; }
    // Adds a match given start and end in Text() of groups 0, 1, ... in turn; a pair with -1,
    // or one that ends before it starts, is an empty group. Groups past the layout's group
    // count are left out, missing ones are empty.
    void Add(std::span<const int64_t> startEnd);

    // The offsets are kept in blocks of a fixed size: a list of any length grows without ever
    // moving what it holds (no copies, no second buffer at the peak), and the blocks of one list
    // can be handed to the next fill, whose rows then land in memory already in use.
    struct FreeBlock {
        void operator()(int32_t* block) const;
    };
    using OffsetBlock = std::unique_ptr<int32_t[], FreeBlock>;
    static constexpr size_t kOffsetBlock = size_t{1} << 19;  // offsets per block (2 MB)
    // Takes the blocks of another list (its rows are gone afterwards) to fill before new ones.
    void ReuseBlocks(ResultMatches&& old);
    // The blocks this list holds but no row uses yet are released.
    void ReleaseSpareBlocks();
    // Takes the rows of another list of the same text and group count, found before this list
    // was laid out, as its first rows (the other list is empty afterwards); this list must have
    // none yet. Its spare blocks stay for the rows that follow.
    void AdoptRows(ResultMatches&& earlier);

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
    std::shared_ptr<const std::string> text_ = std::make_shared<const std::string>();
    size_t stride_ = 2;  // offsets per match, even: a group's pair never spans two blocks
    std::vector<OffsetBlock> blocks_;
    size_t used_ = 0;  // offsets written, all blocks together

    const int32_t* OffsetsOf(size_t match, size_t g) const {
        const size_t at = match * stride_ + 2 * g;
        return &blocks_[at / kOffsetBlock][at % kOffsetBlock];
    }
};

// More matches than this: hide the list while its rows are added.
inline constexpr size_t kResultListHideAbove = 100;

// The searched text with "Normalize LFs" ticked: CR LF, then any CR left, become LF.
std::string NormalizeLineFeeds(std::string_view text);
