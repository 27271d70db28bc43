// Markup drawing on images, no window needed: each markup line against the same picture drawn
// character by character with the toolkit's text drawing; measuring, the wrap position, the
// carry state, the greyed colours and the run cache.
#include "gui/markup_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/pixels.h"
#include "toolkit/drawing.h"
#include "toolkit/fonts.h"
#include "toolkit/images.h"
#include "toolkit/toolkit.h"

namespace {

constexpr int kFont = 900;  // "Courier New" 8, the caller's font of every row
// Default size of each test image, in pixels.
constexpr int kWidth = 300, kHeight = 30;

// Fixture that draws onto images it creates and frees them all when the test ends.
class MarkupTextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(tk::LoadFont(kFont, "Courier New", 8));
        // The tab size is a global shared by every drawing call, so each test sets 7 again; the
        // tab cases count their columns from it.
        MarkupTabSize = 7;
    }
    void TearDown() override {
        // Drawing is stopped before the images are freed. images_ also holds images a test creates
        // directly, and those are freed here too.
        tk::StopDrawing();
        for (int image : images_) tk::FreeImage(image);
    }
    // A new white image, its drawing started.
    int StartOnNewImage(int width = kWidth, int height = kHeight) {
        // The number returned is the one used for output and freeing; each new image is recorded
        // so TearDown frees it.
        const int image = tk::CreateImage(static_cast<int>(tk::kNone), width, height);
        images_.push_back(image);
        EXPECT_TRUE(tk::StartDrawing(tk::ImageOutput(image)));
        return image;
    }
    std::vector<int> images_;
};

// Draws the characters one by one from x in the caller's font, each on white; returns the x
// after them.
int Put(int x, const std::string& characters, uint32_t colour = 0) {
    // Every character is measured and drawn on its own. The markup must lay out each line exactly
    // like this per-character picture, or the pixel comparison fails.
    for (char c : characters) {
        const std::string one(1, c);
        tk::DrawText(x, 0, one, colour, 0xFFFFFF);
        x += tk::TextWidth(one);
    }
    return x;
}

// One markup line, and a function that draws by hand what that line must look like.
struct PictureCase {
    const char* name;
    std::string line;
    std::function<void()> expected;  // draws the expected picture on the current output
};

class MarkupPictures : public MarkupTextTest, public ::testing::WithParamInterface<PictureCase> {};

// Draws the line as markup on one image and the expected characters on another, then requires the
// two to match pixel for pixel.
TEST_P(MarkupPictures, DrawsTheLineAsTheCharactersWouldBeDrawn) {
    const int drawn = StartOnNewImage();
    // In the carry-state test the fifth argument reads back as the background colour, so here the
    // markup is drawn on white, like Put's characters.
    DrawMarkupText(0, 0, GetParam().line, kFont, 0xFFFFFF, 0, 0, 0);
    tk::StopDrawing();
    const int expected = StartOnNewImage();
    // Opaque mode makes Put paint its white background as the markup drawing does.
    tk::DrawingMode(tk::DrawOpaque);
    tk::DrawingFont(kFont);
    GetParam().expected();
    tk::StopDrawing();
    EXPECT_TRUE(testsupport::SamePixels(tk::ImageSurface(drawn), tk::ImageSurface(expected)));
}

// Width of one column; the tab stops are multiples of it.
int Space() { return tk::TextWidth(" "); }

// Each case is a line of markup and the characters it must come out as. An unknown tag, font or
// image is dropped with no gap. \rgtN ends the following text at N, and \cntN centres it on N/2:
// "ab" starts at 50 minus half its width. Right- or centre-aligned text at a far position falls
// outside the image and is not seen.
INSTANTIATE_TEST_SUITE_P(
    Rows, MarkupPictures,
    ::testing::Values(
        PictureCase{"LiteralBackslash", R"(a\\b)", [] { Put(0, R"(a\b)"); }},
        PictureCase{"UnknownTag", R"(a\xyz\b)", [] { Put(0, "ab"); }},
        PictureCase{"TextColour", R"(\fgc$0000FF\x\fgc\y)",
                    [] { Put(Put(0, "x", 0x0000FF), "y"); }},
        PictureCase{"RightAligned", R"(\rgt200\abc)",
                    [] { Put(200 - tk::TextWidth("abc"), "abc"); }},
        PictureCase{"Centred", R"(\cnt100\ab)", [] { Put(50 - tk::TextWidth("ab") / 2, "ab"); }},
        PictureCase{"Tab", "ab\tc",
                    [] {
                        // "ab" fills columns 0 and 1, and the tab with size 7 moves "c" to column
                        // 7.
                        Put(0, "ab");
                        Put(7 * Space(), "c");
                    }},
        PictureCase{"TabAfterSevenColumns", "abcdefg\tx",
                    [] {
                        // Seven characters end exactly on the stop at column 7, and the tab moves
                        // "x" on to the next stop at column 14 instead of staying put.
                        Put(0, "abcdefg");
                        Put(14 * Space(), "x");
                    }},
        PictureCase{"UnknownFont", R"(\fon99\ab)", [] { Put(0, "ab"); }},
        PictureCase{"UnknownImage", R"(\img99\ab)", [] { Put(0, "ab"); }},
        PictureCase{"RunEndsTheLine", R"(a\rgt200\)", [] { Put(0, "a"); }},
        // Positions at the ends of the 64-bit range lie far outside the output.
        PictureCase{"RightAlignedAtTheLowestNumber", R"(\rgt-9223372036854775808\xy\tab0\c)",
                    [] { Put(0, "c"); }},
        PictureCase{"CentredAtTheHighestNumber", R"(a\cnt9223372036854775807\xy)",
                    [] { Put(0, "a"); }},
        PictureCase{"TabToTheHighestNumber", R"(a\tab9223372036854775807\xy)", [] { Put(0, "a"); }},
        PictureCase{"FromTheLowestToTheHighestNumber",
                    R"(\tab-9223372036854775808\x\rgt9223372036854775807\y)", [] {}}),
    [](const ::testing::TestParamInfo<PictureCase>& info) { return info.param.name; });

// Measures line widths, with and without an image, and line heights. The 10 by 40 image is made
// directly and pushed onto images_ so TearDown frees it.
TEST_F(MarkupTextTest, MeasuresWidthAndHeight) {
    const int image = tk::CreateImage(static_cast<int>(tk::kNone), 10, 40);
    images_.push_back(image);
    StartOnNewImage();
    tk::DrawingFont(kFont);
    const int brace = tk::TextHeight("{");
    const int d = tk::TextWidth("d");
    // \tab100 sets an absolute position: "abc" before it adds nothing, so the width is 100 plus
    // the width of "d".
    EXPECT_EQ(MarkupTextWidth(R"(abc\tab100\d)", kFont), 100 + d);
    const std::string withImage = "a\\img" + std::to_string(image) + "\\b";
    EXPECT_GE(MarkupTextHeight(withImage, kFont, 0), 40);
    // With the third argument 1 the image's 40 pixels do not count, and the height is that of the
    // text alone, measured by "{".
    EXPECT_EQ(MarkupTextHeight(withImage, kFont, 1), brace);
    // An image counts in a width with its own width of 10 pixels.
    EXPECT_EQ(MarkupTextWidth("a\\img" + std::to_string(image) + "\\", kFont),
              tk::TextWidth("a") + 10);
}

// Every position, from a tag or a caller, is taken within MarkupPositionLimit of 0 before any
// sum is made with it.
TEST_F(MarkupTextTest, PositionsAtTheEndsOfTheRangeAreTakenAtTheLimit) {
    // Takes positions at and beyond the 64-bit ends through tags, hex tags, drawing origins and
    // wrap positions. Each one must be held at plus or minus MarkupPositionLimit instead of
    // overflowing.
    StartOnNewImage();
    tk::DrawingFont(kFont);
    const int64_t d = tk::TextWidth("d");
    const int64_t limit = MarkupPositionLimit;
    struct Case {
        const char* line;
        int64_t width;
    } cases[] = {
        {R"(abc\tab9223372036854775807\d)", limit + d},
        {R"(abc\tab-9223372036854775808\d)", -limit + d},
        {R"(\tab99999999999999999999999\d)", limit + d},  // wraps past the 64 bits first
        {R"(\rgt-9223372036854775808\d)", -limit + d},
        {R"(\cnt9223372036854775807\d)", limit + d},
        {R"(\tab$7FFFFFFFFFFFFFFF\d\tab-$8000000000000000\d)", -limit + d},
    };
    // In the last case the second tab wins, so that line measures -limit plus the width of "d".
    for (const Case& c : cases) EXPECT_EQ(MarkupTextWidth(c.line, kFont), c.width) << c.line;
    for (int64_t x : {INT64_MIN, INT64_MAX, -limit - 1, limit + 1}) {
        for (int64_t y : {INT64_MIN, INT64_MAX}) {
            // Drawing from each extreme origin must return 0, as it would with origins anywhere in
            // range.
            EXPECT_EQ(DrawMarkupText(x, y, R"(ab\rgt9223372036854775807\c\cnt-1\d)", kFont,
                                     0xFFFFFF, 0, 1, 0),
                      0);
        }
        // Even from an extreme x the wrap position is at least 1, so a caller that wraps at it
        // always moves forward.
        EXPECT_GE(MarkupWrapPosition(x, "abc def", kFont, 1, 1), 1) << x;
    }
    // From INT64_MAX nothing fits and the answer is 1. From INT64_MIN the whole line fits, and the
    // answer is one past its end.
    EXPECT_EQ(MarkupWrapPosition(INT64_MAX, "abc", kFont, 1, 0), 1);
    EXPECT_EQ(MarkupWrapPosition(INT64_MIN, "abc", kFont, 1, 0), 4);
}

// Wraps lines within an output eight spaces wide and checks the wrap position each call returns.
TEST_F(MarkupTextTest, WrapsAtTheLastBreakThatFits) {
    StartOnNewImage();
    tk::DrawingFont(kFont);
    const int space = tk::TextWidth(" ");
    tk::StopDrawing();
    StartOnNewImage(8 * space, 20);
    struct Case {
        const char* line;
        int64_t position;
    };
    // Positions count from 1 and include tag characters: "ab\rgt" has six characters and wraps at
    // 6. The empty line gives 1, and "abc", which fits, gives its length 3.
    for (const Case& c : {Case{"abcde fghij", 6}, Case{"abcdefghij", 7}, Case{"", 1},
                          Case{"abc", 3}, Case{R"(ab\rgt)", 6}}) {
        EXPECT_EQ(MarkupWrapPosition(0, c.line, kFont, 1, 1), c.position) << c.line;
    }
    // The other forms: the item that did not fit, the visible counts.
    EXPECT_EQ(MarkupWrapPosition(0, "abcde fghij", kFont, 1, 0), 8);
    EXPECT_EQ(MarkupWrapPosition(0, "abc", kFont, 1, 0), 4);
    EXPECT_EQ(MarkupWrapPosition(0, "abcde fghij", kFont, 0, 1), 6);
    EXPECT_EQ(MarkupWrapPosition(0, "abcde fghij", kFont, 0, 0), 8);
}

// After a drawing, GetMarkupState lists the foreground colour, background colour and font in
// effect, in that order, as tags another line can begin with.
TEST_F(MarkupTextTest, CarryStateNamesTheFormatsInEffect) {
    ASSERT_TRUE(tk::LoadFont(3, "Courier New", 8));
    StartOnNewImage();
    // The background 16777215 is the caller's 0xFFFFFF; the foreground and font come from the
    // line's tags.
    DrawMarkupText(0, 0, R"(\fon3\\fgc255\x)", kFont, 0xFFFFFF, 0, 0, 0);
    EXPECT_EQ(GetMarkupState(), R"(\fgc255\\bgc16777215\\fon3\)");
    // A font that is not loaded is ignored; the state only, with greyed colours.
    DrawMarkupText(0, 0, R"(\fon99\\bgc-1\x)", kFont, 0xFFFFFF, 0, 1, 1);
    // The foreground 16777215 is GrayColor of the caller's 0, and -1 comes from the line's \bgc
    // tag.
    EXPECT_EQ(GetMarkupState(), R"(\fgc16777215\\bgc-1\\fon900\)");
    // Font numbers are global, so font 3 is freed for the other tests.
    tk::FreeFont(3);
}

TEST(GrayColor, TurnsDarkLightAndLightDark) {
    EXPECT_EQ(GrayColor(0), 0xFFFFFF);
    EXPECT_EQ(GrayColor(0xFFFFFF), 0);
    // Each channel becomes 255 minus itself: 0x80, which is 128, turns into 127, which is 0x7F.
    EXPECT_EQ(GrayColor(0x808080), 0x7F7F7F);
}

// TextRunCache is shared by all tests, so only its growth from the size at the start is checked.
TEST_F(MarkupTextTest, CachesEachRunOnce) {
    const int image = StartOnNewImage();
    const size_t before = TextRunCache.size();
    // An empty text adds no cache entry.
    DrawTextCached(0, 0, "", 0, 0xFFFFFF, kFont);
    EXPECT_EQ(TextRunCache.size(), before);
    // Colours no other test uses, so that the runs are new.
    DrawMarkupText(0, 0, "abab", kFont, 0x123456, 0x654321, 0, 0);
    // "abab" adds two entries, not four, and drawing it a second time adds none.
    EXPECT_EQ(TextRunCache.size(), before + 2);
    DrawMarkupText(0, 0, "abab", kFont, 0x123456, 0x654321, 0, 0);
    EXPECT_EQ(TextRunCache.size(), before + 2);
    tk::StopDrawing();
    // The cached runs were really painted: the pixel at the origin is no longer white.
    EXPECT_NE(testsupport::PixelAt(tk::ImageSurface(image), 0, 0), 0xFFFFFFu);
}

// A "W" drawn at x 10 lies wholly outside the 4 by 4 output. Neither the first drawing nor the
// second one, taken from the cache, may change any pixel.
TEST_F(MarkupTextTest, ARunLargerThanTheOutputPaintsNothingElse) {
    const int image = StartOnNewImage(4, 4);
    DrawTextCached(10, 0, "W", 0, 0x00FF00, kFont);
    DrawTextCached(10, 0, "W", 0, 0x00FF00, kFont);
    tk::StopDrawing();
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(testsupport::PixelAt(tk::ImageSurface(image), x, y), 0xFFFFFFu);
    }
}

// Without a started drawing, measuring gives 0, and starting a drawing on image or canvas number
// 123456, which no test created, fails.
TEST(Drawing, NothingIsMeasuredOrDrawnOutsideADrawing) {
    tk::StopDrawing();
    EXPECT_EQ(tk::TextWidth("abc"), 0);
    EXPECT_EQ(tk::OutputWidth(), 0);
    EXPECT_EQ(MarkupTextWidth("abc", -1), 0);
    EXPECT_FALSE(tk::StartDrawing(tk::ImageOutput(123456)));
    EXPECT_FALSE(tk::StartDrawing(tk::CanvasOutput(123456)));
}

}  // namespace
