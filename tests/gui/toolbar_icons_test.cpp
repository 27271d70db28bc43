// The toolbar with standard pictures: the embedded pictures, small and large buttons, the
// button's own copy of its picture, the window's gadget area, and clicks as menu events.
#include "gui/toolbar_icons.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstring>
#include <string>

#include "resources/resources.h"
#include "tests/gui/run_until.h"
#include "toolkit/images.h"
#include "toolkit/toolbar.h"
#include "toolkit/toolkit.h"

namespace {

// Window number for the fixture's window. 4399 below is a number no window uses.
constexpr int kWindow = 4300;

// Flushes first so pending drawing reaches the data. The row is found by the stride, which can
// exceed width times 4. The four bytes are copied out to avoid an unaligned read, and the top 8
// bits of Cairo's native ARGB32 word are returned. For example, x = 5 reads bytes 20 to 23 of row
// y.
uint32_t Alpha(cairo_surface_t* surface, int x, int y) {
    cairo_surface_flush(surface);
    const unsigned char* row =
        cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    uint32_t pixel;
    std::memcpy(&pixel, row + 4 * x, 4);
    return pixel >> 24;
}

// Stops at the first pixel with alpha 0. A surface with none, or with no pixels, gives false.
bool HasTransparentPixel(cairo_surface_t* surface) {
    for (int y = 0; y < cairo_image_surface_get_height(surface); ++y) {
        for (int x = 0; x < cairo_image_surface_get_width(surface); ++x) {
            if (Alpha(surface, x, y) == 0) return true;
        }
    }
    return false;
}

// Handles every pending GTK event without blocking.
void Drain() {
    while (gtk_events_pending()) gtk_main_iteration();
}

// Runs GTK until the window's gadget area is this high: the window's new size comes back from
// the X server, later than GTK's own pending work on a loaded machine.
int WaitForWindowHeight(int window, int height) {
    // Returns the height read after pumping, so a wait that ends early still hands the actual
    // value to the caller's EXPECT.
    testwait::PumpGtkUntil([&] { return tk::WindowHeight(window) == height; });
    return tk::WindowHeight(window);
}

class ToolBarTest : public ::testing::Test {
  protected:
    // Draining GTK and flushing the toolkit queue after opening means each test starts without
    // events left over from the opening.
    void SetUp() override {
        ASSERT_TRUE(tk::OpenWindow(kWindow, 0, 0, 320, 200, "toolbar test",
                                   tk::WindowSystemMenu | tk::WindowSizeGadget));
        Drain();
        tk::FlushEvents();
    }
    void TearDown() override {
        tk::CloseWindow(kWindow);
        tk::FlushEvents();
        // CreateToolBarScaled sets this global, so resetting it keeps a large-icon test from
        // affecting the next one.
        ToolBarLargeIcons = 0;
    }
};

TEST(ToolBarPictures, EveryEmbeddedPictureIsSixteenSquareWithTransparency) {
    std::vector<std::string> names;
    // Pictures 0 to 14 are taken by number and three more by file name. Each must be found,
    // decode, measure 16 by 16 and have at least one fully transparent pixel.
    for (int icon = 0; icon < 15; ++icon) names.push_back(ToolBarIconName(icon));
    for (const char* name : {"check-all.png", "check-none.png", "check-inverse.png"})
        names.push_back(name);
    for (const std::string& name : names) {
        const EmbeddedResource* png = FindEmbeddedResource(name);
        ASSERT_NE(png, nullptr) << name;
        // A negative result means decoding failed.
        const int image = tk::CatchImage(tk::kNone, png->data, png->size);
        ASSERT_GE(image, 0) << name;
        EXPECT_EQ(tk::ImageWidth(image), 16) << name;
        EXPECT_EQ(tk::ImageHeight(image), 16) << name;
        EXPECT_TRUE(HasTransparentPixel(tk::ImageSurface(image))) << name;
        // Freed on each pass, so the loop leaves no image behind.
        tk::FreeImage(image);
    }
    // Numbers outside 0 to 14 give an empty name.
    EXPECT_EQ(ToolBarIconName(-1), "");
    EXPECT_EQ(ToolBarIconName(15), "");
}

TEST_F(ToolBarTest, LargeToolbarButtonsAreScaledOntoATransparentCanvasUntilASmallToolbar) {
    // Mode 2 stores 2 in ToolBarLargeIcons. The button picture becomes 36 by 28 with transparent
    // corners and drawn pixels at its centre (18, 14).
    EXPECT_NE(CreateToolBarScaled(-1, kWindow, 2), 0);
    EXPECT_EQ(ToolBarLargeIcons, 2);
    EXPECT_EQ(ToolBarStandardIconButton(10, 5, 0, ""), 1);
    cairo_surface_t* large = tk::testing::ToolBarButtonPicture(10);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(cairo_image_surface_get_width(large), 36);
    EXPECT_EQ(cairo_image_surface_get_height(large), 28);
    EXPECT_EQ(Alpha(large, 0, 0), 0u);
    EXPECT_EQ(Alpha(large, 35, 27), 0u);
    EXPECT_NE(Alpha(large, 18, 14), 0u);

    // Pictures outside 0 to 14 add no button, in either mode.
    for (int64_t icon : {-1, 15}) {
        for (int64_t mode : {0, 1}) {
            // An out-of-range picture returns 0, and no picture is stored for button 11.
            EXPECT_EQ(ToolBarStandardIconButton(11, icon, mode, ""), 0);
            EXPECT_EQ(tk::testing::ToolBarButtonPicture(11), nullptr);
        }
    }

    // Mode 0 returns to small buttons, whose picture stays at 16 by 16 whatever the other
    // arguments.
    EXPECT_NE(CreateToolBarScaled(-1, kWindow, 0), 0);
    EXPECT_EQ(ToolBarLargeIcons, 0);
    EXPECT_EQ(ToolBarStandardIconButton(12, 5, 1, "Stop"), 1);
    cairo_surface_t* small = tk::testing::ToolBarButtonPicture(12);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(cairo_image_surface_get_width(small), 16);
    EXPECT_EQ(cairo_image_surface_get_height(small), 16);
}

// A given number tells success by the toolbar's handle, never 0, also for the number 0; -1 gives
// the new number; a window that does not exist gives 0.
TEST_F(ToolBarTest, SuccessIsNonZeroForEveryNumber) {
    // 0 is included because the result is the toolbar's ID, not its number, so success stays
    // nonzero.
    for (int64_t number : {0, 1, 700}) {
        const int64_t result = CreateToolBarScaled(number, kWindow, 0);
        EXPECT_NE(result, 0) << number;
        EXPECT_TRUE(tk::IsToolBar(static_cast<int>(number))) << number;
        EXPECT_EQ(result, tk::ToolBarID(static_cast<int>(number))) << number;
        EXPECT_EQ(ToolBarStandardIconButton(30, 1, 0, ""), 1) << number;
    }
    const int64_t fresh = CreateToolBarScaled(-1, kWindow, 0);
    EXPECT_NE(fresh, 0);
    EXPECT_TRUE(tk::IsToolBar(static_cast<int>(fresh)));
    // Both a given number and -1 return 0 for a window that is not open.
    EXPECT_EQ(CreateToolBarScaled(0, 4399, 0), 0);
    EXPECT_EQ(CreateToolBarScaled(-1, 4399, 0), 0);
}

TEST_F(ToolBarTest, ButtonKeepsItsPictureAfterTheImageIsFreed) {
    // The image is freed right after going onto the button, so the button can only show it if it
    // holds its own copy.
    ASSERT_GE(tk::CreateToolBar(tk::kNone, kWindow), 0);
    const int image = tk::CreateImage(tk::kNone, 20, 12, 0xFF0000);
    ASSERT_TRUE(tk::ToolBarImageButton(7, image));
    tk::FreeImage(image);
    cairo_surface_t* picture = tk::testing::ToolBarButtonPicture(7);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(cairo_image_surface_get_width(picture), 20);
    // Full alpha at (5, 5) shows the 20-pixel-wide picture survived FreeImage.
    EXPECT_EQ(Alpha(picture, 5, 5), 255u);
    // Pending GTK work is handled before TearDown closes the window.
    Drain();
}

TEST_F(ToolBarTest, ToolbarLeavesTheGadgetAreaItsSizeAndClicksArriveAsMenuEvents) {
    // The gadget area's height before the toolbar. It must be the same with the toolbar and again
    // after the toolbar is freed.
    const int height = tk::WindowHeight(kWindow);
    const int toolbar = static_cast<int>(CreateToolBarScaled(-1, kWindow, 0));
    ToolBarStandardIconButton(21, 0, 0, "");
    tk::ToolBarSeparator();
    ToolBarStandardIconButton(22, 1, 1, "");
    Drain();
    EXPECT_GT(tk::ToolBarHeight(toolbar), 0);
    EXPECT_EQ(WaitForWindowHeight(kWindow, height), height);

    // Flushing here means only events caused by the click are read below.
    tk::FlushEvents();
    tk::testing::ClickToolBarButton(22);
    Drain();
    bool clicked = false;
    // Reads the whole queue. The click must appear among the events as a menu event of this window
    // carrying button number 22.
    while (tk::WindowEvent() != tk::EventNone) {
        if (tk::CurrentEvent() == tk::EventRecord{tk::EventMenu, kWindow, 22}) clicked = true;
    }
    EXPECT_TRUE(clicked);

    tk::FreeToolBar(toolbar);
    EXPECT_FALSE(tk::IsToolBar(toolbar));
    EXPECT_EQ(WaitForWindowHeight(kWindow, height), height);
}

}  // namespace
