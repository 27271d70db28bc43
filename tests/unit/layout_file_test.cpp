// The layout file: its bytes, the sections per desktop size, restoring the saved geometry, and
// the files it refuses.
#include "gui/layout_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "tests/support/test_support.h"
#include "tests/unit/autosize_fixture.h"

namespace {

using autosize_test::AutosizeTest;

std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

int32_t I32(const std::string& b, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<uint8_t>(b[at + i])) << (8 * i);
    return static_cast<int32_t>(v);
}

int64_t I64(const std::string& b, size_t at) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= static_cast<uint64_t>(static_cast<uint8_t>(b[at + i])) << (8 * i);
    return static_cast<int64_t>(v);
}

float F32(const std::string& b, size_t at) { return std::bit_cast<float>(I32(b, at)); }

const std::string kHeader = Bytes({0x41, 0x53, 0x47, 0x20, 1, 0, 0, 0, 0xA1, 0, 0, 0});

class LayoutFile : public autosize_test::LayoutFileTest {
  protected:
    // A start of the workbench on a desktop of this size: load, then register.
    void Start(int desktopWidth = 1920, int desktopHeight = 1080) {
        InitAutosize();
        source_ = MemoryGeometrySource{};
        source_.desktopWidth = desktopWidth;
        source_.desktopHeight = desktopHeight;
        autosize_test::AddWorkbench(source_);
        asgLoadLayout(path_);
        RegisterMainWindowLayout();
    }
    // A run: start, resize, save.
    void Run(int desktopWidth, int desktopHeight, float dw = 0, float dh = 0) {
        Start(desktopWidth, desktopHeight);
        Pass();
        source_.ResizeWindowBy(0, dw, dh);
        Pass();
        ASSERT_TRUE(asgSaveLayout(path_, ""));
    }
    std::string File() { return testsupport::ReadFile(path_); }
};

TEST_F(LayoutFile, FirstRunWritesHeaderSectionAndOneRecordPerEntry) {
    Run(1920, 1080, 100, 100);
    std::string b = File();
    std::string line = "{1920x1080}" + Bytes({1, 2}) + "\n";
    ASSERT_EQ(b.size(), 12 + line.size() + 25 * 169);
    EXPECT_EQ(b.substr(0, 12), kHeader);
    EXPECT_EQ(b.substr(12, line.size()), line);

    // The twentieth record is the sample editor's (gadget 3).
    size_t at = 12 + line.size() + 19 * 169;
    EXPECT_EQ(I32(b, at), 1920);
    EXPECT_EQ(I32(b, at + 4), 1080);
    size_t r = at + 8;
    EXPECT_EQ(I64(b, r + 0), 0);  // parent: window 0
    EXPECT_EQ(b[r + 8], 1);       // kind: window
    EXPECT_EQ(I64(b, r + 9), 3);  // gadget
    // gadget base, last, now
    EXPECT_EQ(F32(b, r + 17), 10);
    EXPECT_EQ(F32(b, r + 17 + 4), 335);
    EXPECT_EQ(F32(b, r + 17 + 8), 365);
    EXPECT_EQ(F32(b, r + 17 + 12), 210);
    EXPECT_EQ(I64(b, r + 17 + 16), 0);
    EXPECT_EQ(F32(b, r + 41 + 4), 385);
    EXPECT_EQ(F32(b, r + 65 + 4), 385);
    EXPECT_EQ(F32(b, r + 65 + 8), 415);
    EXPECT_EQ(F32(b, r + 65 + 12), 260);
    // parent base, last, now
    EXPECT_EQ(F32(b, r + 89 + 0), 392);
    EXPECT_EQ(F32(b, r + 89 + 8), 800);
    EXPECT_EQ(F32(b, r + 113 + 8), 900);
    EXPECT_EQ(F32(b, r + 137 + 0), 392);
    EXPECT_EQ(F32(b, r + 137 + 4), 141);
    EXPECT_EQ(F32(b, r + 137 + 8), 900);
    EXPECT_EQ(F32(b, r + 137 + 12), 700);
    EXPECT_EQ(I64(b, r + 137 + 16), 0);
    // The last record is the cheat sheet's scroll area.
    EXPECT_EQ(I64(b, 12 + line.size() + 24 * 169 + 8 + 9), 1015);
    EXPECT_FALSE(testsupport::ReadFile(path_ + ".wrk").size());
}

TEST_F(LayoutFile, ASecondDesktopSizeAddsItsSectionAndKeepsTheFirst) {
    Run(1920, 1080, 100, 100);
    std::string first = File();
    Run(1280, 1024);
    // The new size found no record: its window kept the default size.
    EXPECT_EQ(source_.WindowGeometry(0).width, 800);
    std::string b = File();
    std::string line = "{1280x1024}" + Bytes({1, 2}) + "{1920x1080}" + Bytes({1, 2}) + "\n";
    ASSERT_EQ(b.size(), 12 + line.size() + 50 * 169);
    EXPECT_EQ(b.substr(12, line.size()), line);
    // The records of 1920 x 1080 first, unchanged, then the new ones.
    size_t oldRecords = first.size() - (first.find('\n') + 1);
    EXPECT_EQ(b.substr(12 + line.size(), oldRecords), first.substr(first.find('\n') + 1));
    EXPECT_EQ(I32(b, 12 + line.size() + 25 * 169), 1280);

    Run(1920, 1080);
    EXPECT_EQ(source_.WindowGeometry(0).width, 900);
    EXPECT_EQ(source_.WindowGeometry(0).height, 700);
    EXPECT_EQ(Gadget(3), (AutosizeGeometry{10, 385, 415, 260, 0}));
    std::string again = File();
    EXPECT_EQ(again.substr(12, line.size()), line);
    EXPECT_EQ(I32(again, 12 + line.size()), 1280);  // the other size's records come first now
}

TEST_F(LayoutFile, ADesktopDifferingInOneDimensionLoadsNothing) {
    Run(1920, 1080, 100, 100);
    for (auto [w, h] : {std::pair{1920, 1200}, std::pair{1600, 1080}}) {
        InitAutosize();
        source_.desktopWidth = w;
        source_.desktopHeight = h;
        asgLoadLayout(path_);
        EXPECT_TRUE(SavedLayoutRecords.empty()) << w << "x" << h;
    }
    InitAutosize();
    source_.desktopWidth = 1920;
    source_.desktopHeight = 1080;
    asgLoadLayout(path_);
    EXPECT_EQ(SavedLayoutRecords.size(), 25u);
}

TEST_F(LayoutFile, TheCallersTextIsStoredPerDesktopSize) {
    InitAutosize();
    source_.desktopWidth = 800;
    source_.desktopHeight = 600;
    std::string text = "two\nlines\r with \x01 and \x02";
    ASSERT_TRUE(asgSaveLayout(path_, text));
    EXPECT_NE(
        File().find("{800x600}\x01two{chr(10)}lines{chr(13)} with {chr(1)} and {chr(2)}\x02\n"),
        std::string::npos);
    source_.desktopWidth = 1024;
    source_.desktopHeight = 768;
    ASSERT_TRUE(asgSaveLayout(path_, "other"));
    EXPECT_EQ(asgLoadLayout(path_), "other");
    source_.desktopWidth = 800;
    source_.desktopHeight = 600;
    EXPECT_EQ(asgLoadLayout(path_), text);
    source_.desktopWidth = 640;  // unknown size: the first section's text
    EXPECT_EQ(asgLoadLayout(path_), "other");
}

struct BadFile {
    const char* name;
    std::string bytes;
};

void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

class RefusedFile : public LayoutFile, public ::testing::WithParamInterface<BadFile> {};

TEST_P(RefusedFile, GivesTheMessageAndDefaults) {
    testsupport::WriteFile(path_, GetParam().bytes);
    tk::testing::QueueRequesterAnswer("ok");
    EXPECT_EQ(asgLoadLayout(path_), "");
    EXPECT_TRUE(SavedLayoutRecords.empty());
    const auto& shown = tk::testing::ShownRequesters();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "AutosizeGadget");
    EXPECT_EQ(shown[0].text,
              "Saved layout \"" + path_ + "\" is not compatible!\nUsing defaults ...");

    // The next save replaces the file and keeps nothing of it.
    ASSERT_TRUE(asgSaveLayout(path_, ""));
    EXPECT_EQ(File(), kHeader + "{1920x1080}" + Bytes({1, 2}) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    LayoutFile, RefusedFile,
    ::testing::Values(
        BadFile{"magic", Bytes({0x41, 0x53, 0x47, 0x21, 1, 0, 0, 0, 0xA1, 0, 0, 0}) + "\n"},
        BadFile{"version", Bytes({0x41, 0x53, 0x47, 0x20, 2, 0, 0, 0, 0xA1, 0, 0, 0}) + "\n"},
        BadFile{"recordSize", Bytes({0x41, 0x53, 0x47, 0x20, 1, 0, 0, 0, 0xA9, 0, 0, 0}) + "\n"},
        BadFile{"shortHeader", Bytes({0x41, 0x53, 0x47, 0x20, 1, 0})}, BadFile{"empty", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LayoutFile, AMissingFileIsNoError) {
    EXPECT_EQ(asgLoadLayout(path_), "");
    EXPECT_TRUE(tk::testing::ShownRequesters().empty());
    EXPECT_TRUE(SavedLayoutRecords.empty());
}

// Something that is not a layout file in its place (a named pipe, which would block the start;
// a device, which never ends; a file far too large) gives the defaults without a question. The
// end saves a sound file in place of the huge one; a pipe or a device is never replaced.
TEST_F(LayoutFile, APipeADeviceOrAHugeFileInItsPlaceGivesTheDefaults) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        bool replaced;  // by the save: a regular file is, a pipe or a device never
    } cases[] = {
        {"named pipe", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, false},
        {"link to /dev/zero",
         [](const std::string& p) { ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0); }, false},
        {"huge file",
         [](const std::string& p) {
             testsupport::WriteFile(p, kHeader);
             ASSERT_EQ(truncate(p.c_str(), 40 << 20), 0);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unlink(path_.c_str());
        c.make(path_);
        tk::testing::ClearShownRequesters();
        EXPECT_EQ(asgLoadLayout(path_), "");
        EXPECT_TRUE(SavedLayoutRecords.empty());
        EXPECT_TRUE(tk::testing::ShownRequesters().empty());
        struct stat before {};
        ASSERT_EQ(lstat(path_.c_str(), &before), 0);
        EXPECT_EQ(asgSaveLayout(path_, ""), c.replaced);
        struct stat st {};
        ASSERT_EQ(lstat(path_.c_str(), &st), 0);
        if (!c.replaced) {
            EXPECT_EQ(st.st_mode, before.st_mode);
            continue;
        }
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(File(), kHeader + "{1920x1080}" + Bytes({1, 2}) + "\n");
    }
}

TEST_F(LayoutFile, ARecordCutShortIsDropped) {
    Run(1920, 1080);
    std::string b = File();
    testsupport::WriteFile(path_, b.substr(0, b.size() - 100));
    InitAutosize();
    asgLoadLayout(path_);
    EXPECT_EQ(SavedLayoutRecords.size(), 24u);
    EXPECT_EQ(SavedLayoutRecords.count(1015), 0u);
}

// The file is replaced by renaming a complete working file over it, so a reader never finds
// half of it; when the working file cannot be made, the old file stays.
TEST_F(LayoutFile, IsReplacedWholeByRenamingTheWorkingFile) {
    Run(1920, 1080);
    struct stat before {};
    ASSERT_EQ(stat(path_.c_str(), &before), 0);
    ASSERT_TRUE(asgSaveLayout(path_, "new"));
    struct stat after {};
    ASSERT_EQ(stat(path_.c_str(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_NE(access((path_ + ".wrk").c_str(), F_OK), 0);

    std::string saved = File();
    ASSERT_EQ(mkdir((path_ + ".wrk").c_str(), 0700), 0);  // the working file cannot be made
    EXPECT_FALSE(asgSaveLayout(path_, "other"));
    EXPECT_EQ(File(), saved);
}

TEST_F(LayoutFile, AMaximizedWindowIsSavedWithItsNormalGeometryAndOpensMaximized) {
    Run(1920, 1080);
    Start();
    // Maximized: the window is large now, its normal geometry is the last one it had.
    source_.PlaceWindow(0, 400, 150, 820, 640);
    source_.windows[0].geometry = {0, 0, 1920, 1040, tk::WindowMaximized};
    Pass();
    ASSERT_TRUE(asgSaveLayout(path_, ""));

    Start();
    AutosizeGeometry w = source_.WindowGeometry(0);
    EXPECT_EQ(w.state, tk::WindowMaximized);
    AutosizeGeometry normal = source_.WindowNormalGeometry(0);
    EXPECT_EQ(normal.x, 400);
    EXPECT_EQ(normal.y, 150);
    EXPECT_EQ(normal.width, 820);
    EXPECT_EQ(normal.height, 640);
}

TEST_F(LayoutFile, AWindowClosedMinimizedIsStoredAsNormal) {
    Run(1920, 1080);
    source_.windows[0].geometry.state = tk::WindowMinimized;
    ASSERT_TRUE(asgSaveLayout(path_, ""));
    Start();
    EXPECT_EQ(source_.WindowGeometry(0).state, tk::WindowNormal);
}

// A record must belong to the same container as the registered gadget: an edited or stale file
// cannot move the sample editor into the cheat-sheet window's coordinates.
TEST_F(LayoutFile, ARecordOfAnotherParentOrKindIsIgnored) {
    for (auto [parent, kind] : {std::pair<int64_t, uint8_t>{1000, 1}, {0, 0}}) {
        AutosizeEntry stranger;
        stranger.parent = parent;
        stranger.kind = kind;
        stranger.gadget = 3;
        stranger.gadgetBase = stranger.gadgetLast = stranger.gadgetNow = {1, 2, 30, 40, 0};
        stranger.parentBase = stranger.parentLast = stranger.parentNow = {5, 6, 700, 500, 0};
        layoutfile::Contents c;
        c.sectionLine = layoutfile::Section(1920, 1080, "");
        c.records.push_back({1920, 1080, layoutfile::EncodeRecord(stranger)});
        testsupport::WriteFile(path_, layoutfile::Serialize(c));

        Start();
        EXPECT_TRUE(SavedLayoutRecords.empty());
        EXPECT_EQ(Gadget(3), (AutosizeGeometry{10, 335, 365, 210, 0})) << parent;
        EXPECT_EQ(source_.WindowGeometry(1000).width, 400);
        EXPECT_EQ(source_.WindowGeometry(0).width, 800);
        EXPECT_TRUE(RestoredLayoutWindows.empty());
    }
}

TEST_F(LayoutFile, RemovedForPreferencesOfBuildsBefore60) {
    const char* home = std::getenv("HOME");
    std::string oldHome = home ? home : "";
    testsupport::SetHome(dir_);
    for (auto [build, kept] : {std::pair{0, false}, {59, false}, {60, true}, {61, true}}) {
        testsupport::WriteFile(path_, "x");
        RemoveLayoutFileOfOldBuild(build);
        EXPECT_EQ(access(path_.c_str(), F_OK) == 0, kept) << build;
    }
    testsupport::SetHome(oldHome);
}

TEST(LayoutCodec, RecordRoundTripsEveryField) {
    AutosizeEntry e;
    e.parent = -2;
    e.kind = 0;
    e.gadget = 0x0102030405060708;
    e.gadgetBase = {1.5f, -2, 3, 4, 5};
    e.gadgetLast = {6, 7, 8, 9, -10};
    e.gadgetNow = {11, 12, 13, 14, 15};
    e.parentBase = {16, 17, 18, 19, 20};
    e.parentLast = {21, 22, 23, 24, 25};
    e.parentNow = {26, 27, 28, 29, 2};
    layoutfile::Record r = layoutfile::EncodeRecord(e);
    EXPECT_EQ(r[9], 0x08);  // little-endian
    EXPECT_EQ(r[16], 0x01);
    AutosizeEntry back;
    layoutfile::DecodeRecord(r, back);
    EXPECT_EQ(back.parent, e.parent);
    EXPECT_EQ(back.kind, e.kind);
    EXPECT_EQ(back.gadget, e.gadget);
    EXPECT_EQ(back.gadgetBase, e.gadgetBase);
    EXPECT_EQ(back.gadgetLast, e.gadgetLast);
    EXPECT_EQ(back.gadgetNow, e.gadgetNow);
    EXPECT_EQ(back.parentBase, e.parentBase);
    EXPECT_EQ(back.parentLast, e.parentLast);
    EXPECT_EQ(back.parentNow, e.parentNow);
}

TEST(LayoutCodec, SectionLines) {
    using layoutfile::MergeSection;
    using layoutfile::SectionText;
    std::string a = layoutfile::Section(1920, 1080, "a");
    std::string b = layoutfile::Section(1280, 1024, "b");
    EXPECT_EQ(MergeSection("", 1920, 1080, "a"), a);
    EXPECT_EQ(MergeSection(a, 1280, 1024, "b"), b + a);
    EXPECT_EQ(MergeSection(b + a, 1920, 1080, "new"), b + layoutfile::Section(1920, 1080, "new"));
    EXPECT_EQ(SectionText(b + a, 1920, 1080), "a");
    EXPECT_EQ(SectionText(b + a, 1280, 1024), "b");
    EXPECT_EQ(SectionText(b + a, 1, 1), "b");
    EXPECT_EQ(SectionText("", 1, 1), "");
    EXPECT_EQ(layoutfile::Unescape(layoutfile::Escape("\n\r\x01\x02{}")), "\n\r\x01\x02{}");
}

}  // namespace
