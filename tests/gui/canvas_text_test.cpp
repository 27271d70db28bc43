// The rich-text canvas in a window under Xvfb: its geometry, the first drawing, alignment, the
// multi-line and the wrapped mode, and margins larger than the container.
#include "gui/canvas_text.h"

#include <gtest/gtest.h>

#include <string>

#include "gui/gadget_extension.h"
#include "gui/markup_text.h"
#include "tests/gui/run_until.h"
#include "tests/gui/workbench_fixture.h"
#include "tests/support/pixels.h"
#include "toolkit/canvas_gadgets.h"
#include "toolkit/drawing.h"
#include "toolkit/images.h"
#include "toolkit/toolkit.h"

namespace {

// Window number opened in SetUp; every gadget is placed in it and every dispatched event names it.
constexpr int kWindow = 70;
// The drawing tests pass this same string to DrawMarkupText for their reference images, so its
// colour tag is drawn the same way on both sides of each comparison.
const std::string kText = R"(Rich \fgc$0000FF\text\fgc\ on a canvas)";

class CanvasTextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitCanvasLibrary();
        ASSERT_TRUE(tk::OpenWindow(kWindow, 10, 10, 400, 300, "canvas"));
        tk::FlushEvents();
    }
    void TearDown() override {
        // Extensions are reset before the windows close, and the images collected by Reference are
        // freed last.
        ResetGadgetExtensions();
        workbench_test::CloseAllWindows();
        for (int image : images_) tk::FreeImage(image);
    }
    // Hands the extension layer an event record for the fixture's window with gadget -1; called
    // with no argument, the event is EventNone.
    static void Dispatch(int event = tk::EventNone) {
        DispatchGadgetExtensionEventRecord(tk::EventRecord{event, kWindow, -1, 0, 0});
    }
    // The next drawing, as a size event of the window brings it.
    static void Redraw() {
        Dispatch(tk::EventSizeWindow);
        Dispatch();
    }
    // Reads the canvas number from the extension's data. GadgetExtensions.at throws
    // std::out_of_range for a container number that is not registered.
    static int Canvas(int64_t container) {
        return static_cast<int>(
            static_cast<CanvasTextData*>(GadgetExtensions.at(container)->data)->canvas);
    }
    // A white image of the size, drawn into by draw.
    template <class Draw>
    cairo_surface_t* Reference(int width, int height, Draw draw) {
        // Each image is recorded in images_ so that TearDown frees it, and the returned surface is
        // read before then.
        const int image = tk::CreateImage(static_cast<int>(tk::kNone), width, height);
        images_.push_back(image);
        tk::StartDrawing(tk::ImageOutput(image));
        draw();
        tk::StopDrawing();
        return tk::ImageSurface(image);
    }
    // Pixels of the canvas in rows [top, bottom) whose red exceeds green and blue by 100.
    static int RedInk(int canvas, int top, int bottom) {
        // Reads the canvas's backing image, not the screen. A pixel counts when its red is at
        // least 100 above both green and blue: 0xE01010 counts, 0xA08080 does not, since 0xA0 -
        // 0x80 = 32.
        cairo_surface_t* s = tk::CanvasImage(canvas);
        int ink = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = 0; x < cairo_image_surface_get_width(s); ++x) {
                const uint32_t p = testsupport::PixelAt(s, x, y);
                const int r = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
                ink += r - g >= 100 && r - b >= 100;
            }
        }
        return ink;
    }
    std::vector<int> images_;
};

TEST_F(CanvasTextTest, TheFirstDrawingShowsTheTextAtTheTopLeft) {
    // Container of 300 x 100 at 0,0 of the window.
    const int64_t c = CanvasTextGadget(kWindow, -1, 0, 0, 300, 100, kText, 0);
    const int canvas = Canvas(c);
    // Before any event the canvas is 2 pixels narrower than its container, 298 x 100, and nothing
    // is drawn on it yet.
    EXPECT_TRUE(testsupport::SamePixels(tk::CanvasImage(canvas), Reference(300 - 2, 100, [] {})));
    Dispatch();
    EXPECT_EQ(tk::GadgetX(canvas), 0);
    EXPECT_EQ(tk::GadgetY(canvas), 0);
    EXPECT_EQ(tk::GadgetWidth(canvas), 298);
    EXPECT_EQ(tk::GadgetHeight(canvas), 100);
    // After the first event the text appears at 0,0, and the size is still 298 x 100.
    EXPECT_TRUE(testsupport::SamePixels(tk::CanvasImage(canvas), Reference(298, 100, [] {
                                            DrawMarkupText(0, 0, kText, CanvasDefaultFont, 0xFFFFFF,
                                                           0, 0, 0);
                                        })));
}

TEST_F(CanvasTextTest, MarginsPlaceTheCanvasAtTheNextDrawing) {
    const int64_t c = CanvasTextGadget(kWindow, -1, 0, 0, 300, 100, kText, 0);
    Dispatch();
    // Setting attribute 1 to 2 does not move the canvas at once; the change appears only after the
    // next Redraw.
    SetGadgetExtensionAttribute(c, 1, 2);
    EXPECT_EQ(tk::GadgetX(Canvas(c)), 0);
    Redraw();
    EXPECT_EQ(tk::GadgetX(Canvas(c)), 2);
    EXPECT_EQ(tk::GadgetY(Canvas(c)), 2);
    // After a size event the width loses 17 and both margins, 300 - 17 - 2 - 2 = 279, while the
    // height loses only the margins, 100 - 2 - 2 = 96.
    EXPECT_EQ(tk::GadgetWidth(Canvas(c)), 279);
    EXPECT_EQ(tk::GadgetHeight(Canvas(c)), 96);
}

TEST_F(CanvasTextTest, TheBackgroundColourGoesToTheContainerAtOnceAndToTheCanvasWhenDrawn) {
    const int64_t c = CanvasTextGadget(kWindow, -1, 0, 0, 300, 100, kText, 0);
    Dispatch();
    EXPECT_EQ(tk::GetGadgetColor(static_cast<int>(c), tk::GadgetBackColor), 0xFFFFFF);
    // The container's colour changes at once, but the canvas keeps its white pixels until the next
    // drawing.
    SetGadgetExtensionAttribute(c, 6, 0x00D7FF);
    EXPECT_EQ(tk::GetGadgetColor(static_cast<int>(c), tk::GadgetBackColor), 0x00D7FF);
    // Column 297 is the last one of the 298-wide first layout.
    EXPECT_EQ(testsupport::PixelAt(tk::CanvasImage(Canvas(c)), 297, 99), 0xFFFFFFu);
    Redraw();
    // After the redraw the canvas is 283 wide, so column 280 is read. The value set as 0x00D7FF
    // comes back as 0xFFD700, with its outer bytes swapped.
    EXPECT_EQ(testsupport::PixelAt(tk::CanvasImage(Canvas(c)), 280, 99), 0xFFD700u);
}

TEST_F(CanvasTextTest, MarginsLargerThanTheContainerDrawNothing) {
    // A 1 x 1 container with margins of 5 gives 1 - 17 - 5 - 5, which is negative, and the canvas
    // is laid out at 0 x 0 instead.
    const int64_t c = CanvasTextGadget(kWindow, -1, 0, 0, 1, 1, kText, 0);
    Dispatch();
    SetGadgetExtensionAttribute(c, 1, 5);
    SetGadgetExtensionAttribute(c, 19, 1);
    Redraw();
    EXPECT_EQ(tk::GadgetWidth(Canvas(c)), 0);
    EXPECT_EQ(tk::GadgetHeight(Canvas(c)), 0);
}

TEST_F(CanvasTextTest, SingleLinesAlignRightAndCentre) {
    // The reference's choice of x shows that 12 is expected to align right and 11 to centre.
    for (int align : {12, 11}) {
        const int64_t c = CanvasTextGadget(kWindow, -1, 0, 0, 300, 100, kText, 0);
        SetGadgetExtensionAttribute(c, 9, align);
        Dispatch();
        // The attribute laid the canvas out anew: 17 pixels short of the container's width.
        const int W = tk::GadgetWidth(Canvas(c));
        EXPECT_EQ(W, 283);
        cairo_surface_t* expected = Reference(W, 100, [&] {
            const int64_t width = MarkupTextWidth(kText, CanvasDefaultFont);
            // The halves are integer halves: with W = 283 and a text 101 wide, centring gives 141
            // - 50 = 91 and right alignment gives 283 - 101 = 182.
            const int64_t x = align == 12 ? W - width : W / 2 - width / 2;
            DrawMarkupText(x, 0, kText, CanvasDefaultFont, 0xFFFFFF, 0, 0, 0);
        });
        EXPECT_TRUE(testsupport::SamePixels(tk::CanvasImage(Canvas(c)), expected)) << align;
        // Each round frees its gadget so that the next container starts from a fresh extension.
        FreeGadgetExtension(c);
    }
}

TEST_F(CanvasTextTest, ColoursSwitchedByTagsCarryIntoWrappedPiecesButNotIntoLines) {
    // Only the first line opens with the colour tag, and the second starts after a line feed.
    // RedInk counts this tag's $0000FF as red ink.
    const std::string text = "\\fgc$0000FF\\first line\nsecond line";
    for (int wrapped : {0, 1}) {
        const int64_t c = CanvasTextGadget(kWindow, -1, 0, 0, 300, 100, text, 0);
        SetGadgetExtensionAttribute(c, 18, 1);
        SetGadgetExtensionAttribute(c, 19, wrapped);
        Redraw();
        int lineHeight = 0;
        // The height is measured inside Reference, so a drawing output is started while
        // MarkupTextHeight runs.
        Reference(1, 1, [&] { lineHeight = MarkupTextHeight("x", CanvasDefaultFont, 0); });
        EXPECT_GT(RedInk(Canvas(c), 0, lineHeight), 0);
        // In the wrapped mode the second row of text also holds red ink; in the other mode it
        // holds none.
        if (wrapped) {
            EXPECT_GT(RedInk(Canvas(c), lineHeight, 2 * lineHeight), 0);
        } else {
            EXPECT_EQ(RedInk(Canvas(c), lineHeight, 2 * lineHeight), 0);
        }
        FreeGadgetExtension(c);
    }
}

TEST_F(CanvasTextTest, WrappingCutsAtTheLastBreakThatFits) {
    const std::string text = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda";
    // A container 100 wide, so the wrapped text must break into several pieces.
    const int64_t c = CanvasTextGadget(kWindow, -1, 0, 0, 100, 200, text, 0);
    SetGadgetExtensionAttribute(c, 19, 1);
    Redraw();
    // The canvas width after the redraw: 100 - 17 = 83.
    const int W = 100 - 17;
    cairo_surface_t* expected = Reference(W, 200, [&] {
        std::string rest = text, carry;
        int64_t y = 0;
        while (!rest.empty()) {
            // Each cut is where MarkupWrapPosition breaks what is left of the text, and the piece
            // before the cut must fit in W.
            const int64_t cut = MarkupWrapPosition(0, rest, CanvasDefaultFont, 1, 1);
            const std::string piece = rest.substr(0, static_cast<size_t>(cut));
            rest.erase(0, static_cast<size_t>(cut));
            EXPECT_LE(MarkupTextWidth(piece, CanvasDefaultFont), W);
            // carry holds the GetMarkupState from after the previous piece, so tags opened earlier
            // still apply to this piece, as they do on the canvas.
            DrawMarkupText(0, y, carry + piece, CanvasDefaultFont, 0xFFFFFF, 0, 0, 0);
            carry = GetMarkupState();
            y += MarkupTextHeight(piece, CanvasDefaultFont, 0);
        }
        // A total height above two lines shows that the text did wrap.
        EXPECT_GT(y, 2 * MarkupTextHeight("x", CanvasDefaultFont, 0));
    });
    EXPECT_TRUE(testsupport::SamePixels(tk::CanvasImage(Canvas(c)), expected));
}

TEST_F(CanvasTextTest, ATrailingLineFeedAddsALineToTheBlock) {
    const int64_t c = CanvasTextGadget(kWindow, -1, 0, 0, 300, 100, "abc\n", 0);
    SetGadgetExtensionAttribute(c, 18, 1);
    // With attribute 13 at 15, the reference expects the block centred vertically.
    SetGadgetExtensionAttribute(c, 13, 15);
    Redraw();
    cairo_surface_t* expected = Reference(283, 100, [] {
        // The trailing line feed makes the block two lines of height h, so it starts at 50 - h;
        // with h = 17 the text is drawn at y = 33.
        const int64_t h = MarkupTextHeight("abc", CanvasDefaultFont, 0);
        DrawMarkupText(0, 100 / 2 - (2 * h) / 2, "abc", CanvasDefaultFont, 0xFFFFFF, 0, 0, 0);
    });
    EXPECT_TRUE(testsupport::SamePixels(tk::CanvasImage(Canvas(c)), expected));
}

TEST_F(CanvasTextTest, TheWidgetShowsTheBackingImage) {
    const int64_t c = CanvasTextGadget(kWindow, -1, 0, 0, 300, 100, kText, 0);
    Dispatch();
    GtkWidget* widget = tk::GadgetWidget(Canvas(c));
    // Waits until GTK has given the widget at least the canvas width before its picture is taken.
    testwait::PumpGtkUntil([&] { return gtk_widget_get_allocated_width(widget) >= 298; });
    ASSERT_EQ(gtk_widget_get_allocated_width(widget), 298);
    testsupport::WidgetPicture picture(widget);
    cairo_surface_t* backing = tk::CanvasImage(Canvas(c));
    // Samples every seventh column and every third row of the top 20 rows, where the text lies.
    for (int x = 0; x < 298; x += 7) {
        for (int y = 0; y < 20; y += 3)
            EXPECT_EQ(picture.At(x, y), testsupport::PixelAt(backing, x, y));
    }
}

// Margins at the ends of their range lay the canvas out inside its container: a margin counts
// within 0 to 32767, so no sum of the layout leaves an int.
TEST_F(CanvasTextTest, MarginsAtTheEndsOfTheirRangeKeepTheCanvasInItsContainer) {
    // Per the case names, attribute 1 sets all margins, 2 and 4 set left and right, and 3 and 5
    // set top and bottom. INT_MAX counts as 32767, which leaves no room, and INT_MIN counts as 0.
    struct Case {
        const char* what;
        std::vector<std::pair<int8_t, int64_t>> attributes;
        int x, y, width, height;
    } cases[] = {
        {"all INT_MAX", {{1, INT32_MAX}}, 32767, 32767, 0, 0},
        {"all INT_MIN", {{1, INT32_MIN}}, 0, 0, 283, 100},
        {"left and right INT_MAX", {{2, INT32_MAX}, {4, INT32_MAX}}, 32767, 0, 0, 100},
        {"top and bottom INT_MIN", {{3, INT32_MIN}, {5, INT32_MIN}}, 0, 0, 283, 100},
        {"right INT_MIN, left 10", {{4, INT32_MIN}, {2, 10}}, 10, 0, 273, 100},
        {"64-bit ends", {{2, INT64_MAX}, {3, INT64_MIN}}, 0, 0, 283, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int64_t t = CanvasTextGadget(kWindow, -1, 0, 0, 300, 100, kText, 0);
        SetGadgetExtensionAttribute(t, 19, 1);
        // The attributes are set in listed order. In the right INT_MIN, left 10 case only the left
        // margin remains, giving x 10 and width 283 - 10 = 273.
        for (const auto& [attribute, value] : c.attributes) {
            SetGadgetExtensionAttribute(t, attribute, value);
        }
        Redraw();
        EXPECT_EQ(tk::GadgetX(Canvas(t)), c.x);
        EXPECT_EQ(tk::GadgetY(Canvas(t)), c.y);
        EXPECT_EQ(tk::GadgetWidth(Canvas(t)), c.width);
        EXPECT_EQ(tk::GadgetHeight(Canvas(t)), c.height);
        FreeGadgetExtension(t);
    }
}

// A container given a width or height at the low end of an int is read as 0: the canvas inside it
// is laid out at no size, and no difference of the layout leaves an int.
TEST_F(CanvasTextTest, ContainerSizesAtTheLowEndOfAnIntLayTheCanvasOutAtNoSize) {
    // The values sit on both sides of where subtracting 17 would leave an int: INT32_MIN + 16 - 17
    // falls below INT32_MIN, while INT32_MIN + 17 - 17 is exactly INT32_MIN.
    for (const int size : {INT32_MIN, INT32_MIN + 1, INT32_MIN + 16, INT32_MIN + 17, -17, -1, 0}) {
        SCOPED_TRACE(size);
        for (const auto& [width, height] : {std::pair{size, 100}, std::pair{300, size}}) {
            const int64_t t = CanvasTextGadget(kWindow, -1, 0, 0, width, height, kText, 0);
            // A container is still created for each of these sizes.
            ASSERT_NE(t, 0);
            // Margins of 0, so the layout depends on the size alone.
            SetGadgetExtensionAttribute(t, 1, 0);
            Redraw();
            EXPECT_EQ(tk::GadgetX(Canvas(t)), 0);
            EXPECT_EQ(tk::GadgetY(Canvas(t)), 0);
            // Only the dimension given the low value becomes 0; the other keeps 283 (300 - 17) or
            // 100.
            EXPECT_EQ(tk::GadgetWidth(Canvas(t)), width == size ? 0 : 283);
            EXPECT_EQ(tk::GadgetHeight(Canvas(t)), height == size ? 0 : 100);
            FreeGadgetExtension(t);
        }
    }
}

}  // namespace
