// The markup scanner: how a line splits into characters, literal backslashes, TABs and tags,
// above all at the line end; and the number parser of tag values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/markup_text.h"
#include "toolkit/drawing.h"

namespace {

// The items as short texts: "c:x" character, "\\" literal backslash, "TAB", "tag:name=value";
// each followed by "@" and the position of its last character.
std::vector<std::string> Describe(std::string_view line) {
    std::vector<std::string> out;
    for (const MarkupItem& item : ScanMarkupLine(line)) {
        std::string text;
        switch (item.kind) {
            case MarkupItem::Character:
                text = "c:" + std::string(item.text);
                break;
            case MarkupItem::LiteralBackslash:
                text = R"(\\)";
                break;
            case MarkupItem::Tab:
                text = "TAB";
                break;
            case MarkupItem::Tag:
                text = "tag:" + std::string(item.name) + "=" + std::string(item.value);
                break;
        }
        out.push_back(text + "@" + std::to_string(item.lastPosition));
    }
    return out;
}

struct ScanCase {
    std::string line;
    std::vector<std::string> items;
};

class MarkupScan : public ::testing::TestWithParam<ScanCase> {};

TEST_P(MarkupScan, SplitsTheLineIntoItems) {
    EXPECT_EQ(Describe(GetParam().line), GetParam().items);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, MarkupScan,
    ::testing::Values(
        ScanCase{R"(a\\b)", {"c:a@1", R"(\\@3)", "c:b@4"}},
        ScanCase{R"(a\xyz\b)", {"c:a@1", "tag:xyz=@6", "c:b@7"}},
        ScanCase{R"(\fgc$0000FF\x\fgc\y)",
                 {"tag:fgc=$0000FF@12", "c:x@13", "tag:fgc=@18", "c:y@19"}},
        ScanCase{"a\tb\n", {"c:a@1", "TAB@2", "c:b@3", "c:\n@4"}},
        ScanCase{"\xC3\xA9\\fon3\\", {"c:\xC3\xA9@1", "tag:fon=3@7"}},
        // Invalid UTF-8 is one replacement character per byte.
        ScanCase{"\xFF"
                 "a",
                 {"c:\xEF\xBF\xBD@1", "c:a@2"}},
        // At the line end: a lone backslash, a short name, a name without value.
        ScanCase{"a\\", {"c:a@1", "tag:=@2"}}, ScanCase{R"(a\rg)", {"c:a@1", "tag:rg=@4"}},
        ScanCase{R"(a\rgt)", {"c:a@1", "tag:rgt=@5"}},
        // Without a closing backslash the tag takes one further character, never more.
        ScanCase{R"(\rgt200)", {"tag:rgt=@5", "c:0@6", "c:0@7"}},
        ScanCase{R"(a\rgt200\)", {"c:a@1", "tag:rgt=200@9"}}, ScanCase{"", {}}));

TEST(MarkupScan, ItemsCoverTheLineInOrder) {
    const std::string line = "x\\fon1\\\\\\y\t\\img";
    size_t next = 0;
    for (const MarkupItem& item : ScanMarkupLine(line)) {
        EXPECT_EQ(item.begin, next);
        EXPECT_GT(item.end, item.begin);
        next = item.end;
    }
    EXPECT_EQ(next, line.size());
}

TEST(ParseNumber, ReadsDecimalAndHexadecimalUpToTheFirstOtherCharacter) {
    struct Case {
        const char* text;
        int64_t value;
    };
    for (const Case& c : {Case{"200", 200}, Case{"-1", -1}, Case{"$0000FF", 255},
                          Case{"$ff00", 0xFF00}, Case{"-$10", -16}, Case{"12px", 12}, Case{"", 0},
                          Case{"$", 0}, Case{"x1", 0}, Case{"-", 0}, Case{"16777215", 16777215}}) {
        EXPECT_EQ(tk::ParseNumber(c.text), c.value) << c.text;
    }
}

}  // namespace
