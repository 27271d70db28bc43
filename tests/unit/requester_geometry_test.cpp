// The requesters' geometry file: line rules, key and value, and reading the file.
#include "gui/requester_geometry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "tests/support/test_support.h"

namespace {

using requester_geometry::Entries;

// One row of the parse table: the label names the row in failure output, bytes is the file content
// and expected is what Parse must return.
struct ParseCase {
    const char* label;
    std::string bytes;
    Entries expected;
};

TEST(RequesterGeometryTest, ParsesLinesByTheirRules) {
    // The key/value separator is the single byte 0x01, and the count-and-char constructor makes a
    // one-byte string to join around.
    const std::string s(1, '\x01');
    // The rows trace the rules. The key is the text before the first separator and the value runs
    // to the next one. A line without a separator has an empty value, a blank line still yields an
    // entry with an empty key, and a later duplicate key overwrites the earlier one.
    const ParseCase cases[] = {
        {"plain", "k" + s + "1,2,3,4\n", {{"k", "1,2,3,4"}}},
        {"no separator", "lonely\n", {{"lonely", ""}}},
        {"three separators", "k" + s + "v" + s + "w" + s + "x\n", {{"k", "v"}}},
        {"empty line", "a" + s + "1\n\nb" + s + "2\n", {{"a", "1"}, {"", ""}, {"b", "2"}}},
        {"repeated key keeps the later value", "k" + s + "1\nk" + s + "2\n", {{"k", "2"}}},
        {"last line without LF", "a" + s + "1\nb" + s + "2", {{"a", "1"}, {"b", "2"}}},
        {"empty file", "", {}},
    };
    for (const ParseCase& c : cases)
        EXPECT_EQ(requester_geometry::Parse(c.bytes), c.expected) << c.label;
}

TEST(RequesterGeometryTest, SerializesOneLinePerEntryAndReadsItBack) {
    Entries entries{{"/bin/x-Geo-1280-1024", "1,2,300,400"}, {"/bin/x-Geo-640-480", "5,6,7,8"}};
    std::string bytes = requester_geometry::Serialize(entries);
    // The literal is split after each \x01 because a hex escape swallows every following hex
    // digit, so "\x011" would not be the separator followed by '1'.
    EXPECT_EQ(bytes,
              "/bin/x-Geo-1280-1024\x01"
              "1,2,300,400\n/bin/x-Geo-640-480\x01"
              "5,6,7,8\n");
    // Parsing the serialized bytes gives back exactly the entries that were serialized.
    EXPECT_EQ(requester_geometry::Parse(bytes), entries);
}

TEST(RequesterGeometryTest, KeyJoinsProgramNameAndDesktops) {
    // The parts are joined with '-', and each desktop's width-height pair is joined to the next
    // with '+'. With no desktops, the key ends in a bare '-'.
    EXPECT_EQ(requester_geometry::Key("/usr/bin/tekavo", "Geo", {{1920, 1080}}),
              "/usr/bin/tekavo-Geo-1920-1080");
    EXPECT_EQ(requester_geometry::Key("/p", "UpdateNews", {{1920, 1080}, {1280, 1024}}),
              "/p-UpdateNews-1920-1080+1280-1024");
    EXPECT_EQ(requester_geometry::Key("/p", "N", {}), "/p-N-");
}

TEST(RequesterGeometryTest, ValueFieldsAreLeadingNumbersClamped) {
    struct Case {
        const char* value;
        requester_geometry::Geometry expected;
    };
    // Each field keeps only its leading number. Missing fields and non-numbers give 0, a fifth
    // field is dropped and "7px" gives 7. Any value beyond the 16-bit signed range is clamped, so
    // 40000 becomes 32767 and -40000 becomes -32768.
    const Case cases[] = {
        {"10,20,300,400", {10, 20, 300, 400}},
        {"1,2", {1, 2, 0, 0}},
        {"a,b,c,d", {0, 0, 0, 0}},
        {"", {0, 0, 0, 0}},
        {"-5,7px,12,13,99", {-5, 7, 12, 13}},
        {"99999999999,-99999999999,5,5", {32767, -32768, 5, 5}},
        {"99999999999999999999999,0,40000,-40000", {32767, 0, 32767, -32768}},
    };
    for (const Case& c : cases) {
        requester_geometry::Geometry g = requester_geometry::ParseValue(c.value);
        EXPECT_EQ(g.x, c.expected.x) << c.value;
        EXPECT_EQ(g.y, c.expected.y) << c.value;
        EXPECT_EQ(g.width, c.expected.width) << c.value;
        EXPECT_EQ(g.height, c.expected.height) << c.value;
    }
    // FormatValue writes the four fields comma-separated, in the order ParseValue reads them.
    EXPECT_EQ(requester_geometry::FormatValue({-3, 4, 250, 260}), "-3,4,250,260");
}

TEST(RequesterGeometryTest, ReadingAMissingFileCreatesItEmptyAndAFolderIsNotRead) {
    const std::string dir = testsupport::MakeTempDir();
    const std::string path = dir + "/Geometry";
    // The stale entry must be cleared by reading the newly created, empty file.
    Entries entries{{"stale", "1"}};
    ASSERT_TRUE(requester_geometry::ReadFile(path, entries));
    EXPECT_TRUE(entries.empty());
    // The string starts non-empty so the check proves the file was really created and is empty.
    std::string bytes = "x";
    ASSERT_TRUE(tk::ReadWholeFile(path, bytes));
    EXPECT_EQ(bytes, "");

    ASSERT_TRUE(tk::WriteWholeFile(path, "k\x01v\n"));
    ASSERT_TRUE(requester_geometry::ReadFile(path, entries));
    EXPECT_EQ(entries, (Entries{{"k", "v"}}));

    // A folder in the file's place can be neither read nor replaced: nothing is read.
    entries = {{"kept", "1"}};
    // The read fails, and the caller's entries are left exactly as they were.
    EXPECT_FALSE(requester_geometry::ReadFile(dir, entries));
    EXPECT_EQ(entries, (Entries{{"kept", "1"}}));
    testsupport::RemoveTree(dir);
}

// A file larger than any geometry file (1 MB) is neither read nor written; one at the bound is
// read.
TEST(RequesterGeometryTest, AFileLargerThanAnyGeometryFileIsNotRead) {
    const std::string dir = testsupport::MakeTempDir();
    const std::string path = dir + "/Geometry";
    // A file of exactly 2^20 = 1048576 bytes is read, but one byte more is refused. truncate pads
    // the four written bytes with zero bytes up to each size.
    for (const off_t size : {off_t{1} << 20, (off_t{1} << 20) + 1}) {
        SCOPED_TRACE(size);
        ASSERT_TRUE(tk::WriteWholeFile(path, "k\x01v\n"));
        ASSERT_EQ(truncate(path.c_str(), size), 0);
        Entries entries{{"kept", "1"}};
        const bool read = requester_geometry::ReadFile(path, entries);
        EXPECT_EQ(read, size == off_t{1} << 20);
        if (read) {
            EXPECT_EQ(entries.at("k"), "v");
        } else {
            EXPECT_EQ(entries, (Entries{{"kept", "1"}}));
        }
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        // The size is unchanged in both cases, so ReadFile neither rewrote nor shortened the file.
        EXPECT_EQ(st.st_size, size);
    }
    testsupport::RemoveTree(dir);
}

}  // namespace
