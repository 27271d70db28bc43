// Overview strip without a display: segment heights, grouping, conflicts between styles and
// indicators, boxes and rows, rounding, and segments below the image.
#include "editor/styles_map_layout.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

bool operator==(const StylesMapBox& a, const StylesMapBox& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height &&
           a.colour == b.colour;
}

std::ostream& operator<<(std::ostream& out, const StylesMapBox& b) {
    return out << "{" << b.x << "," << b.y << "," << b.width << "," << b.height << ",#" << std::hex
               << b.colour << std::dec << "}";
}

namespace {

constexpr int64_t kRed = 0x0000FF;
constexpr int64_t kGreen = 0x00FF00;
constexpr int64_t kBlue = 0xFF0000;
constexpr int64_t kBlack = 0x000000;
constexpr int64_t kWhite = 0xFFFFFF;
constexpr int64_t kGrey = 0x808080;
constexpr int64_t kYellow = 0x00FFFF;

// A document of `lines` lines of "abcde" and a line feed (the last without), with style 1
// red on black, style 2 blue on green, style 3 grey on white, and indicators 0 yellow and
// 1 grey.
struct Doc {
    explicit Doc(int lineCount) {
        for (int i = 0; i < lineCount; ++i) source.lines.push_back({i * 6, i * 6 + 5});
        source.styleColours = {{kBlack, kWhite}, {kBlack, kRed}, {kGreen, kBlue}, {kGrey, kWhite}};
        source.indicatorColours = {kYellow, kGrey};
    }
    // Style `style` on characters [from, to) of line `line`.
    Doc& Style(int line, int64_t style, int from = 0, int to = 5) {
        source.styleRuns.push_back({line * 6 + from, line * 6 + to, style});
        return *this;
    }
    Doc& Indicator(int line, int64_t indicator, int from = 0, int to = 5) {
        source.indicatorRuns.push_back({indicator, line * 6 + from, line * 6 + to});
        return *this;
    }
    StylesMapDrawing Draw(int64_t height, const StylesMapInfo* info = nullptr, int64_t mode = 0) {
        return LayoutStylesMap(source, height, 3, info, mode);
    }
    StylesMapSource source;
};

// A style column at x, w wide: back over the column, fore over its middle third.
std::vector<StylesMapBox> StyleColumn(int64_t x, int64_t w, int64_t foreX, int64_t foreW, int64_t y,
                                      int64_t h, int64_t back, int64_t fore) {
    return {{x, y, w, h, back}, {foreX, y, foreW, h, fore}};
}

TEST(StylesMap, OneLineStyleFillsTheWholeStrip) {
    StylesMapDrawing drawing = Doc(1).Style(0, 1, 1, 3).Draw(300);
    EXPECT_EQ(drawing.width, 20);
    EXPECT_EQ(drawing.height, 300);
    EXPECT_EQ(drawing.boxes, StyleColumn(0, 20, 7, 7, 0, 300, kRed, kBlack));
}

struct HeightCase {
    int lines;
    int styledLine;
    int wrappedLine;  // -1: wrapping off
    int64_t y;
    int64_t height;
};

class HeightTest : public ::testing::TestWithParam<HeightCase> {};

TEST_P(HeightTest, SegmentAtItsLinesShareOfTheHeight) {
    const HeightCase& c = GetParam();
    Doc doc(c.lines);
    doc.Style(c.styledLine, 2);
    if (c.wrappedLine >= 0) {
        doc.source.wrapCounts.assign(c.lines, 1);
        doc.source.wrapCounts[c.wrappedLine] = 2;
    }
    EXPECT_EQ(doc.Draw(300).boxes, StyleColumn(0, 20, 7, 7, c.y, c.height, kBlue, kGreen));
}

INSTANTIATE_TEST_SUITE_P(Lines, HeightTest,
                         ::testing::Values(HeightCase{100, 10, -1, 30, 3},
                                           // 99 lines, one wrapping in two: 100 visual lines.
                                           HeightCase{99, 10, 10, 30, 6},
                                           HeightCase{99, 20, 10, 63, 3},
                                           // 0.3 pixels a line, raised to the minimum of 3.
                                           HeightCase{1000, 500, -1, 150, 3}));

TEST(StylesMap, StylesOnOneLineShareTheWidthInColumns) {
    std::vector<StylesMapBox> two = Doc(100).Style(10, 1, 0, 2).Style(10, 2, 2, 5).Draw(300).boxes;
    std::vector<StylesMapBox> expected = StyleColumn(0, 10, 3, 3, 30, 3, kRed, kBlack);
    for (const StylesMapBox& b : StyleColumn(10, 10, 13, 3, 30, 3, kBlue, kGreen))
        expected.push_back(b);
    EXPECT_EQ(two, expected);

    StylesMapDrawing three =
        Doc(1).Style(0, 1, 0, 1).Style(0, 2, 1, 2).Indicator(0, 1, 3, 4).Draw(30);
    EXPECT_EQ(three.boxes, (std::vector<StylesMapBox>{{0, 0, 6, 30, kRed},
                                                      {2, 0, 2, 30, kBlack},
                                                      {7, 0, 6, 30, kBlue},
                                                      {9, 0, 2, 30, kGreen},
                                                      {13, 0, 6, 30, kGrey}}));
}

TEST(StylesMap, ColumnsFollowFirstAppearanceInTheLine) {
    // The indicator starts before the style; at one position the style comes first.
    Doc doc(1);
    doc.Indicator(0, 0, 0, 3).Style(0, 3, 2, 4);
    std::vector<StylesMapBox> boxes = doc.Draw(10).boxes;
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0], (StylesMapBox{0, 0, 10, 10, kYellow}));
    EXPECT_EQ(boxes[1].colour, kWhite);

    Doc same(1);
    same.Indicator(0, 0, 2, 4).Style(0, 3, 2, 4);
    EXPECT_EQ(same.Draw(10).boxes[0].colour, kWhite);
    EXPECT_EQ(same.Draw(10).boxes[2], (StylesMapBox{10, 0, 10, 10, kYellow}));
}

TEST(StylesMap, LineEndPositionBelongsToTheLine) {
    // Only the line feed of line 4 is styled.
    EXPECT_EQ(Doc(100).Style(4, 1, 5, 6).Draw(300).boxes,
              StyleColumn(0, 20, 7, 7, 12, 3, kRed, kBlack));
}

TEST(StylesMap, WhiteBackStyleShowsOnlyItsForeStripe) {
    StylesMapDrawing drawing = Doc(1).Style(0, 3).Draw(4);
    std::vector<uint32_t> pixels = PaintStylesMap(drawing);
    ASSERT_EQ(pixels.size(), 80u);
    for (int64_t y = 0; y < 4; ++y) {
        for (int64_t x = 0; x < 20; ++x) {
            const uint32_t expected = (x >= 7 && x < 14) ? kGrey : kWhite;
            EXPECT_EQ(pixels[y * 20 + x], expected) << x << "," << y;
        }
    }
}

TEST(StylesMap, ExcludedIndicatorIsNeverDrawn) {
    Doc doc(10);
    doc.Style(3, 1).Indicator(3, 0).Indicator(6, 0).Indicator(6, 1);
    StylesMapInfo info{{{.id = 0, .isIndicator = 1, .exclude = 1}}};
    StylesMapDrawing drawing = doc.Draw(100, &info);
    std::vector<StylesMapBox> expected = StyleColumn(0, 20, 7, 7, 30, 10, kRed, kBlack);
    expected.push_back({0, 60, 20, 10, kGrey});
    EXPECT_EQ(drawing.boxes, expected);
    for (uint32_t pixel : PaintStylesMap(drawing)) EXPECT_NE(pixel, kYellow);
}

TEST(StylesMap, EntryAppliesOnlyToTheStyleOrIndicatorItNames) {
    // Excluding indicator 1 leaves style 1 alone.
    StylesMapInfo info{{{.id = 1, .isIndicator = 1, .exclude = 1}}};
    EXPECT_EQ(Doc(1).Style(0, 1).Indicator(0, 1).Draw(9, &info).boxes,
              StyleColumn(0, 20, 7, 7, 0, 9, kRed, kBlack));
}

TEST(StylesMap, SubordinateGivesWayAndLowestPriorityWins) {
    StylesMapInfo info{{{.id = 1, .subordinate = 1}}};
    EXPECT_EQ(Doc(1).Style(0, 1, 0, 2).Style(0, 2, 2, 4).Draw(9, &info).boxes,
              StyleColumn(0, 20, 7, 7, 0, 9, kBlue, kGreen));

    StylesMapInfo both{
        {{.id = 1, .priority = 5, .subordinate = 1}, {.id = 2, .priority = 2, .subordinate = 1}}};
    EXPECT_EQ(Doc(1).Style(0, 1, 0, 2).Style(0, 2, 2, 4).Draw(9, &both).boxes,
              StyleColumn(0, 20, 7, 7, 0, 9, kBlue, kGreen));

    // Equal priorities stay together.
    StylesMapInfo tie{{{.id = 1, .priority = 2, .subordinate = 1},
                       {.id = 2, .priority = 2, .subordinate = 1},
                       {.id = 3, .priority = 4, .subordinate = 1}}};
    std::vector<StylesMapBox> boxes =
        Doc(1).Style(0, 1, 0, 1).Style(0, 3, 1, 2).Style(0, 2, 2, 4).Draw(9, &tie).boxes;
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0].colour, kRed);
    EXPECT_EQ(boxes[2], (StylesMapBox{10, 0, 10, 9, kBlue}));
}

TEST(StylesMap, TouchingSegmentsGroupAndSameStyleGrows) {
    // Lines 10 and 11 in style 1: one element 6 pixels high.
    EXPECT_EQ(Doc(100).Style(10, 1).Style(11, 1).Draw(300).boxes,
              StyleColumn(0, 20, 7, 7, 30, 6, kRed, kBlack));
    // Style 1 then style 2: one group of two columns, each at its own line.
    std::vector<StylesMapBox> expected = StyleColumn(0, 10, 3, 3, 30, 3, kRed, kBlack);
    for (const StylesMapBox& b : StyleColumn(10, 10, 13, 3, 33, 3, kBlue, kGreen))
        expected.push_back(b);
    EXPECT_EQ(Doc(100).Style(10, 1).Style(11, 2).Draw(300).boxes, expected);
    // A line between them: two groups, full width each.
    expected = StyleColumn(0, 20, 7, 7, 30, 3, kRed, kBlack);
    for (const StylesMapBox& b : StyleColumn(0, 20, 7, 7, 36, 3, kBlue, kGreen))
        expected.push_back(b);
    EXPECT_EQ(Doc(100).Style(10, 1).Style(12, 2).Draw(300).boxes, expected);
}

TEST(StylesMap, RowByRowDrawsEachPixelRowOfAGroup) {
    StylesMapDrawing drawing =
        Doc(100).Style(10, 1).Style(11, 2).Draw(300, nullptr, kStylesMapRowByRow);
    std::vector<StylesMapBox> expected;
    auto add = [&](const std::vector<StylesMapBox>& boxes) {
        expected.insert(expected.end(), boxes.begin(), boxes.end());
    };
    for (int64_t row = 30; row <= 32; ++row) add(StyleColumn(0, 20, 7, 7, row, 1, kRed, kBlack));
    // Row 33 is both the last row of line 10 and the first of line 11.
    add(StyleColumn(0, 10, 3, 3, 33, 1, kRed, kBlack));
    add(StyleColumn(10, 10, 13, 3, 33, 1, kBlue, kGreen));
    for (int64_t row = 34; row <= 36; ++row) add(StyleColumn(0, 20, 7, 7, row, 1, kBlue, kGreen));
    EXPECT_EQ(drawing.boxes, expected);
}

TEST(StylesMap, NothingReachesPastTheImage) {
    // 1,000 lines in 300 pixels: line 999 starts at 299.7, which rounds below the image.
    Doc doc(1000);
    doc.Style(998, 1).Style(999, 2);
    StylesMapDrawing drawing = doc.Draw(300);
    EXPECT_EQ(drawing.boxes, StyleColumn(0, 20, 7, 7, 299, 1, kRed, kBlack));
    StylesMapDrawing rows = doc.Draw(300, nullptr, kStylesMapRowByRow);
    EXPECT_EQ(rows.boxes, StyleColumn(0, 20, 7, 7, 299, 1, kRed, kBlack));
}

TEST(StylesMap, EmptyOrFlatEditorGivesWhiteStrip) {
    StylesMapDrawing flat = Doc(5).Style(2, 1).Draw(0);
    EXPECT_EQ(flat.width, 20);
    EXPECT_EQ(flat.height, 1);
    EXPECT_TRUE(flat.boxes.empty());
    EXPECT_EQ(PaintStylesMap(flat), std::vector<uint32_t>(20, 0xFFFFFFu));
    EXPECT_TRUE(Doc(5).Draw(50).boxes.empty());
    EXPECT_TRUE(Doc(0).Draw(50).boxes.empty());
    // Style 0 is the editor's default and never drawn.
    EXPECT_TRUE(Doc(5).Style(1, 0).Draw(50).boxes.empty());
}

TEST(StylesMap, ColumnsNarrowerThanAPixelAreDrawnOnePixelWide) {
    // 21 styles on one line: 20 div 21 = 0 pixels would hide every one of them.
    Doc doc(1);
    doc.source.lines[0].end = 25;
    for (int64_t s = 1; s <= 21; ++s) {
        doc.source.styleRuns.push_back({s - 1, s, s});
    }
    doc.source.styleColours.resize(22, {kBlack, kRed});
    const StylesMapDrawing drawing = doc.Draw(30);
    // One back box per style; the middle third of one pixel rounds to nothing.
    ASSERT_EQ(drawing.boxes.size(), 21u);
    for (size_t i = 0; i < drawing.boxes.size(); ++i) {
        EXPECT_EQ(drawing.boxes[i].width, 1);
        EXPECT_EQ(drawing.boxes[i].x, RoundHalfEven(static_cast<double>(i) * 20.0 / 21.0));
        EXPECT_EQ(drawing.boxes[i].colour, doc.source.styleColours[i + 1].back);
    }
}

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
    const std::vector<std::pair<double, int64_t>> cases{
        {2.5, 2},    {7.5, 8},       {0.5, 0},  {1.5, 2},   {2.4999, 2},
        {2.5001, 3}, {6.6666666, 7}, {-0.5, 0}, {-1.5, -2}, {3.0, 3}};
    for (const auto& [value, rounded] : cases) EXPECT_EQ(RoundHalfEven(value), rounded) << value;
}

TEST(StyleRunsFromBytes, RunsOfEqualStylesWithoutStyleZero) {
    const std::vector<uint8_t> bytes{0, 1, 1, 0, 2, 2, 2, 1};
    std::vector<StyleRun> runs = StyleRunsFromBytes(bytes);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].start, 1);
    EXPECT_EQ(runs[0].end, 3);
    EXPECT_EQ(runs[0].style, 1);
    EXPECT_EQ(runs[1].start, 4);
    EXPECT_EQ(runs[1].end, 7);
    EXPECT_EQ(runs[2].style, 1);
    EXPECT_TRUE(StyleRunsFromBytes({}).empty());
}

}  // namespace
