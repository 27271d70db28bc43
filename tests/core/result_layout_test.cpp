// Result list without a display: columns per Group-ID and width, row cells and item texts,
// row colours, and the line-feed normalisation of the searched text.
#include "regex/result_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/result_rows.h"

namespace {

// Title and width of one column, compared as a pair so that a whole layout can be checked against
// an expected list in one EXPECT_EQ.
struct Column {
    std::string title;
    int64_t width;
    bool operator==(const Column&) const = default;
};

// Copies only title and width, in column order; any other field of ResultColumn stays out of the
// comparison.
std::vector<Column> Columns(const ResultListLayout& layout) {
    std::vector<Column> out;
    for (const ResultColumn& c : layout.columns) out.push_back({c.title, c.width});
    return out;
}

// Inputs are the Group-ID, the pattern's group count and the list width in pixels; the rest is the
// expected form, columns and extra-column count.
struct LayoutCase {
    int64_t groupId;
    int64_t groups;
    int64_t width;
    ResultListForm form;
    std::vector<Column> columns;
    int64_t extraColumns;
};

class LayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTest, FormColumnsAndExtraColumns) {
    const LayoutCase& c = GetParam();
    ResultListLayout layout = LayoutResultList(c.groupId, c.groups, c.width);
    EXPECT_EQ(layout.form, c.form);
    EXPECT_EQ(Columns(layout), c.columns);
    EXPECT_EQ(layout.extraColumns, c.extraColumns);
}

// Non-negative Group-IDs, and negative ones with no groups, give a plain list without columns.
// With -1 and three groups the first column gets about 50 pixels more than the others (130 against
// 81, 373 in all). extraColumns is the group count for -1 and one less for -2.
INSTANTIATE_TEST_SUITE_P(
    GroupIds, LayoutTest,
    ::testing::Values(
        LayoutCase{0, 3, 400, ResultListForm::List, {}, 0},
        LayoutCase{2, 3, 400, ResultListForm::List, {}, 0},
        LayoutCase{-1, 0, 400, ResultListForm::List, {}, 0},
        LayoutCase{-2, 0, 400, ResultListForm::List, {}, 0},
        // One group: no extra 50 pixels for the first column.
        LayoutCase{-1, 1, 400, ResultListForm::Table, {{"Whole match", 180}, {"Group 1", 155}}, 1},
        LayoutCase{-1,
                   3,
                   400,
                   ResultListForm::Table,
                   {{"Whole match", 130}, {"Group 1", 81}, {"Group 2", 81}, {"Group 3", 81}},
                   3},
        LayoutCase{-2,
                   3,
                   400,
                   ResultListForm::Table,
                   {{"Group 1", 113}, {"Group 2", 127}, {"Group 3", 127}},
                   2},
        LayoutCase{-2, 1, 400, ResultListForm::Table, {{"Group 1", 380}}, 0}));

// Forty groups in 60 pixels: -1 adds the whole-match column (41), -2 shows groups only (40), and
// no width may fall below one pixel.
TEST(LayoutResultList, NarrowListWithManyGroupsKeepsEveryColumnAtLeastOnePixel) {
    for (int64_t groupId : {-1, -2}) {
        ResultListLayout layout = LayoutResultList(groupId, 40, 60);
        ASSERT_EQ(layout.columns.size(), groupId == -1 ? 41u : 40u);
        for (const ResultColumn& column : layout.columns)
            EXPECT_GE(column.width, 1) << column.title;
    }
    // A list narrower than the margins.
    ResultListLayout tiny = LayoutResultList(-1, 1, 10);
    // At 10 pixels both columns are held at the one-pixel floor.
    EXPECT_EQ(Columns(tiny), (std::vector<Column>{{"Whole match", 1}, {"Group 1", 1}}));
}

// Each text becomes a group at position 1 with length 0; only the whole match gets the given
// position and the byte length of texts[0], so texts must hold at least one entry.
ResultMatchInput Match(int64_t position, std::vector<std::string> texts) {
    ResultMatchInput match;
    for (const std::string& text : texts) match.matches.push_back({text, 1, 0});
    match.matches[0].position = position;
    match.matches[0].length = static_cast<int64_t>(texts[0].size());
    return match;
}

std::vector<std::string> ItemTexts(const std::vector<ResultListRow>& rows) {
    std::vector<std::string> out;
    for (const ResultListRow& row : rows) out.push_back(row.itemText);
    return out;
}

// Group-ID -1 joins the cells with line feeds. The second row's empty group is left out ("a", not
// "a\n"), and every row is grey with a white first cell.
TEST(BuildResultRows, WholeMatchAndGroupsWithGreyRowsForMinusOne) {
    // a(b)? over "ab a"
    std::vector<ResultMatchInput> matches{Match(1, {"ab", "b"}), Match(4, {"a", ""})};
    // One group at 400 pixels gives the table form, with a whole-match column and one group
    // column.
    ResultListLayout layout = LayoutResultList(-1, 1, 400);
    std::vector<ResultListRow> rows = BuildResultRows(layout, matches);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(ItemTexts(rows), (std::vector<std::string>{"ab\nb", "a"}));
    EXPECT_EQ(rows[1].cells, (std::vector<std::string>{"a", ""}));
    for (const ResultListRow& row : rows) {
        EXPECT_EQ(row.rowBackColor, 0xDCDCDC);
        EXPECT_EQ(row.firstCellBackColor, 0xFFFFFF);
    }
    EXPECT_EQ(rows[1].wholeMatch, "a");
    EXPECT_EQ(rows[1].position, 4);
    EXPECT_EQ(rows[1].length, 1);
}

// Expected cells and item text of the single row for one Group-ID.
struct RowCase {
    int64_t groupId;
    std::vector<std::string> cells;
    std::string itemText;
};

class RowTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(RowTest, CellsForGroupId) {
    // (a)(b)? matching "a" alone, and a line feed inside the whole match.
    ResultMatchInput match = Match(5, {"a\r\n", "a", ""});
    // Two groups at 300 pixels, so -1 and -2 give table rows and the other IDs give a one-cell
    // list.
    ResultListLayout layout = LayoutResultList(GetParam().groupId, 2, 300);
    std::vector<ResultListRow> rows = BuildResultRows(layout, std::vector{match});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].cells, GetParam().cells);
    EXPECT_EQ(rows[0].itemText, GetParam().itemText);
    EXPECT_EQ(rows[0].wholeMatch, "a\r\n");
    EXPECT_EQ(rows[0].position, 5);
    // Only Group-ID -1 is expected to colour the row.
    if (GetParam().groupId != -1) {
        EXPECT_EQ(rows[0].rowBackColor, tk::kNone);
    }
}

// Cells keep CR and LF raw, while the item text shows them as {CR}{LF}. With -2 the cells are the
// groups alone, and the empty second group adds nothing to the item text.
INSTANTIATE_TEST_SUITE_P(GroupIds, RowTest,
                         ::testing::Values(RowCase{0, {"a\r\n"}, "a{CR}{LF}"},
                                           RowCase{1, {"a"}, "a"}, RowCase{2, {""}, ""},
                                           // A Group-ID above the group count lists whole matches.
                                           RowCase{5, {"a\r\n"}, "a{CR}{LF}"},
                                           RowCase{-1, {"a\r\n", "a", ""}, "a{CR}{LF}\na"},
                                           RowCase{-2, {"a", ""}, "a"}));

// With zero groups every Group-ID, negative, zero or above the count, gives the whole match, and
// the tab becomes {TAB} in the item text.
TEST(BuildResultRows, NoGroupsListsWholeMatchesForEveryGroupId) {
    std::vector<ResultMatchInput> matches{Match(1, {"x\ty"})};
    for (int64_t groupId : {-2, -1, 0, 3}) {
        ResultListLayout layout = LayoutResultList(groupId, 0, 200);
        EXPECT_EQ(ItemTexts(BuildResultRows(layout, matches)), std::vector<std::string>{"x{TAB}y"});
    }
}

// The literal text "{TAB}" and an escaped tab read the same in the item text, but the cell keeps
// the tab character itself.
TEST(BuildResultRows, EscapesControlsButKeepsOriginalCells) {
    std::vector<ResultMatchInput> matches{Match(1, {"p{TAB}q\t"})};
    std::vector<ResultListRow> rows = BuildResultRows(LayoutResultList(0, 0, 200), matches);
    EXPECT_EQ(rows[0].itemText, "p{TAB}q{TAB}");
    EXPECT_EQ(rows[0].cells[0], "p{TAB}q\t");
}

// Only trailing empty cells are dropped: "z", "", "z" keeps the inner empty cell ("z\n\nz"). An
// all-empty match gives an empty item text yet still three cells.
TEST(BuildResultRows, EmptyLastCellsLeftOutOfItemText) {
    std::vector<ResultMatchInput> matches{Match(1, {"", "", ""}), Match(2, {"z", "", "z"})};
    std::vector<ResultListRow> rows = BuildResultRows(LayoutResultList(-1, 2, 400), matches);
    EXPECT_EQ(ItemTexts(rows), (std::vector<std::string>{"", "z\n\nz"}));
    EXPECT_EQ(rows[0].cells.size(), 3u);
}

// (a)(b)? over "äb€ a": the offsets of each group as the matcher gives them.
TEST(ResultMatches, RowsFromOffsetsAreTheRowsOfTheirTexts) {
    const std::string text =
        "\xC3\xA4"
        "b\xE2\x82\xAC a";  // äb€ a: bytes 0-1, 2, 3-5, 6, 7
    const ResultListLayout layout = LayoutResultList(-1, 2, 400);
    // Add takes start and end byte offsets per group, whole match first, and the list converts
    // them to code-point positions and lengths.
    ResultMatches matches(layout, text);
    matches.Add(std::vector<int64_t>{0, 6, 0, 2, 2, 3});    // "äb€" ... "ä", "b"
    matches.Add(std::vector<int64_t>{7, 8, 7, 8, -1, -1});  // "a", "a", no group 2
    // Four offsets for two groups: group 2 is absent, and an end before the start yields empty
    // texts.
    matches.Add(std::vector<int64_t>{3, 2, 3, 3});          // ends before it starts; too short
    ASSERT_EQ(matches.size(), 3u);
    const std::vector<std::vector<std::string_view>> groups{{"\xC3\xA4"
                                                             "b\xE2\x82\xAC",
                                                             "\xC3\xA4", "b"},
                                                            {"a", "a", ""},
                                                            {"", "", ""}};
    // Code points, not bytes: byte 7 is the fifth character (ä, b, €, space, a), and byte 3 is €,
    // the third. The whole first match "äb€" spans three characters.
    const int64_t positions[] = {1, 5, 3};
    const int64_t lengths[] = {3, 1, 0};
    for (size_t m = 0; m < matches.size(); ++m) {
        const ResultListRow row = MakeResultRow(layout, groups[m], positions[m], lengths[m]);
        std::vector<std::string_view> cells;
        matches.Cells(m, cells);
        EXPECT_EQ(std::vector<std::string>(cells.begin(), cells.end()), row.cells) << m;
        EXPECT_EQ(matches.ItemText(m), row.itemText) << m;
        EXPECT_EQ(matches.Group(m, 0), row.wholeMatch) << m;
        EXPECT_EQ(matches.Position(m), row.position) << m;
        EXPECT_EQ(matches.Length(m), row.length) << m;
    }
    // A group past the group count and a match past the list's size both read as empty.
    EXPECT_EQ(matches.Group(0, 3), "");
    EXPECT_EQ(matches.Group(3, 0), "");
}

// More offsets than one block holds, with three groups (a stride that does not divide the block):
// every match reads back its own groups, also in a list made on the blocks of another.
TEST(ResultMatches, ListsLongerThanABlockKeepEveryMatchAndReuseTheBlocks) {
    std::string text;
    // Entries "k<i>=v;", so the keys vary in length and the matches in byte width.
    for (int i = 0; i < 100000; ++i) text += "k" + std::to_string(i) + "=v;";
    const ResultListLayout layout = LayoutResultList(-2, 2, 400);
    // Six offsets per match: the whole "k<i>=v", the number between k and '=', and the "v" after
    // it.
    auto fill = [&](ResultMatches& matches, size_t step) {
        size_t at = 0;
        while ((at = text.find('k', at)) != std::string::npos) {
            const auto key = static_cast<int64_t>(at);
            const auto eq = static_cast<int64_t>(text.find('=', at));
            matches.Add(std::vector<int64_t>{key, eq + 2, key + 1, eq, eq + 1, eq + 2});
            at += step;
        }
    };
    // Samples every 997th match and checks that group 1, '=' and group 2 rebuild the whole match
    // without its k.
    auto check = [&](const ResultMatches& matches, size_t count) {
        ASSERT_EQ(matches.size(), count);
        for (size_t m = 0; m < matches.size(); m += 997) {
            const std::string_view whole = matches.Group(m, 0);
            ASSERT_GE(whole.size(), 4u) << m;
            EXPECT_EQ(whole.front(), 'k') << m;
            EXPECT_EQ(whole.substr(whole.size() - 2), "=v") << m;
            EXPECT_EQ(std::string(matches.Group(m, 1)) + "=" + std::string(matches.Group(m, 2)),
                      whole.substr(1))
                << m;
        }
        // The last match must still read the text at the last key, past every block boundary.
        const std::string_view last = matches.Group(count - 1, 0);
        EXPECT_EQ(last, text.substr(text.rfind('k'), last.size()));
    };
    ResultMatches first(layout, text);
    fill(first, 1);
    // Guards that the offsets really overflow one block, or the test would prove nothing.
    ASSERT_GT(first.size() * 6, ResultMatches::kOffsetBlock);
    check(first, 100000);
    ResultMatches second(layout, text);
    // The blocks move into the second list and leave the first empty; the second's matches are
    // then read from reused storage.
    second.ReuseBlocks(std::move(first));
    EXPECT_TRUE(first.empty());
    fill(second, 1);
    // Spare blocks are released only after the refill, and the 100000 matches must survive it.
    second.ReleaseSpareBlocks();
    check(second, 100000);
}

struct NormalizeCase {
    const char* text;
    const char* normalized;
};

class NormalizeTest : public ::testing::TestWithParam<NormalizeCase> {};

// CR LF pairs are turned into LF first and any CR left alone then follows. So "\r\r\n\n" becomes a
// lone CR, one CR LF and an LF, three line feeds, and "\n\r" is two separate line ends.
TEST_P(NormalizeTest, CrLfThenCrBecomeLf) {
    EXPECT_EQ(NormalizeLineFeeds(GetParam().text), GetParam().normalized);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, NormalizeTest,
    ::testing::Values(NormalizeCase{"a\r\nb", "a\nb"}, NormalizeCase{"a\rb\r", "a\nb\n"},
                      NormalizeCase{"\r\r\n\n", "\n\n\n"}, NormalizeCase{"\n\r", "\n\n"},
                      NormalizeCase{"ä\r\n€", "ä\n€"}, NormalizeCase{"", ""},
                      NormalizeCase{"no line end", "no line end"}, NormalizeCase{"\r", "\n"},
                      NormalizeCase{"x\r\n", "x\n"}));

}  // namespace
