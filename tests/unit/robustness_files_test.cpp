// Files the program reads that are truncated, binary, huge or edited by hand: the key = value
// reader behind sessions, regex files and preferences, the whole-file decoders, and the layout
// file. Each loads what it can, gives the defaults for the rest and never crashes.
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "foundation/file_reading.h"
#include "gui/autosize.h"
#include "gui/layout_file.h"
#include "platform/files.h"
#include "platform/keyvalue_file.h"
#include "tests/support/logger_stub.h"
#include "tests/support/test_support.h"
#include "tests/unit/autosize_fixture.h"

namespace {

using namespace std::string_literals;

// Bytes of every value, zero bytes and line ends included; the same for the same seed.
std::string Junk(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}

bool ValidUtf8(const std::string& text) {
    return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

class BadFiles : public testsupport::LoggerStubTest {
  protected:
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = dir_ + "/" + name;
        testsupport::WriteFile(path, bytes);
        return path;
    }
};

// ---- key = value files ---------------------------------------------------------------------

struct KeyValueCase {
    const char* name;
    std::string bytes;
    int64_t lineWrap;        // "line_wrap" read with the fallback 5
    std::string showTokens;  // "show_tokens" read with the fallback "none"
};

void PrintTo(const KeyValueCase& c, std::ostream* os) { *os << c.name; }

class BadKeyValueFile : public BadFiles, public ::testing::WithParamInterface<KeyValueCase> {};

TEST_P(BadKeyValueFile, ReadsWhatItCanAndTheFallbacksForTheRest) {
    const KeyValueCase& c = GetParam();
    tk::KeyValueFile file;
    ASSERT_TRUE(file.Open(Write("file.pref", c.bytes)));
    EXPECT_EQ(file.ReadInteger("line_wrap", 5), c.lineWrap);
    EXPECT_EQ(file.ReadString("show_tokens", "none"), c.showTokens);
    EXPECT_EQ(file.ReadInteger("missing", 42), 42);
    for (const tk::KeyValueLine& line : file.Document().Lines()) {
        ASSERT_TRUE(ValidUtf8(line.key) && ValidUtf8(line.value));
    }
    EXPECT_TRUE(file.Close());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadKeyValueFile,
    ::testing::Values(
        KeyValueCase{"Empty", "", 5, "none"}, KeyValueCase{"MarkOnly", "\xEF\xBB\xBF", 5, "none"},
        KeyValueCase{"MarkCutShort",
                     "\xEF\xBB"
                     "line_wrap = 1\nshow_tokens = 1",
                     5, "1"},
        KeyValueCase{"CutInsideAKey", "line_wrap = 1\nshow_to", 1, "none"},
        KeyValueCase{"CutAfterTheEqualsSign", "line_wrap = 1\nshow_tokens =", 1, ""},
        KeyValueCase{"CutInsideACharacter", "\xEF\xBB\xBFshow_tokens = caf\xC3", 5,
                     "caf\xEF\xBF\xBD"},
        KeyValueCase{"Binary", Junk(65536, 7), 5, "none"},
        // A zero byte ends the text of its line.
        KeyValueCase{"ZeroBytes", "line_wrap = 1\0\0\0\nshow_tokens = a\0b\n"s, 1, "a"},
        KeyValueCase{"HandEdited",
                     "; edited\r\n  LINE_WRAP\t=\t  3 lines  \r\nno equals sign\n= orphan\n"
                     "Show_Tokens=yes \t\n[group]\nline_wrap = 9\n",
                     3, "yes"},
        KeyValueCase{"NumbersBeyondSixtyFourBits",
                     "line_wrap = 99999999999999999999999\nshow_tokens = -1", INT64_MAX, "-1"}),
    [](const ::testing::TestParamInfo<KeyValueCase>& info) { return info.param.name; });

TEST_F(BadFiles, AHugeKeyValueFileIsReadWhole) {
    std::string bytes = "\xEF\xBB\xBF\nline_wrap = 1\nshow_tokens = "s;
    bytes += std::string(8u << 20, 'x');
    bytes += "\n";
    for (int i = 0; i < 200000; ++i)
        bytes += "key" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    tk::KeyValueFile file;
    ASSERT_TRUE(file.Open(Write("huge.pref", bytes)));
    EXPECT_EQ(file.ReadInteger("line_wrap", 5), 1);
    EXPECT_EQ(file.ReadString("show_tokens", ""), std::string(8u << 20, 'x'));
    EXPECT_EQ(file.ReadInteger("key199999", 0), 199999);
}

TEST_F(BadFiles, ABinaryKeyValueFileIsRewrittenWithTheNewKeys) {
    const std::string path = Write("binary.pref", Junk(4096, 11));
    tk::KeyValueFile file;
    ASSERT_TRUE(file.OpenForUpdate(path));
    file.WriteInteger("line_wrap", 1);
    ASSERT_TRUE(file.Close());
    tk::KeyValueFile again;
    ASSERT_TRUE(again.Open(path));
    EXPECT_EQ(again.ReadInteger("line_wrap", 0), 1);
}

// ---- whole-file decoding -------------------------------------------------------------------

TEST_F(BadFiles, BinaryFilesDecodeToValidTextInEveryDefaultFormat) {
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        // Odd sizes too, so the two- and four-byte forms end in the middle of a unit.
        const std::string path = Write("junk" + std::to_string(seed), Junk(4096 + seed, seed));
        for (int format : {0, 2, 24, 25}) {
            const std::string text = ReadFile2String(path, format);
            EXPECT_TRUE(ValidUtf8(text)) << seed << " " << format;
            EXPECT_EQ(text.find('\0'), std::string::npos);
        }
    }
    for (const std::string& mark :
         {"\xEF\xBB\xBF"s, "\xFF\xFE"s, "\xFE\xFF"s, "\xFF\xFE\0\0"s, "\0\0\xFE\xFF"s}) {
        for (size_t size : {0u, 1u, 2u, 3u, 4097u}) {
            const std::string path = Write("marked", mark + Junk(size, 3).substr(0, size));
            EXPECT_TRUE(ValidUtf8(ReadFile2String(path, 0)));
        }
    }
    EXPECT_TRUE(LoggerCalls().empty());
}

TEST_F(BadFiles, AHugeFileWithoutLineEndsIsReadWhole) {
    std::string bytes(10u << 20, 'a');
    bytes[5u << 20] = '\xFF';  // one bad byte in the middle
    const std::string text = ReadFile2String(Write("huge.txt", bytes), 2);
    EXPECT_TRUE(ValidUtf8(text));
    EXPECT_EQ(text.size(), bytes.size() + 2);  // the bad byte became U+FFFD
}

// A named pipe without a writer, an endless device and a folder chosen where a file belongs: each
// is refused at once instead of waiting or reading for ever.
TEST_F(BadFiles, PipesDevicesAndFoldersAreRefusedAtOnce) {
    const std::string fifo = dir_ + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, std::string("/dev/zero"), dir_}) {
        std::string data = "old";
        std::string error;
        EXPECT_FALSE(tk::ReadWholeFile(path, data, &error)) << path;
        EXPECT_EQ(data, "") << path;
        EXPECT_EQ(error, "not a regular file") << path;
        EXPECT_EQ(ReadFile2String(path, 2), "") << path;
    }
}

// ---- the layout file -----------------------------------------------------------------------

const std::string kLayoutHeader = "\x41\x53\x47\x20\x01\0\0\0\xA1\0\0\0"s;

std::string I32Bytes(int32_t value) {
    std::string out(4, '\0');
    std::memcpy(out.data(), &value, 4);
    return out;
}

// A record of the file for a desktop of 1920 x 1080.
std::string SizedRecordBytes(const layoutfile::Record& record) {
    return I32Bytes(1920) + I32Bytes(1080) +
           std::string(reinterpret_cast<const char*>(record.data()), record.size());
}

class BadLayoutFile : public autosize_test::LayoutFileTest {
  protected:
    // A start of the workbench over the file, then a pass.
    void Start(const std::string& bytes) {
        testsupport::WriteFile(path_, bytes);
        InitAutosize();
        source_ = MemoryGeometrySource{};
        source_.desktopWidth = 1920;
        source_.desktopHeight = 1080;
        autosize_test::AddWorkbench(source_);
        tk::testing::QueueRequesterAnswer("ok");
        asgLoadLayout(path_);
        RegisterMainWindowLayout();
        Pass(1);
    }
    // The record the workbench would store for a window or gadget as designed, with its
    // geometry replaced.
    static layoutfile::Record EditedRecord(int64_t parent, uint8_t kind, int64_t gadget,
                                           AutosizeGeometry geometry, AutosizeGeometry parentNow) {
        AutosizeEntry entry;
        entry.parent = parent;
        entry.kind = kind;
        entry.gadget = gadget;
        entry.gadgetBase = entry.gadgetLast = entry.gadgetNow = geometry;
        entry.parentBase = entry.parentLast = entry.parentNow = parentNow;
        return layoutfile::EncodeRecord(entry);
    }
    static bool Sane(const AutosizeGeometry& g) {
        for (float v : {g.x, g.y, g.width, g.height}) {
            if (!std::isfinite(v) || std::fabs(v) > 2e9f) return false;
        }
        return true;
    }
    void ExpectSaneGeometry() {
        EXPECT_TRUE(Sane(source_.WindowGeometry(0)));
        for (const autosize_test::DesignGadget& g : autosize_test::MainWindowDesign()) {
            EXPECT_TRUE(Sane(source_.GadgetGeometry(g.gadget))) << g.gadget;
        }
    }
};

TEST_F(BadLayoutFile, BinaryRecordsAfterAGoodHeaderPlaceNothingOutOfRange) {
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        std::string bytes = kLayoutHeader + "{1920x1080}\x01\x02\n";
        // Junk records that claim this desktop size and gadgets of the workbench.
        for (int i = 0; i < 30; ++i) {
            layoutfile::Record record{};
            const std::string junk = Junk(record.size(), seed * 100 + static_cast<uint32_t>(i));
            std::memcpy(record.data(), junk.data(), record.size());
            record[8] = static_cast<uint8_t>(i % 2);
            for (int b = 0; b < 8; ++b) record[9 + b] = b == 0 ? static_cast<uint8_t>(i % 24) : 0;
            bytes += SizedRecordBytes(record);
        }
        Start(bytes + Junk(100, seed));  // and a last record cut short
        ExpectSaneGeometry();
    }
}

TEST_F(BadLayoutFile, HandEditedValuesThatAreNoNumbersOrHugeStayInRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const AutosizeGeometry window{392, 141, 800, 600, 0};
    std::string bytes = kLayoutHeader + "{1920x1080}\x01\x02\n";
    bytes +=
        SizedRecordBytes(EditedRecord(0, 1, 0, {nan, inf, -inf, 1e30f, 0}, {0, 0, 1920, 1080, 0}));
    bytes += SizedRecordBytes(EditedRecord(0, 1, 3, {1e38f, -1e38f, nan, -5, 0}, window));
    bytes += SizedRecordBytes(EditedRecord(0, 1, 13, {10, 10, 100, 100, 0}, {nan, nan, 0, 0, 0}));
    Start(bytes);
    ExpectSaneGeometry();
    // The window is made larger: the shares work on whatever the records held.
    source_.ResizeWindowBy(0, 100, 100);
    Pass(1);
    ExpectSaneGeometry();
}

TEST_F(BadLayoutFile, AHugeFileLoadsItsRecordsForThisDesktop) {
    std::string bytes = kLayoutHeader + "{1920x1080}\x01" + std::string(1u << 20, 'x') + "\x02\n";
    const AutosizeGeometry window{392, 141, 800, 600, 0};
    for (int i = 0; i < 60000; ++i) {
        bytes += SizedRecordBytes(EditedRecord(0, 1, 100000 + i, {1, 2, 3, 4, 0}, window));
    }
    Start(bytes);
    ExpectSaneGeometry();
    EXPECT_EQ(asgLoadLayout(path_), std::string(1u << 20, 'x'));
    EXPECT_EQ(SavedLayoutRecords.size(), 60000u);
}

}  // namespace
