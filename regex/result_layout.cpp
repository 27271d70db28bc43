// Result-list columns, rows and line-feed normalisation; see result_layout.h.
#include "regex/result_layout.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <new>

#include "platform/unicode.h"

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

void ResultRowCells(const ResultListLayout& layout, std::span<const std::string_view> groupTexts,
                    std::vector<std::string_view>& cells) {
    auto group = [&](int64_t g) -> std::string_view {
        return g >= 0 && static_cast<size_t>(g) < groupTexts.size() ? groupTexts[g]
                                                                    : std::string_view();
    };
    const int64_t n = layout.groupCount;
    const int64_t sel = layout.groupId;
    cells.clear();
    if (layout.form == ResultListForm::List) {
        const bool oneGroup = n > 0 && sel >= 0 && sel <= n;
        cells.push_back(group(oneGroup ? sel : 0));
        return;
    }
    if (sel == -1) cells.push_back(group(0));
    for (int64_t g = 1; g <= n; ++g) cells.push_back(group(g));
}

std::string ResultItemText(std::span<const std::string_view> cells) {
    std::string text;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) text += '\n';
        AppendEscaped(text, cells[i]);
    }
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

ResultRowColors RowColorsOf(const ResultListLayout& layout) {
    if (layout.form != ResultListForm::Table || layout.groupId != -1) return {};
    return ResultRowColors{kTableRowBack, kTableFirstCellBack};
}

namespace {

// A block on a large page of its own where the system hands them out: the rows of a list of
// millions of matches then cost a few hundred page faults instead of a few hundred thousand,
// which on a virtual machine weigh more than writing the rows.
int32_t* NewOffsetBlock() {
    constexpr size_t kBytes = ResultMatches::kOffsetBlock * sizeof(int32_t);
    void* block = std::aligned_alloc(kBytes, kBytes);
    if (!block) throw std::bad_alloc();
    madvise(block, kBytes, MADV_HUGEPAGE);  // only advice: without large pages nothing changes
    return static_cast<int32_t*>(block);
}

}  // namespace

void ResultMatches::FreeBlock::operator()(int32_t* block) const { std::free(block); }

ResultMatches::ResultMatches(ResultListLayout layout, std::string text)
    : ResultMatches(std::move(layout), std::make_shared<const std::string>(std::move(text))) {}

ResultMatches::ResultMatches(ResultListLayout layout, std::shared_ptr<const std::string> text)
    : layout_(std::move(layout)),
      text_(std::move(text)),
      stride_(2 * static_cast<size_t>(std::max<int64_t>(layout_.groupCount, 0) + 1)) {}

void ResultMatches::Add(std::span<const int64_t> startEnd) {
    const auto size = static_cast<int64_t>(text_->size());
    for (size_t i = 0; i < stride_; i += 2) {
        int64_t start = i + 1 < startEnd.size() ? startEnd[i] : -1;
        int64_t end = i + 1 < startEnd.size() ? startEnd[i + 1] : -1;
        // The whole match keeps its start even when empty: its position is counted from there.
        if (start < 0 || start > size || (end < 0 && i > 0)) start = end = 0;
        end = std::clamp(end, start, size);
        const size_t block = used_ / kOffsetBlock;
        // Blocks are filled, not cleared first: each offset is written before any row reads it.
        if (block == blocks_.size()) blocks_.emplace_back(NewOffsetBlock());
        int32_t* at = &blocks_[block][used_ % kOffsetBlock];
        at[0] = static_cast<int32_t>(start);
        at[1] = static_cast<int32_t>(end);
        used_ += 2;
    }
}

void ResultMatches::ReuseBlocks(ResultMatches&& old) {
    for (OffsetBlock& block : old.blocks_) blocks_.push_back(std::move(block));
    old.blocks_.clear();
    old.used_ = 0;
}

void ResultMatches::AdoptRows(ResultMatches&& earlier) {
    if (stride_ != earlier.stride_ || used_ != 0) return;  // not rows this list can hold
    std::vector<OffsetBlock> spare = std::move(blocks_);
    blocks_ = std::move(earlier.blocks_);
    used_ = earlier.used_;
    // The spare blocks go after the partly filled last block, which the next row continues.
    for (OffsetBlock& block : spare) blocks_.push_back(std::move(block));
    earlier.blocks_.clear();
    earlier.used_ = 0;
}

void ResultMatches::ReleaseSpareBlocks() {
    blocks_.resize((used_ + kOffsetBlock - 1) / kOffsetBlock);
    blocks_.shrink_to_fit();
}

std::string_view ResultMatches::Group(size_t match, int64_t g) const {
    if (match >= size() || g < 0 || static_cast<size_t>(g) >= stride_ / 2) return {};
    const int32_t* at = OffsetsOf(match, static_cast<size_t>(g));
    return std::string_view(*text_).substr(static_cast<size_t>(at[0]),
                                           static_cast<size_t>(at[1] - at[0]));
}

void ResultMatches::Cells(size_t match, std::vector<std::string_view>& cells) const {
    std::vector<std::string_view> groups;
    groups.reserve(stride_ / 2);
    for (size_t g = 0; g < stride_ / 2; ++g)
        groups.push_back(Group(match, static_cast<int64_t>(g)));
    ResultRowCells(layout_, groups, cells);
}

std::string ResultMatches::ItemText(size_t match) const {
    std::vector<std::string_view> cells;
    Cells(match, cells);
    return ResultItemText(cells);
}

int64_t ResultMatches::Position(size_t match) const {
    if (match >= size()) return 1;
    return 1 + utf::CountCodePoints(text_->data(), text_->data() + *OffsetsOf(match, 0));
}

int64_t ResultMatches::Length(size_t match) const {
    const std::string_view whole = Group(match, 0);
    return utf::CountCodePoints(whole.data(), whole.data() + whole.size());
}

std::string NormalizeLineFeeds(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // The runs between CRs go over whole: a sample of many megabytes is not copied byte by byte.
    for (size_t i = 0; i < text.size();) {
        const size_t cr = std::min(text.find('\r', i), text.size());
        out.append(text, i, cr - i);
        if (cr == text.size()) break;
        out += '\n';
        i = cr + 1 < text.size() && text[cr + 1] == '\n' ? cr + 2 : cr + 1;
    }
    return out;
}
