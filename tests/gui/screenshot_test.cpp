// Screenshots with a stub "scrot" that copies a known picture, its failures, the hand-over file,
// and one photograph with the real program under Xvfb.
#include "gui/screenshot.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/temp_files.h"
#include "platform/process_facts.h"
#include "tests/support/logger_stub.h"
#include "toolkit/gadget_kinds.h"
#include "toolkit/gadgets.h"
#include "toolkit/images.h"
#include "toolkit/toolkit.h"

namespace {

namespace fs = std::filesystem;

// A 640 x 480 picture whose pixel (x, y) tells x and y: red and green the low bytes, blue the
// high bits of both.
std::string PositionPicturePng() {
    int image = tk::CreateImage(static_cast<int>(tk::kNone), 640, 480);
    cairo_surface_t* s = tk::ImageSurface(image);
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < 480; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < 640; ++x) {
            row[x] = 0xFF000000u | (static_cast<uint32_t>(x & 0xFF) << 16) |
                     (static_cast<uint32_t>(y & 0xFF) << 8) |
                     static_cast<uint32_t>((x >> 8) | ((y >> 8) << 4));
        }
    }
    cairo_surface_mark_dirty(s);
    std::string png = tk::EncodeImagePng(image);
    tk::FreeImage(image);
    return png;
}

uint32_t PixelAt(int image, int x, int y) {
    cairo_surface_t* s = tk::ImageSurface(image);
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    return reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(s))[x] &
           0xFFFFFFu;
}

uint32_t PositionColour(int x, int y) {
    return (static_cast<uint32_t>(x & 0xFF) << 16) | (static_cast<uint32_t>(y & 0xFF) << 8) |
           static_cast<uint32_t>((x >> 8) | ((y >> 8) << 4));
}

class ScreenshotTest : public testsupport::LoggerStubTest {
  protected:
    void SetUp() override {
        LoggerStubTest::SetUp();
        if (TempDirectoryPath().empty()) {
            ASSERT_TRUE(MakeTemporaryDirectory4HalvikPbi());
        }
        fixture_ = dir_ + "/fixture.png";
        testsupport::WriteFile(fixture_, PositionPicturePng());
    }
    // A scrot that notes whether its file existed before it ran, then runs `action`.
    void StubScrot(const std::string& action) {
        testsupport::WriteStubProgram(
            dir_, "scrot", "[ -e \"$3\" ] && echo stale >> '" + dir_ + "/stale'\n" + action);
    }
    std::string Shot() const { return TempDirectoryPath() + "/MakeScreenshot.png"; }
    bool LoggedWarning(const std::string& text) const {
        for (const auto& call : LoggerCalls())
            if (!call.empty() && call.back().find(text) != std::string::npos) return true;
        return false;
    }
    std::string fixture_;
};

TEST_F(ScreenshotTest, StubPhotographIsLoadedCutAndRemoved) {
    StubScrot("cp '" + fixture_ + "' \"$3\"");
    testsupport::WriteFile(Shot(), "stale");
    int64_t image = MakeScreenshot(-1, 10, 20, 30, 40);
    ASSERT_GT(image, 0);
    EXPECT_EQ(tk::ImageWidth(image), 600);
    EXPECT_EQ(tk::ImageHeight(image), 420);
    EXPECT_EQ(PixelAt(image, 0, 0), PositionColour(10, 20));
    EXPECT_EQ(PixelAt(image, 599, 419), PositionColour(609, 439));
    tk::FreeImage(image);

    auto calls = testsupport::ReadStubCalls(dir_, "scrot");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (std::vector<std::string>{"-z", "-b", Shot()}));
    EXPECT_FALSE(fs::exists(dir_ + "/stale")) << "a stale photograph must go before scrot runs";
    EXPECT_FALSE(fs::exists(Shot()));
}

TEST_F(ScreenshotTest, UncutPhotographKeepsTheWholeScreen) {
    StubScrot("cp '" + fixture_ + "' \"$3\"");
    int64_t image = MakeScreenshot(-1, 0, 0, 0, 0);
    ASSERT_GT(image, 0);
    EXPECT_EQ(tk::ImageWidth(image), 640);
    EXPECT_EQ(tk::ImageHeight(image), 480);
    tk::FreeImage(image);
}

// A given image number tells success by the image's handle, never 0, also for the number 0.
TEST_F(ScreenshotTest, AGivenImageNumberReportsSuccessAsNonZeroAlsoForZero) {
    StubScrot("cp '" + fixture_ + "' \"$3\"");
    for (const int64_t number : {0, 5}) {
        for (const int64_t crop : {0, 10}) {
            const int64_t result = MakeScreenshot(number, crop, crop, crop, crop);
            EXPECT_NE(result, 0) << number << " " << crop;
            ASSERT_TRUE(tk::IsImage(static_cast<int>(number))) << number << " " << crop;
            EXPECT_EQ(result, tk::ImageID(static_cast<int>(number)));
            EXPECT_EQ(tk::ImageWidth(static_cast<int>(number)), 640 - 2 * crop);
            tk::FreeImage(static_cast<int>(number));
        }
    }
}

TEST_F(ScreenshotTest, CutsOutsideThePictureGiveNothing) {
    StubScrot("cp '" + fixture_ + "' \"$3\"");
    for (auto m : std::vector<std::array<int64_t, 4>>{
             {0, 0, 700, 0},
             {-1, 0, 0, 0},
             {0, 0, 0, 480},
             {0, -5, 0, 10},
             {640, 0, -1, 0},
             // The ends of 64 bits: no difference of the cut leaves them.
             {INT64_MIN, 0, 0, 0},
             {0, 0, INT64_MIN, 0},
             {0, INT64_MIN, 0, INT64_MIN},
             {INT64_MAX, 0, INT64_MAX, 0},
             {0, INT64_MAX, 0, INT64_MAX},
             {1, 0, INT64_MIN, 0}}) {
        EXPECT_EQ(MakeScreenshot(-1, m[0], m[1], m[2], m[3]), 0)
            << m[0] << "," << m[1] << "," << m[2] << "," << m[3];
    }
    EXPECT_FALSE(fs::exists(Shot()));
}

struct FailureCase {
    const char* name;
    const char* scrot;  // shell text of the stub; nullptr: no scrot at all
    const char* which;  // shell text of a stub "which"; nullptr: the system's
    const char* warning;
};

class ScreenshotFailureTest : public ScreenshotTest,
                              public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ScreenshotFailureTest, GivesNothingAndSaysWhy) {
    const FailureCase& c = GetParam();
    if (c.scrot) StubScrot(c.scrot);
    if (c.which) testsupport::WriteStubProgram(dir_, "which", c.which);
    const char* oldPath = std::getenv("PATH");
    std::string saved = oldPath ? oldPath : "";
    // Without scrot of our own the search path holds only the stubs, so no real one is found.
    if (!c.scrot) setenv("PATH", dir_.c_str(), 1);
    int64_t image = MakeScreenshot(-1, 0, 0, 0, 0);
    setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(image, 0);
    if (c.warning[0]) {
        EXPECT_TRUE(LoggedWarning(c.warning)) << c.name;
    } else {
        for (const auto& call : LoggerCalls())
            EXPECT_EQ(call.back().find("screenshot"), std::string::npos) << c.name;
    }
    EXPECT_FALSE(fs::exists(Shot())) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScreenshotFailureTest,
    ::testing::Values(FailureCase{"which silent", "true", "true", "Missing package 'scrot'!"},
                      FailureCase{"scrot missing", nullptr, "echo /usr/bin/scrot",
                                  "Couldn't make screenshot (a)!"},
                      FailureCase{"writes nothing", "true", nullptr,
                                  "Couldn't make screenshot (b)!"},
                      FailureCase{"writes junk", "echo 'not a png' > \"$3\"", nullptr, ""},
                      // Larger than any photograph of a real screen: not read.
                      FailureCase{"writes a file past 512 MB", "truncate -s 536870913 \"$3\"",
                                  nullptr, "Couldn't make screenshot (b)!"}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

class ScreenshotHandOverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tmp_ = testsupport::MakeTempDir();
        const char* old = std::getenv("TMPDIR");
        savedTmp_ = old ? old : "";
        setenv("TMPDIR", tmp_.c_str(), 1);
        image_ = tk::CreateImage(static_cast<int>(tk::kNone), 30, 20, 0x336699);
    }
    void TearDown() override {
        tk::FreeImage(image_);
        setenv("TMPDIR", savedTmp_.c_str(), 1);
        testsupport::RemoveTree(tmp_);
    }
    std::string tmp_, savedTmp_;
    int image_ = -1;
};

TEST_F(ScreenshotHandOverTest, WrittenOnlyIntoTheUsersOwnFolder) {
    EXPECT_FALSE(SaveScreenshotHandOver(image_)) << "the folder is never created";
    EXPECT_FALSE(fs::exists(tmp_ + "/Zentix"));

    // A link in the folder's place is not the user's folder.
    fs::create_directory(tmp_ + "/elsewhere");
    fs::create_directory_symlink(tmp_ + "/elsewhere", tmp_ + "/Zentix");
    EXPECT_FALSE(SaveScreenshotHandOver(image_));
    EXPECT_TRUE(fs::is_empty(tmp_ + "/elsewhere"));
    fs::remove(tmp_ + "/Zentix");

    fs::create_directory(tmp_ + "/Zentix");
    ASSERT_TRUE(SaveScreenshotHandOver(image_));
    std::string png = testsupport::ReadFile(tmp_ + "/Zentix/pelsan.png");
    int back = tk::CatchImage(static_cast<int>(tk::kNone), png.data(), png.size());
    ASSERT_GT(back, 0);
    EXPECT_EQ(tk::ImageWidth(back), 30);
    EXPECT_EQ(tk::ImageHeight(back), 20);
    tk::FreeImage(back);
    DeleteScreenshotHandOver();
    EXPECT_FALSE(fs::exists(tmp_ + "/Zentix/pelsan.png"));
}

TEST_F(ScreenshotHandOverTest, ALinkInThePicturesPlaceIsReplacedNotFollowed) {
    fs::create_directory(tmp_ + "/Zentix");
    testsupport::WriteFile(tmp_ + "/victim", "keep me");
    fs::create_symlink(tmp_ + "/victim", tmp_ + "/Zentix/pelsan.png");
    ASSERT_TRUE(SaveScreenshotHandOver(image_));
    EXPECT_EQ(testsupport::ReadFile(tmp_ + "/victim"), "keep me");
    EXPECT_FALSE(fs::is_symlink(tmp_ + "/Zentix/pelsan.png"));
    EXPECT_EQ(testsupport::ReadFile(tmp_ + "/Zentix/pelsan.png").substr(1, 3), "PNG");
}

// Anything in the hand-over folder other than the picture: a working file left behind.
std::vector<std::string> OtherThanThePicture(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename() != "pelsan.png") names.push_back(entry.path().filename());
    }
    return names;
}

TEST_F(ScreenshotHandOverTest, AFailedSaveLeavesNoWorkingFile) {
    fs::create_directory(tmp_ + "/Zentix");
    // A folder in the picture's place cannot be replaced by the rename.
    fs::create_directory(tmp_ + "/Zentix/pelsan.png");
    testsupport::WriteFile(tmp_ + "/Zentix/pelsan.png/inside", "x");
    EXPECT_FALSE(SaveScreenshotHandOver(image_));
    EXPECT_EQ(OtherThanThePicture(tmp_ + "/Zentix"), std::vector<std::string>{});
}

// The other user of the swap test: a shell run as uid 65534 that swaps the hand-over folder, once
// it was checked, for a link to a private folder of the user's.
std::string g_swapScript;

void SwapAsAnotherUser() {
    const int status = tk::RunProgramWait(
        {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "sh", "-c", g_swapScript});
    EXPECT_EQ(status, 0) << "the swap failed";
}

TEST_F(ScreenshotHandOverTest, AFolderSwappedAfterItsCheckIsNeverWrittenThrough) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
    // A temporary folder open to everyone, without the sticky bit.
    ASSERT_EQ(chmod(tmp_.c_str(), 0777), 0);
    fs::create_directory(tmp_ + "/Zentix");
    const std::string pictures = testsupport::MakeTempDir("tekavo-pictures");
    testsupport::WriteFile(pictures + "/pelsan.png", "precious");
    g_swapScript = "cd '" + tmp_ + "' && mv Zentix moved && ln -s '" + pictures + "' Zentix";
    const std::string back =
        "rm '" + tmp_ + "/Zentix' && mv '" + tmp_ + "/moved' '" + tmp_ + "/Zentix'";
    testing_hooks::SetScreenshotHandOverCheckedHook(SwapAsAnotherUser);
    const bool saved = SaveScreenshotHandOver(image_);
    testing_hooks::SetScreenshotHandOverCheckedHook(nullptr);
    EXPECT_TRUE(fs::is_symlink(tmp_ + "/Zentix")) << "the swap took place";
    EXPECT_EQ(testsupport::ReadFile(pictures + "/pelsan.png"), "precious");
    EXPECT_EQ(OtherThanThePicture(pictures), std::vector<std::string>{});
    // The picture is in the folder that was checked, wherever it was moved.
    EXPECT_TRUE(saved);
    EXPECT_EQ(testsupport::ReadFile(tmp_ + "/moved/pelsan.png").find("PNG"), 1u);
    ASSERT_EQ(system(back.c_str()), 0);

    // The delete takes the picture from the folder it checked, never through the link.
    testing_hooks::SetScreenshotHandOverCheckedHook(SwapAsAnotherUser);
    DeleteScreenshotHandOver();
    testing_hooks::SetScreenshotHandOverCheckedHook(nullptr);
    EXPECT_TRUE(fs::is_symlink(tmp_ + "/Zentix")) << "the swap took place";
    EXPECT_EQ(testsupport::ReadFile(pictures + "/pelsan.png"), "precious");
    EXPECT_FALSE(fs::exists(tmp_ + "/moved/pelsan.png"));
    testsupport::RemoveTree(pictures);
}

// The real program photographs a gadget of one colour: every pixel of the picture has it.
TEST(RealScrot, PhotographsAGadgetOfOneColour) {
    if (system("which scrot >/dev/null 2>&1") != 0) GTEST_SKIP() << "scrot is not installed";
    if (TempDirectoryPath().empty()) {
        ASSERT_TRUE(MakeTemporaryDirectory4HalvikPbi());
    }
    const int window = 7100;
    ASSERT_TRUE(tk::OpenWindow(window, 100, 100, 300, 200, "Shot", tk::WindowSystemMenu));
    int picture = tk::CreateImage(static_cast<int>(tk::kNone), 200, 100, 0x2080C0);
    int gadget = tk::ImageGadget(static_cast<int>(tk::kNone), window, 40, 30, 200, 100, picture);
    // Run the loop until the picture has been drawn on the screen (a generous 20 s at most).
    bool drawn = false, gaveUp = false;
    g_signal_connect_after(tk::GadgetWidget(gadget), "draw",
                           G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer flag) -> gboolean {
                               *static_cast<bool*>(flag) = true;
                               return FALSE;
                           }),
                           &drawn);
    guint limit = g_timeout_add(
        20000,
        +[](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &gaveUp);
    tk::SetActiveWindow(window);
    while (!drawn && !gaveUp) g_main_context_iteration(nullptr, TRUE);
    if (!gaveUp) g_source_remove(limit);
    ASSERT_TRUE(drawn);
    tk::FlushPendingDrawing();
    int64_t shot = MakeScreenshotFromGadget(-1, gadget, 0, 0, 0, 0);
    tk::CloseWindow(window);
    tk::FreeImage(picture);
    ASSERT_GT(shot, 0);
    EXPECT_EQ(tk::ImageWidth(shot), 200);
    EXPECT_EQ(tk::ImageHeight(shot), 100);
    int other = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            if (PixelAt(shot, x, y) != 0x2080C0u) ++other;
    EXPECT_EQ(other, 0);
    tk::FreeImage(shot);
}

}  // namespace
