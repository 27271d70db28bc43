// Whole-file reading with every byte-order mark, caller defaults and UTF-8 declarations; the
// application directory with its legacy-file moves; and the path utilities.
#include "foundation/file_reading.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/callstack.h"
#include "platform/text_formats.h"
#include "tests/support/test_support.h"

namespace {

using namespace std::string_literals;

// One decoding case: the raw file bytes, the default format handed to DecodeFileBytes, and the
// expected UTF-8 text and the mark and declaration flags. The name serves both as the generated
// test name and as the printed value.
struct DecodeCase {
    const char* name;
    std::string bytes;
    int defaultFormat;
    std::string text;
    bool mark;
    bool declaration;
};

// gtest prints a failing parameter by this overload, so a failure shows the case name instead of a
// dump of its bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class DecodeFile : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeFile, ChoosesTheEncodingAndYieldsValidUtf8) {
    const DecodeCase& c = GetParam();
    FileText result = DecodeFileBytes(c.bytes, c.defaultFormat);
    EXPECT_EQ(result.text, c.text);
    EXPECT_EQ(result.markFound, c.mark);
    EXPECT_EQ(result.declarationFound, c.declaration);
}

// kEuro and kSmiley are the UTF-8 forms the cases expect for code points 0x20AC and 0x1F600; kBad
// is what every undecodable piece turns into (a lone surrogate, an odd last byte, a value beyond
// 0x10FFFF, an invalid UTF-8 byte).
const std::string kEuro = "\xE2\x82\xAC";
const std::string kSmiley = "\xF0\x9F\x98\x80";
const std::string kBad = "\xEF\xBF\xBD";

// Cases with the s suffix are std::string literals, so their embedded zero bytes are kept; a plain
// literal would stop at the first zero. Literals are split wherever a hex escape is followed by a
// hex digit, because "\xBFcaf" would be read as one escape. Trace for
// WithoutAnythingEachByteIsACharacter: with default 0 and no mark, bytes C3 and A9 each become one
// character, re-encoded as C3 83 and C2 A9. Defaults 0 and 99 let a declaration switch to UTF-8,
// but 24 does not. The last argument names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeFile,
    ::testing::Values(
        DecodeCase{"Utf8MarkWinsOverDefault",
                   "\xEF\xBB\xBF"
                   "caf\xC3\xA9",
                   25, "caf\xC3\xA9", true, false},
        DecodeCase{"DeclarationMakesUtf8", "<meta charset = \"UtF-8\">\xC3\xA9", 0,
                   "<meta charset = \"UtF-8\">\xC3\xA9", false, true},
        DecodeCase{"XmlEncodingDeclaration", "<?xml encoding='x' encoding=\tutf-8?>\xC3\xA9", 0,
                   "<?xml encoding='x' encoding=\tutf-8?>\xC3\xA9", false, true},
        DecodeCase{"WithoutAnythingEachByteIsACharacter", "caf\xC3\xA9", 0, "caf\xC3\x83\xC2\xA9",
                   false, false},
        DecodeCase{"DefaultUtf8", "caf\xC3\xA9", 2, "caf\xC3\xA9", false, false},
        DecodeCase{"DefaultEightBitIgnoresDeclaration", "charset=utf-8 \xE9", 24,
                   "charset=utf-8 \xC3\xA9", false, false},
        DecodeCase{"UnknownDefaultMayDeclareUtf8", "charset=utf-8 \xC3\xA9", 99,
                   "charset=utf-8 \xC3\xA9", false, true},
        DecodeCase{"DeclarationAfterZeroByteIsNotSeen", "x\0charset=utf-8"s, 0, "x", false, false},
        DecodeCase{"EightBitEndsAtZeroByte", "ab\0cd"s, 0, "ab", false, false},
        DecodeCase{"OnlyAMark", "\xFF\xFE", 0, "", true, false},
        DecodeCase{"Utf16LittleEndianEndsAtZeroUnit",
                   "\xFF\xFE"
                   "a\0\0\0b\0"s,
                   0, "a", true, false},
        DecodeCase{"Utf16DefaultWithoutMark", "a\0b\0"s, 25, "ab", false, false},
        DecodeCase{"Utf16BigEndian", "\xFE\xFF\0a\x20\xAC"s, 0, "a" + kEuro, true, false},
        DecodeCase{"Utf32LittleEndian", "\xFF\xFE\0\0a\0\0\0\xAC\x20\0\0"s, 0, "a" + kEuro, true,
                   false},
        DecodeCase{"Utf32BigEndian", "\0\0\xFE\xFF\0\0\0a\0\x01\xF6\0"s, 0, "a" + kSmiley, true,
                   false},
        DecodeCase{"SurrogatePair", "\xFF\xFE\x3D\xD8\x00\xDE"s, 0, kSmiley, true, false},
        DecodeCase{"LoneSurrogate",
                   "\xFF\xFE\x00\xD8"
                   "a\0"s,
                   0, kBad + "a", true, false},
        DecodeCase{"OddLastByte",
                   "\xFF\xFE"
                   "a\0b"s,
                   0, "a" + kBad, true, false},
        DecodeCase{"Utf32BeyondUnicode", "\0\0\xFE\xFF\0\x11\0\0"s, 0, kBad, true, false},
        DecodeCase{"InvalidUtf8",
                   "\xEF\xBB\xBF"
                   "a\xFF"
                   "b",
                   0, "a" + kBad + "b", true, false}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

// The keyword is matched without regard to case, blanks and CR LF may surround the equals sign,
// and quotes are optional. A colon, a missing keyword, or "utf8" without the hyphen gives no
// match.
TEST(Utf8Declaration, NeedsCharsetOrEncodingBeforeTheEqualsSign) {
    EXPECT_TRUE(FindUtf8Declaration("CHARSET=\"UTF-8\""));
    EXPECT_TRUE(FindUtf8Declaration("charset =\r\n utf-8"));
    EXPECT_FALSE(FindUtf8Declaration("charset: utf-8"));
    EXPECT_FALSE(FindUtf8Declaration("utf-8"));
    EXPECT_FALSE(FindUtf8Declaration("charset=utf8"));
}

// Each test gets its own temporary tree with HOME pointing inside it, so application directories
// are created there. A logger stub placed first on PATH records the warnings that failed reads
// write.
class FileReading : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = testsupport::MakeTempDir();
        home_ = dir_ + "/home";
        mkdir(home_.c_str(), 0700);
        testsupport::SetHome(home_);
        testsupport::WriteStubProgram(dir_, "logger");
        testsupport::PrependPath(dir_);
    }
    void TearDown() override { testsupport::RemoveTree(dir_); }
    std::string dir_, home_;
};

TEST_F(FileReading, ReadsAFileInTheEncodingOfItsMark) {
    std::string path = dir_ + "/be.txt";
    testsupport::WriteFile(path, "\xFE\xFF\0h\0i"s);
    // The FE FF mark selects UTF-16 big-endian, so the units 0x0068 and 0x0069 give "hi".
    EXPECT_EQ(ReadFile2String(path, 0), "hi");
    FileText info = ReadFileText(path, 0);
    EXPECT_TRUE(info.readable);
    EXPECT_TRUE(info.markFound);
}

// All three readers fail on the missing file. The system log must be flushed before the stub's
// calls are read, because entries reach logger in the background. Only the first two entries are
// checked; each names the reader that failed in its call stack.
TEST_F(FileReading, UnreadableFileGivesEmptyTextAndLogsTheCallstack) {
    std::string path = dir_ + "/absent.txt";
    EXPECT_EQ(ReadFile2String(path, 2), "");
    EXPECT_EQ(ReadFile2Memory(path), "");
    EXPECT_FALSE(ReadFileText(path, 0).readable);
    FlushSystemLog();
    auto calls = testsupport::ReadStubCalls(dir_, "logger");
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0].back(),
              "Warning: ReadFile(#PB_Any, '" + path + "') failed! (Callstack: ReadFile2String())");
    EXPECT_EQ(calls[1].back(),
              "Warning: ReadFile(#PB_Any, '" + path + "') failed! (Callstack: ReadFile2Memory())");
}

// ReadFile2Memory keeps zero and 0xFF bytes unchanged, whereas the text readers stop at a zero
// byte.
TEST_F(FileReading, MemoryHoldsEveryByte) {
    std::string path = dir_ + "/bin";
    testsupport::WriteFile(path, "a\0b\xFF"s);
    EXPECT_EQ(ReadFile2Memory(path), "a\0b\xFF"s);
    testsupport::WriteFile(path, "");
    EXPECT_EQ(ReadFile2Memory(path), "");
    EXPECT_EQ(ReadFile2String(path, 0), "");
}

// A plain file named like the directory is turned into a directory of that name, and its content
// is kept inside it under the bare name. The returned path ends with a slash.
TEST_F(FileReading, ApplicationDirectoryTakesInAPlainFileOfItsName) {
    testsupport::WriteFile(home_ + "/.Halvik", "old content");
    EXPECT_EQ(GetApplicationDirectory("Halvik"), home_ + "/.Halvik/");
    struct stat st;
    ASSERT_EQ(stat((home_ + "/.Halvik").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(testsupport::ReadFile(home_ + "/.Halvik/Halvik"), "old content");
    // A second call uses the directory as it is.
    EXPECT_EQ(GetApplicationDirectory("Halvik"), home_ + "/.Halvik/");
}

// First run: the dotted legacy file is moved in and disappears from home. Second run: the undotted
// file wins and overwrites the copy already moved in, while the new dotted file stays where it is.
TEST_F(FileReading, LegacyFilesMoveIntoTheApplicationDirectory) {
    testsupport::WriteFile(home_ + "/.EditTextRequester", "dotted");
    EXPECT_EQ(GetApplicationDirectoryPath4File("Halvik", "EditTextRequester"),
              home_ + "/.Halvik/EditTextRequester");
    EXPECT_EQ(testsupport::ReadFile(home_ + "/.Halvik/EditTextRequester"), "dotted");
    EXPECT_NE(access((home_ + "/.EditTextRequester").c_str(), F_OK), 0);
    // The name without the dot is preferred, and replaces the file already moved in.
    testsupport::WriteFile(home_ + "/EditTextRequester", "plain");
    testsupport::WriteFile(home_ + "/.EditTextRequester", "dotted again");
    GetApplicationDirectoryPath4File("Halvik", "EditTextRequester");
    EXPECT_EQ(testsupport::ReadFile(home_ + "/.Halvik/EditTextRequester"), "plain");
    EXPECT_EQ(testsupport::ReadFile(home_ + "/.EditTextRequester"), "dotted again");
}

// One path with its expected style from DetectPathOrigin and its expected last component from
// GetFilePartGeneric.
struct PathCase {
    const char* path;
    int origin;
    const char* filePart;
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.path; }

class PathUtilities : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathUtilities, TellTheStyleAndTheFilePart) {
    const PathCase& c = GetParam();
    EXPECT_EQ(DetectPathOrigin(c.path), c.origin) << c.path;
    EXPECT_EQ(GetFilePartGeneric(c.path), c.filePart) << c.path;
}

// In these cases the first separator decides the style: a backslash (or a drive such as "C:")
// gives 1, a slash gives 2, none gives 0. Under 1 both separators split the path ("\\x/y" gives
// "y"); under 2 only the slash does ("dir/a\\b" gives "a\\b").
INSTANTIATE_TEST_SUITE_P(
    Cases, PathUtilities,
    ::testing::Values(PathCase{"C:", 1, "C:"}, PathCase{"/usr/bin", 2, "bin"},
                      PathCase{"a\\b", 1, "b"}, PathCase{"name.txt", 0, "name.txt"},
                      PathCase{"C:\\dir\\file.txt", 1, "file.txt"}, PathCase{"a\\b/c\\d", 1, "d"},
                      PathCase{"dir/a\\b", 2, "a\\b"}, PathCase{"\\x/y", 1, "y"}));

// Entries come as directory-relative name plus numeric type. Here a file gives 0, a directory 1
// and the link 2. The link to ".." is listed but not entered, since entering it would walk the
// tree again.
TEST_F(FileReading, ScanPathVisitsTheTreeDepthFirstWithoutFollowingLinks) {
    std::string root = dir_ + "/tree/";
    mkdir(root.c_str(), 0700);
    mkdir((root + "sub").c_str(), 0700);
    testsupport::WriteFile(root + "sub/inner.txt", "12345");
    testsupport::WriteFile(root + "top.txt", "1");
    ASSERT_EQ(symlink("..", (root + "sub/up").c_str()), 0);
    std::vector<std::string> seen;
    ScanPath(root, [&](const DirectoryEntry& e, const std::string& directory) {
        seen.push_back(directory.substr(root.size()) + e.name + ":" +
                       std::to_string(static_cast<int>(e.type)));
        if (e.name == "inner.txt") {
            EXPECT_EQ(e.size, 5);
        }
    });
    std::vector<std::string> expected = {"sub/inner.txt:0", "sub/up:2", "sub:1", "top.txt:0"};
    // Directory read order is unspecified, so the set is compared sorted. The only order checked
    // is that "sub" is reported before its content.
    std::vector<std::string> sorted = seen;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, expected);
    auto at = [&](const std::string& s) { return std::find(seen.begin(), seen.end(), s); };
    EXPECT_LT(at("sub:1"), at("sub/inner.txt:0"));
}

// The callback swaps "sub" for a link to another directory right after "sub" is reported. The scan
// must then list nothing from the link's target. An ASSERT inside the lambda only returns from the
// lambda, so a failed step still lets the scan go on.
TEST_F(FileReading, ScanPathNeverEntersALinkPutInAFoldersPlace) {
    std::string root = dir_ + "/tree/";
    ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((root + "sub").c_str(), 0700), 0);
    const std::string elsewhere = dir_ + "/elsewhere";
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
    testsupport::WriteFile(elsewhere + "/private.txt", "x");
    std::vector<std::string> seen;
    ScanPath(root, [&](const DirectoryEntry& e, const std::string& directory) {
        seen.push_back(directory.substr(root.size()) + e.name);
        if (e.name == "sub") {
            // Someone swaps the folder for a link between its check and its opening.
            ASSERT_EQ(rmdir((root + "sub").c_str()), 0);
            ASSERT_EQ(symlink(elsewhere.c_str(), (root + "sub").c_str()), 0);
        }
    });
    EXPECT_EQ(seen, std::vector<std::string>{"sub"});
}

}  // namespace
