// The list requester's display-free rules: the title in the dialog description, the search
// filter, the "*" column widths, marks per data line, clipboard texts and the geometry key.
#include "gui/list_requester_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Characters that must be escaped in an attribute become entities, and TAB, LF and CR become
// numeric references so that attribute normalisation keeps them. Characters that XML excludes
// vanish, valid multibyte UTF-8 stays as it is, and an invalid byte is replaced by one fixed
// sequence.
TEST(ListRequesterRows, TitleAttributeKeepsEveryCharacterXmlAllows) {
    EXPECT_EQ(EscapeListXmlAttribute("a'b<c>&\"d"), "a&apos;b&lt;c&gt;&amp;&quot;d");
    EXPECT_EQ(EscapeListXmlAttribute("t\tl\nc\r."), "t&#9;l&#10;c&#13;.");
    EXPECT_EQ(EscapeListXmlAttribute("a\x01"
                                     "b\x1f"
                                     "c\xEF\xBF\xBE\xEF\xBF\xBF"),
              "abc");
    EXPECT_EQ(EscapeListXmlAttribute("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"),
              "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(EscapeListXmlAttribute("x\xFFy"), "x\xEF\xBF\xBDy");
}

// Lines split on LF alone, so a final LF gives a last empty line, and an empty text still gives
// one line.
TEST(ListRequesterRows, DataLinesIncludeTheEmptyOneAfterAFinalLineFeed) {
    EXPECT_EQ(ListDataLines("a\nb\n"), (std::vector<std::string_view>{"a", "b", ""}));
    EXPECT_EQ(ListDataLines(""), (std::vector<std::string_view>{""}));
}

struct SearchCase {
    std::string search;
    std::vector<std::string> cells;
    bool listed;
};

// A leading "!", "!=" or "<>" inverts the match, so a row is listed only when none of its cells
// contains the rest of the search, with case ignored. A cell that holds the whole search text also
// passes, and an operator with nothing after it lists every row. The hint text counts as an empty
// search.
TEST(ListRequesterRows, SearchListsRowsByTheirCellsWithCaseIgnored) {
    const SearchCase cases[] = {
        {"abc", {"xABCx", "q"}, true},
        {"abc", {"ab", "c"}, false},
        {"", {"x"}, true},
        {std::string(kListSearchHint), {"x"}, true},
        {"!abc", {"x", "y"}, true},
        {"!abc", {"x", "zAbC"}, false},
        {"!=abc", {"x"}, true},
        {"<>abc", {"abc"}, false},
        {"!=abc", {"xabc"}, false},
        // A row holding the search text itself is listed too.
        {"!abc", {"!ABC"}, true},
        {"!=abc", {"say !=abc"}, true},
        {"!", {"anything"}, true},
        {"!=", {"anything"}, true},
        {"<>", {"anything"}, true},
        {"\xC3\x89t\xC3\xA9", {"\xC3\xA9T\xC3\x89"}, true},
    };
    for (const SearchCase& c : cases) {
        EXPECT_EQ(ListSearchPasses(c.search, c.cells), c.listed) << c.search;
    }
}

// Each "*" entry gets an equal share of what the fixed entries leave, and every other entry
// reports -1. ListColumnWidth reads the leading number, with spaces allowed, and gives 0 for a
// star or an index past the last entry.
TEST(ListRequesterRows, StarColumnsShareWhatTheFixedOnesLeave) {
    EXPECT_EQ(ListStarColumnWidths("50|*", 400), (std::vector<int>{-1, 320}));
    EXPECT_EQ(ListStarColumnWidths("50 | * | x | *", 400), (std::vector<int>{-1, 160, -1, 160}));
    EXPECT_EQ(ListStarColumnWidths("10|*|*|*", 111), (std::vector<int>{-1, 23, 23, 23}));
    EXPECT_EQ(ListStarColumnWidths("100", 50), (std::vector<int>{-1}));
    EXPECT_EQ(ListColumnWidth("50|*| 7x", 0), 50);
    EXPECT_EQ(ListColumnWidth("50|*| 7x", 1), 0);
    EXPECT_EQ(ListColumnWidth("50|*| 7x", 2), 7);
    EXPECT_EQ(ListColumnWidth("50|*| 7x", 3), 0);
}

// Each data line is compared with every preselection line on its own, so duplicates are all
// marked. The styled fourth line matches "c" only when markup strips its row style, and an empty
// preselection marks nothing.
TEST(ListRequesterRows, PreselectionMarksEveryMatchingLineOnItsOwn) {
    const std::vector<std::string_view> lines = {"a|b", "c", "a|b", "{{bg:red}}c", "d"};
    EXPECT_EQ(PreselectedListLines(lines, "c\na|b\n", std::nullopt, true),
              (std::vector<uint8_t>{1, 1, 1, 1, 0}));
    EXPECT_EQ(PreselectedListLines(lines, "c\na|b\n", std::nullopt, false),
              (std::vector<uint8_t>{1, 1, 1, 0, 0}));
    EXPECT_EQ(PreselectedListLines(lines, "", std::nullopt, true),
              (std::vector<uint8_t>{0, 0, 0, 0, 0}));
    // Braces inside a cell are its text, with style markup or without.
    const std::vector<std::string_view> braces = {"a{2}|x", "a|x", "b{3}|y"};
    for (bool markup : {true, false}) {
        EXPECT_EQ(PreselectedListLines(braces, "a|x", std::nullopt, markup),
                  (std::vector<uint8_t>{0, 1, 0}));
        EXPECT_EQ(PreselectedListLines(braces, "a{2}|x\nb{3}|y", std::nullopt, markup),
                  (std::vector<uint8_t>{1, 0, 1}));
    }
}

// Cells join with TAB and rows with LF, with no final LF. An empty first cell still gives its TAB,
// and ListTableText puts the header row first.
TEST(ListRequesterRows, ClipboardTexts) {
    const std::vector<std::vector<std::string>> rows = {{"", "b"}, {"c", "d"}};
    EXPECT_EQ(ListLineText(rows[0]), "\tb");
    EXPECT_EQ(ListColumnText(rows, 1), "b\nd");
    EXPECT_EQ(ListTableText({"Line", "String"}, rows), "Line\tString\n\tb\nc\td");
}

// Spaces in the widths are dropped, and several desktop sizes join with "+".
TEST(ListRequesterRows, GeometryKeyNamesProgramColumnsWidthsNameAndDesktops) {
    EXPECT_EQ(
        ListGeometryKey("/bin/x", "Line|String", "50 | *", "TextEditorRequester", {{1920, 1080}}),
        "/bin/x-Line|String-50|*-TextEditorRequester-1920-1080");
    EXPECT_EQ(ListGeometryKey("/bin/x", "A", "1", "n", {{1920, 1080}, {1280, 1024}}),
              "/bin/x-A-1-n-1920-1080+1280-1024");
}

}  // namespace
