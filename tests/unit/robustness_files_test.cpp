// Files the program reads that are truncated, binary, huge or edited by hand: the key = value
// reader behind sessions, regex files and preferences, the whole-file decoders, and the layout
// file. Each loads what it can, gives the defaults for the rest and never crashes.
#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>

#include "foundation/file_reading.h"
#include "gui/autosize.h"
#include "gui/layout_file.h"
#include "gui/requester_geometry.h"
#include "platform/files.h"
#include "platform/keyvalue_file.h"
#include "platform/process_facts.h"
#include "tests/support/file_kinds.h"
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

TEST_F(BadLayoutFile, SavedOnlyIntoARegularFileOrANewOne) {
    const std::string logs = testsupport::MakeTempDir();
    testsupport::WriteStubProgram(logs, "logger");
    testsupport::PrependPath(logs);
    int index = 0;
    for (const testsupport::FileKind& kind : testsupport::FileKinds()) {
        SCOPED_TRACE(kind.name);
        const std::string path = dir_ + "/kind" + std::to_string(index) + ".layout";
        const std::string scratch = dir_ + "/scratch" + std::to_string(index++);
        ASSERT_EQ(mkdir(scratch.c_str(), 0700), 0);
        if (!testsupport::MakeFileKind(kind.name, path, scratch, "old")) continue;
        InitAutosize();
        source_ = MemoryGeometrySource{};
        source_.desktopWidth = 1920;
        source_.desktopHeight = 1080;
        autosize_test::AddWorkbench(source_);
        RegisterMainWindowLayout();
        Pass(1);
        const std::string before = testsupport::DescribeFile(path);
        EXPECT_EQ(asgSaveLayout(path, ""), kind.writable);
        const std::string after = testsupport::DescribeFile(path);
        if (kind.writable) {
            const std::string written = testsupport::ReadFile(path);
            EXPECT_EQ(after, testsupport::WrittenThrough(before, written));
            EXPECT_EQ(written.substr(0, 4), "ASG ");
        } else {
            EXPECT_EQ(after, before);
        }
        FlushSystemLog();
        EXPECT_EQ(testsupport::EntriesNaming(testsupport::ReadStubCalls(logs, "logger"), 0, path),
                  kind.writable ? 0u : 1u);
    }
    testsupport::RemoveTree(logs);
}

// ---- where the program writes --------------------------------------------------------------

// Every writer over every kind of thing its file name may stand for: a write lands in a regular
// file or a new one, through links; a pipe, a device, a folder or an endless chain of links
// stays as it was, and the writer says so.
class WriteTargets : public BadFiles {
  protected:
    // Runs write over every kind, each in a folder of its own, the regular file holding
    // "k = old\n"; write returns whether it reported success, and leaves written in the file
    // when it wrote. Returns the paths, in the order of the kinds.
    std::vector<std::string> ForEveryKind(const std::string& written,
                                          const std::function<bool(const std::string&)>& write) {
        std::vector<std::string> paths;
        for (const testsupport::FileKind& kind : testsupport::FileKinds()) {
            SCOPED_TRACE(kind.name);
            const std::string folder = dir_ + "/kind" + std::to_string(folders_++);
            const std::string scratch = folder + "-scratch";
            EXPECT_EQ(mkdir(folder.c_str(), 0700), 0);
            EXPECT_EQ(mkdir(scratch.c_str(), 0700), 0);
            const std::string path = folder + "/file";
            paths.push_back(path);
            if (!testsupport::MakeFileKind(kind.name, path, scratch, "k = old\n")) {
                EXPECT_NE(geteuid(), 0u) << "only a device node may need root";
                continue;
            }
            const std::string before = testsupport::DescribeFile(path);
            EXPECT_EQ(write(path), kind.writable);
            const std::string after = testsupport::DescribeFile(path);
            if (kind.writable) {
                EXPECT_EQ(after, testsupport::WrittenThrough(before, written));
            } else {
                EXPECT_EQ(after, before);
            }
        }
        return paths;
    }
    // The warnings logged since the last call that name path.
    size_t WarningsNaming(const std::string& path) {
        const auto calls = LoggerCalls();
        const size_t n = testsupport::EntriesNaming(calls, seenLogCalls_, path);
        seenLogCalls_ = calls.size();
        return n;
    }
    int folders_ = 0;
    size_t seenLogCalls_ = 0;
};

TEST_F(WriteTargets, WholeFiles) {
    std::vector<std::string> errors;
    ForEveryKind("new", [&](const std::string& path) {
        std::string error;
        const bool written = tk::WriteWholeFile(path, "new", &error);
        errors.push_back(error);
        return written;
    });
    // In the order of the kinds; a device node is made only by root.
    std::vector<std::string> expected = {"", "", "", "", "it is a pipe", "it is a pipe"};
    if (geteuid() == 0) expected.insert(expected.end(), {"it is a device", "it is a device"});
    expected.insert(expected.end(), {"it is a folder", "it is a folder", "its links do not end"});
    EXPECT_EQ(errors, expected);
}

TEST_F(WriteTargets, KeyValueFilesCreatedAnewAndRewritten) {
    // Created anew: the preferences. Rewritten: sessions and regex files.
    for (bool rewrite : {false, true}) {
        SCOPED_TRACE(rewrite ? "rewritten" : "created anew");
        ForEveryKind("\xEF\xBB\xBF\nk = v\n", [&](const std::string& path) {
            tk::KeyValueFile file;
            if (!(rewrite ? file.OpenForUpdate(path) : file.Create(path))) return false;
            file.WriteString("k", "v");
            return file.Close();
        });
    }
}

TEST_F(WriteTargets, RequesterGeometryFiles) {
    // The requesters' sequence on closing: read the file (a missing one is made), then write it.
    ForEveryKind("k\x01v\n", [&](const std::string& path) {
        requester_geometry::Entries entries;
        const bool read = requester_geometry::ReadFile(path, entries);
        // A refused file is named in the log, once.
        EXPECT_EQ(WarningsNaming(path), read ? 0u : 1u);
        if (!read) return false;
        entries.clear();
        entries["k"] = "v";
        return tk::WriteWholeFile(path, requester_geometry::Serialize(entries));
    });
}

// Working files that a kill left beside a file: only those of our naming, owned by this user,
// regular, and older than the running program go, at the next write of that file.
TEST_F(WriteTargets, LeftoversOfCutShortWritesGoAtTheNextWrite) {
    const std::string folder = dir_ + "/left";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string file = folder + "/default.session";
    testsupport::WriteFile(file, "k = old\n");
    const int64_t start = tk::ProgramStartTimeNs();
    struct Leftover {
        const char* name;
        int64_t ageNs;  // mtime relative to the program's start
        bool goes;
        bool otherUser = false;
        bool link = false;
    };
    constexpr int64_t kHour = 3'600'000'000'000;
    const Leftover leftovers[] = {
        {"default.session.tekavo-save.a1B2c3", -kHour, true},
        {"default.session.tekavo-save.ZZZZZZ", -1'000'000, true},
        // Newer than the program: a save of another instance running now.
        {"default.session.tekavo-save.n3w3r1", kHour, false},
        {"default.session.tekavo-save.0wn3r1", -kHour, false, true},
        {"default.session.tekavo-save.l1nk3d", -kHour, false, false, true},
        // Not our naming: the user's own files, and the names of other writers.
        {"default.session.backup", -kHour, false},
        {"default.session.a1B2c3", -kHour, false},
        {"default.session.tekavo-save.a1B2c", -kHour, false},
        {"default.session.tekavo-save.a1B2c3d", -kHour, false},
        {"default.session.tekavo-save.a1-2c3", -kHour, false},
        {"other.session.tekavo-save.a1B2c3", -kHour, false},
        {"default.session.wrk", -kHour, false},
    };
    for (const Leftover& l : leftovers) {
        const std::string path = folder + "/" + l.name;
        if (l.link) {
            testsupport::WriteFile(dir_ + "/linked", "kept");
            ASSERT_EQ(symlink((dir_ + "/linked").c_str(), path.c_str()), 0);
        } else {
            testsupport::WriteFile(path, "leftover");
        }
        if (l.otherUser && chown(path.c_str(), 65534, 65534) != 0) continue;
        const int64_t at = start + l.ageNs;
        const struct timespec times[2] = {{at / 1'000'000'000, at % 1'000'000'000},
                                          {at / 1'000'000'000, at % 1'000'000'000}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }
    ASSERT_TRUE(tk::WriteWholeFile(file, "new"));
    for (const Leftover& l : leftovers) {
        struct stat st;
        EXPECT_EQ(lstat((folder + "/" + l.name).c_str(), &st) != 0, l.goes) << l.name;
    }
    EXPECT_EQ(testsupport::ReadFile(file), "new");
    EXPECT_EQ(testsupport::ReadFile(dir_ + "/linked"), "kept");
}

}  // namespace
