// The list requester's notation: data lines into cells, styles, image and unselectable mark,
// the encoded form, the global style's font, and the preselection match.
#include "gui/list_notation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "editor/text_parsers.h"

namespace {

constexpr int64_t kNone = tk::kNone;

int64_t Rgb(const char* name) { return GetRgbFromString(name); }

struct LineCase {
    std::string data;  // the whole data text (its global block counts)
    std::string line;  // the data line added
    bool markup;
    std::vector<std::string> cells;
    ListColors row;
    std::vector<ListColors> cellColors;
    ListRowImage image;
    bool unselectable;
    std::string encoded;
};

TEST(ListNotation, DataLinesBecomeRows) {
    const std::string global = "{{{fg:white;bg:navy}}}x|y\nz";
    const LineCase cases[] = {
        {"", R"(a\|b|c\\d)", true, {"a|b", R"(c\d)"}, {}, {{}, {}}, {}, false, R"(a\|b|c\\d)"},
        // A backslash before any other character stays.
        {"", R"(a\b|\)", true, {R"(a\b)", R"(\)"}, {}, {{}, {}}, {}, false, R"(a\\b|\\)"},
        {global,
         "{{{fg:white;bg:navy}}}x|y",
         true,
         {"x", "y"},
         {Rgb("white"), Rgb("navy")},
         {{}, {}},
         {},
         false,
         "x|y"},
        {global, "z", true, {"z"}, {Rgb("white"), Rgb("navy")}, {{}}, {}, false, "z"},
        {"",
         "{{bg:yellow;unselectable}}a|{fg:red}b",
         true,
         {"a", "b"},
         {kNone, Rgb("yellow")},
         {{}, {Rgb("red"), kNone}},
         {},
         true,
         "a|b"},
        // The row style's first image entry decides; later colours win.
        {"",
         "{{image:3;imageid:9;fg:red;fg:blue}}x",
         true,
         {"x"},
         {Rgb("blue"), kNone},
         {{}},
         {ListRowImage::Number, 3},
         false,
         "x"},
        {"",
         "{{imageid:12345}}x",
         true,
         {"x"},
         {},
         {{}},
         {ListRowImage::Handle, 12345},
         false,
         "x"},
        // A row style overrides the global one; a global unselectable mark covers every row.
        {"{{{bg:navy;locked}}}",
         "{{bg:red}}q",
         true,
         {"q"},
         {kNone, Rgb("red")},
         {{}},
         {},
         true,
         "q"},
        {"", "{{bg:red}}x", false, {"{{bg:red}}x"}, {}, {{}}, {}, false, "{{bg:red}}x"},
        {"", "", true, {""}, {}, {{}}, {}, false, ""},
        // "{{" without "}}": no row style, the text stays.
        {"", "{{bg:red", true, {"{{bg:red"}, {}, {{}}, {}, false, "{{bg:red"},
        // A cell's block ends at that cell's first "}": no cell moves into another column.
        {"", "{x|y}|z", true, {"{x", "y}", "z"}, {}, {{}, {}, {}}, {}, false, "{x|y}|z"},
        {"",
         "{fg:red}a|{bg:lime}{b}|c",
         true,
         {"a", "{b}", "c"},
         {},
         {{Rgb("red"), kNone}, {kNone, Rgb("lime")}, {}},
         {},
         false,
         "a|{b}|c"},
    };
    for (const LineCase& c : cases) {
        const ListRow row = ListDataLineRow(c.line, ListGlobalStyle(c.data), c.markup);
        EXPECT_EQ(row.cells, c.cells) << c.line;
        EXPECT_EQ(row.row, c.row) << c.line;
        EXPECT_EQ(row.cellColors, c.cellColors) << c.line;
        EXPECT_EQ(row.image, c.image) << c.line;
        EXPECT_EQ(row.unselectable, c.unselectable) << c.line;
        EXPECT_EQ(EncodeListRow(row.cells), c.encoded) << c.line;
    }
}

TEST(ListNotation, EncodingAndDecodingGoRoundTrip) {
    const std::vector<std::vector<std::string>> rows = {
        {"\\", "|", "{", "}"},
        {"a\\|b", "\\\\", "", "x|"},
        {"", ""},
        {"{{bg:red}}", "\\n"},
    };
    for (const auto& cells : rows) {
        EXPECT_EQ(DecodeListDataLine(EncodeListRow(cells)), cells) << EncodeListRow(cells);
    }
}

TEST(ListNotation, GlobalStyleAndItsFontKeepTheirSpaces) {
    EXPECT_EQ(ListGlobalStyle("{{{fg:red}}}x\n{{{bg:blue}}}y"), "fg:red");
    EXPECT_EQ(ListGlobalStyle("x{{{fg:red}}}"), std::nullopt);
    EXPECT_EQ(ListGlobalStyle("{{{fg:red"), std::nullopt);
    EXPECT_EQ(ListGlobalFontText("fg:red; font : Courier New 12;font:Arial 8"), "courier new 12");
    EXPECT_EQ(ListGlobalFontText("fg:red"), std::nullopt);
}

struct MatchCase {
    std::string preselection;
    std::string line;
    bool matches;
    bool markup = true;
    std::optional<std::string> globalStyle = std::nullopt;  // the data text's
};

TEST(ListNotation, PreselectionMatchesWholeLinesWithOrWithoutTheirStyleBlocks) {
    const MatchCase cases[] = {
        {"b", "b", true},
        {"b", "ab", false},
        {"b", "b|c", false},
        {"{{fg:red}}b", "b", true},
        {"{{fg:red}}b", "{{bg:blue}}b", true},
        {"a\nb\n\n", "b", true},
        {"a\nb", "c", false},
        // A line matches itself whatever blocks it holds.
        {"{{{fg:white}}}x|y", "{{{fg:white}}}x|y", true},
        {"{{{fg:white}}}x|y", "{{{fg:white}}}x|y", true, true, "fg:white"},
        {"x|y", "{{{fg:white}}}x|y", true, true, "fg:white"},
        {"a|{fg:red}b", "a|{fg:red}b", true},
        // A row as the requester returns it finds its line again.
        {"a|b", "{{bg:yellow}}a|{fg:red}b", true},
        {"a|b", "{fg:red}a|{bg:blue}b", true},
        {R"(a\|b|c\\d)", R"({fg:red}a\|b|c\\d)", true},
        // Braces the notation does not read are text: the row differs.
        {"a|x", "a{2}|x", false},
        {"a|x", "b{3}|y", false},
        {"a{2}|x", "a{2}|x", true},
        {"a{2}|x", "a|x", false},
        {"a|b", "a|b{fg:red}", false},
        {"a|b", "{a|b", false},
        {R"(a\|b|c)", "a|b|c", false},
        // Without style markup every brace is text, in the data and in the preselection.
        {"a|x", "a{2}|x", false, false},
        {"a|x", "a|x", true, false},
        {"a{2}|x", "a{2}|x", true, false},
        {"a{2}|x", "a|x", false, false},
        {"{{fg:red}}b", "b", false, false},
        {"b", "{{fg:red}}b", false, false},
        {"{{fg:red}}b", "{{fg:red}}b", true, false},
        {"{fg:red}a|b", "a|b", false, false},
    };
    for (const MatchCase& c : cases) {
        const ListPreselection prepared =
            PrepareListPreselection(c.preselection, c.globalStyle, c.markup);
        EXPECT_EQ(ListDataLineMatches(c.line, prepared), c.matches)
            << c.preselection << " / " << c.line << (c.markup ? "" : " without markup");
    }
}

}  // namespace
