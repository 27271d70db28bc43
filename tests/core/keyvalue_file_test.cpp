// Reading and rewriting key = value files: letter case of keys, defaults, numbers, groups, line
// ends, encodings, and the rules that keep a hand-edited file's lines on rewrite.
#include "platform/keyvalue_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "tests/support/test_support.h"

namespace {

using tk::KeyValueDocument;
using tk::KeyValueFile;

const std::string kMark = "\xEF\xBB\xBF";

struct ReadCase {
    const char* name;
    std::string bytes;
    const char* key;
    int64_t fallback;
    int64_t number;    // ReadInteger
    std::string text;  // ReadString with the fallback "DEF"
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class KeyValueRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(KeyValueRead, FindsKeysAndValuesByTheReadingRules) {
    const ReadCase& c = GetParam();
    KeyValueDocument doc = KeyValueDocument::Parse(c.bytes);
    EXPECT_EQ(doc.ReadInteger(c.key, c.fallback), c.number);
    EXPECT_EQ(doc.ReadString(c.key, "DEF"), c.text);
    EXPECT_EQ(doc.ReadStringView(c.key, "DEF"), c.text);
    EXPECT_EQ(KeyValueDocument::ParseOwned(std::string(c.bytes)).Lines(), doc.Lines());
}

// A value long enough to take the file's own buffer reads as a copied one does, wherever its
// line stands and whatever stands around it.
TEST(KeyValueDocument, ALongValueTakenFromTheFileReadsAsACopiedOne) {
    const std::string value(100000, 'v');
    for (const std::string& bytes :
         {kMark + "a = 1\nlong = \t " + value + " \t\r\nb = 2\n", "long=" + value,
          "; note\nlong = " + value + "\n[g]\nlong = x\n",
          // a line that does not decode to itself is decoded first, as before
          kMark + "long = " + value + "\xFF\n",
          "a = 1\nlong = " + value + "\n" + "other = " + value + "w\n"}) {
        SCOPED_TRACE(bytes.substr(0, 20));
        const KeyValueDocument copied = KeyValueDocument::Parse(bytes);
        const KeyValueDocument owned = KeyValueDocument::ParseOwned(std::string(bytes));
        EXPECT_EQ(owned.Lines(), copied.Lines());
        EXPECT_EQ(owned.ReadString("long", ""), copied.ReadString("long", ""));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyValueRead,
    ::testing::Values(
        ReadCase{"KeyInOtherLetterCase", kMark + "\nLine_Wrap = 1\n", "line_wrap", 5, 1, "1"},
        ReadCase{"MissingKeyGivesFallback", kMark + "\nother = 1\n", "refresh", 1, 1, "DEF"},
        ReadCase{"WordIsNoNumber", kMark + "\nrefresh = yes\n", "refresh", 1, 0, "yes"},
        ReadCase{"NumberAtStartOfValue", "n = -12abc\n", "n", 5, -12, "-12abc"},
        ReadCase{"KeyAfterGroupIsNotSeen", "[grp]\nkey = 3\n", "key", 9, 9, "DEF"},
        ReadCase{"FirstEntryBeforeGroupWins", "k = 1\nk = 2\n[g]\nk = 3\n", "k", 0, 1, "1"},
        ReadCase{"CarriageReturnsOnly", "a = 1\rb = 2\r", "b", 0, 2, "2"},
        ReadCase{"CrLf", "a = 1\r\nb = 2\r\n", "b", 0, 2, "2"},
        ReadCase{"BlanksAndTabsAround", " \t key\t =  \tvalue \t\n", "key", 0, 0, "value"},
        ReadCase{"NoBlanksAroundEquals", "key=4", "key", 0, 4, "4"},
        ReadCase{"ValueKeepsLaterEquals", "k = a=b\n", "k", 0, 0, "a=b"},
        ReadCase{"CommentIsNoEntry", "; k = 1\n", "k", 7, 7, "DEF"},
        ReadCase{"EmptyValue", "k =\n", "k", 7, 0, ""},
        ReadCase{"FileWithoutMarkIsEightBit", "name = caf\xE9\n", "name", 0, 0, "caf\xC3\xA9"},
        ReadCase{"FileWithMarkIsUtf8", kMark + "name = caf\xC3\xA9\n", "name", 0, 0, "caf\xC3\xA9"},
        ReadCase{"InvalidUtf8BecomesReplacement", kMark + "name = a\xFF\n", "name", 0, 0,
                 "a\xEF\xBF\xBD"},
        ReadCase{"HugeNumberStopsAtLimit", "n = 99999999999999999999\n", "n", 0, INT64_MAX,
                 "99999999999999999999"},
        ReadCase{"EmptyFile", "", "k", 3, 3, "DEF"},
        // decoding stops at a zero byte, in either kind of file
        ReadCase{"ZeroByteEndsTheLineOfAUtf8File", kMark + std::string("k = ab\0cd\n", 10), "k", 0,
                 0, "ab"},
        ReadCase{"ZeroByteEndsTheLineOfAnEightBitFile",
                 std::string("k = 7\0"
                             "1\n",
                             8),
                 "k", 0, 7, "7"}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(KeyValueDocument, CommentsAndGroupsAreRecognised) {
    KeyValueDocument doc = KeyValueDocument::Parse(";comment\n  ; spaced\n[grp] tail\nk = v\n");
    ASSERT_EQ(doc.Lines().size(), 4u);
    EXPECT_EQ(doc.Lines()[0], (tk::KeyValueLine{tk::KeyValueLine::Comment, "comment", ""}));
    EXPECT_EQ(doc.Lines()[1], (tk::KeyValueLine{tk::KeyValueLine::Comment, "spaced", ""}));
    EXPECT_EQ(doc.Lines()[2], (tk::KeyValueLine{tk::KeyValueLine::Group, "grp", ""}));
    EXPECT_EQ(doc.Lines()[3], (tk::KeyValueLine{tk::KeyValueLine::Entry, "k", "v"}));
}

TEST(KeyValueDocument, IntegersAreWrittenInDecimal) {
    KeyValueDocument doc;
    doc.WriteInteger("a", -5);
    doc.WriteInteger("b", INT64_MIN);
    EXPECT_EQ(doc.Serialize(false), "a = -5\nb = -9223372036854775808\n");
    EXPECT_EQ(doc.ReadInteger("b", 0), INT64_MIN);
}

class KeyValueFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = testsupport::MakeTempDir();
        testsupport::SetHome(dir_);
    }
    void TearDown() override { testsupport::RemoveTree(dir_); }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    std::string dir_;
};

TEST_F(KeyValueFiles, NewFileHoldsMarkLineFeedAndTheEntriesInWritingOrder) {
    KeyValueFile f;
    ASSERT_TRUE(f.Create(Path(".tekavo.pref")));
    f.WriteInteger("previously_used_build", 60);
    f.WriteInteger("line_wrap", 0);
    f.WriteInteger("show_tokens", 0);
    ASSERT_TRUE(f.Close());
    EXPECT_EQ(testsupport::ReadFile(Path(".tekavo.pref")),
              kMark + "\npreviously_used_build = 60\nline_wrap = 0\nshow_tokens = 0\n");
}

struct RewriteCase {
    const char* name;
    bool existed;  // the file is there before (with the bytes of before)
    std::string before;
    bool create;  // Create rather than OpenForUpdate
    std::vector<std::pair<std::string, std::string>> writes;
    std::string after;
};

void PrintTo(const RewriteCase& c, std::ostream* os) { *os << c.name; }

class KeyValueRewrite : public KeyValueFiles, public ::testing::WithParamInterface<RewriteCase> {};

TEST_P(KeyValueRewrite, WritesTheFileByTheRewriteRules) {
    const RewriteCase& c = GetParam();
    if (c.existed) testsupport::WriteFile(Path("f"), c.before);
    KeyValueFile f;
    ASSERT_TRUE(c.create ? f.Create(Path("f")) : f.OpenForUpdate(Path("f")));
    for (const auto& [key, value] : c.writes) f.WriteString(key, value);
    ASSERT_TRUE(f.Close());
    EXPECT_EQ(testsupport::ReadFile(Path("f")), c.after);
}

// A hexified text written straight into the file, piece by piece, gives the bytes of the same
// document written whole: in a new file and merged into one edited by hand, whose old long value
// is replaced, with a text of several pieces whose cuts fall beside characters of every length
// and bytes that are not valid UTF-8.
TEST_F(KeyValueFiles, HexifiedTextsAreWrittenAsTheWholeDocumentWouldBe) {
    std::string sample;
    while (sample.size() < 3 * tk::ByteWriter::kPieceBytes / 4 + 1000) {
        sample += "line\r\ncaf\xC3\xA9 \xE2\x82\xAC\xF0\x9F\x98\x80 a\xFF\xE2\x82 =;";
    }
    const std::string edited = kMark + "\n; my session\nSampleData = 0000" +
                               std::string(200000, 'A') + "\nunknown = 1\n[grp]\nregex = x\n";
    struct Write {
        const char* key;
        std::string text;
        bool hexified;
    };
    const std::vector<Write> writes = {{"regex", "\\d+\xC3\xA4", true},
                                       {"groupid", "-2", false},
                                       {"sampledata", sample, true},
                                       {"empty", "", true},
                                       // written again: the last write counts
                                       {"regex", "(\xF0\x9F\x98\x80)", true},
                                       {"empty", "plain", false}};
    for (const bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "merged" : "new");
        if (existed) testsupport::WriteFile(Path("f"), edited);
        KeyValueDocument whole = KeyValueDocument::Parse(existed ? edited : "");
        KeyValueFile f;
        ASSERT_TRUE(f.OpenForUpdate(Path("f")));
        for (const Write& w : writes) {
            if (w.hexified) {
                f.WriteHexifiedText(w.key, w.text);
                whole.WriteHexifiedText(w.key, w.text);
            } else {
                f.WriteString(w.key, w.text);
                whole.WriteString(w.key, w.text);
            }
        }
        ASSERT_TRUE(f.Close());
        EXPECT_TRUE(testsupport::ReadFile(Path("f")) == whole.Serialize(true));
        EXPECT_EQ(whole.ReadString("empty", ""), "plain");
        testsupport::RemoveTree(Path("f"));
    }
}

// Rewriting leaves long values in the old file until the file is closed: those written again
// are never read, the others are kept as a whole read would keep them, wherever their lines
// stand, in pieces of the file and across them.
TEST_F(KeyValueFiles, LongValuesOfTheOldFileAreKeptOrReplacedAsAWholeReadWould) {
    const std::string big(tk::ByteWriter::kPieceBytes + 5, 'v');
    const std::string longValue(70000, 'w');
    const std::vector<std::string> olds = {
        // the long value written again, another kept; a new key moves the lines after it
        kMark + "\nsampledata = " + big + "\r\nkeep =\t " + longValue +
            " \n[grp]\nlong = " + longValue + "\n",
        // a CR LF where the file's first piece ends, and a value not valid UTF-8
        kMark + "\nfiller = " + std::string(tk::ByteWriter::kPieceBytes - 14, 'f') +
            "\r\nkeep = " + longValue + "\xFF\nsampledata = x\n",
        // an 8-bit file: a value that is not ASCII is decoded; a long comment and a long line
        // without "=" stay as they are
        "keep = caf\xE9" + longValue + "\r; " + longValue + "=\n" + longValue + "\n",
        // a value whose blanks run past the first part, a zero byte in a kept value
        "keep = " + std::string(70000, ' ') + "x\nother = " + longValue + std::string("\0z", 2),
        "sampledata = " + big,
    };
    for (const std::string& old : olds) {
        SCOPED_TRACE(old.substr(0, 12));
        testsupport::WriteFile(Path("f"), old);
        KeyValueDocument whole = KeyValueDocument::Parse(old);
        KeyValueFile f;
        ASSERT_TRUE(f.OpenForUpdate(Path("f")));
        for (auto* doc : {&whole, static_cast<KeyValueDocument*>(nullptr)}) {
            auto write = [&](const char* key, const char* value) {
                if (doc) {
                    doc->WriteString(key, value);
                } else {
                    f.WriteString(key, value);
                }
            };
            write("new", "1");
            write("SampleData", "0000");
        }
        ASSERT_TRUE(f.Close());
        EXPECT_TRUE(testsupport::ReadFile(Path("f")) == whole.Serialize(true));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyValueRewrite,
    ::testing::Values(
        RewriteCase{"CreateReplacesAnExistingFileWhole",
                    true,
                    "old = 1\n; note\n",
                    true,
                    {{"new", "2"}},
                    kMark + "\nnew = 2\n"},
        RewriteCase{"KeepsCommentsUnknownKeysGroupsAndOrder",
                    true,
                    kMark + "\n;  my note\nREGEX = old\n\nunknown =  keep \t\nnocase = 1\n"
                            "[grp]\nregex = other\n",
                    false,
                    {{"regex", "new"}, {"nocase", "0"}, {"groupid", "3"}, {"sampledata", "0000"}},
                    kMark + "\n;  my note\nregex = new\nunknown = keep \t\nnocase = 0\n"
                            "groupid = 3\nsampledata = 0000\n[grp]\nregex = other\n"},
        RewriteCase{"NewKeyAtTheEndWithoutGroups",
                    true,
                    "x = 1\n; trailing note\n",
                    false,
                    {{"y", "2"}},
                    kMark + "\nx = 1\n; trailing note\ny = 2\n"},
        RewriteCase{"NewKeyBeforeAGroupWithoutEntries",
                    true,
                    "; head\n[grp]\nx = 1\n",
                    false,
                    {{"y", "2"}},
                    kMark + "\n; head\ny = 2\n[grp]\nx = 1\n"},
        RewriteCase{"ZeroByteFileStaysWithoutTheMark", true, "", false, {{"k", "1"}}, "k = 1\n"},
        RewriteCase{"EightBitFileBecomesUtf8WithMark",
                    true,
                    "name = caf\xE9\r\n",
                    false,
                    {{"k", "1"}},
                    kMark + "\nname = caf\xC3\xA9\nk = 1\n"},
        RewriteCase{"UpdatingAMissingFileCreatesIt",
                    false,
                    "",
                    false,
                    {{"regex", "0000"}},
                    kMark + "\nregex = 0000\n"}),
    [](const ::testing::TestParamInfo<RewriteCase>& info) { return std::string(info.param.name); });

TEST_F(KeyValueFiles, MissingFileReadsAsFileWithoutEntries) {
    KeyValueFile f;
    EXPECT_FALSE(f.Open(Path("absent")));
    EXPECT_EQ(f.ReadInteger("refresh", 1), 1);
    EXPECT_TRUE(f.Close());
}

TEST_F(KeyValueFiles, AFailedWriteIsReportedAndLeavesTheOldFile) {
    // The target is a directory: the rename over it fails after the new file was written.
    ASSERT_EQ(mkdir(Path("taken").c_str(), 0700), 0);
    KeyValueFile f;
    ASSERT_TRUE(f.Create(Path("taken")));
    f.WriteInteger("k", 1);
    std::string error;
    EXPECT_FALSE(f.Close(&error));
    EXPECT_FALSE(error.empty());
    struct stat st;
    ASSERT_EQ(stat(Path("taken").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));

    KeyValueFile g;
    EXPECT_FALSE(g.Create(Path("no/such/folder/file")));
}

TEST_F(KeyValueFiles, WritingThroughALinkUpdatesTheLinkedFile) {
    testsupport::WriteFile(Path("real"), "k = 1\n");
    ASSERT_EQ(symlink("real", Path("link").c_str()), 0);
    KeyValueFile f;
    ASSERT_TRUE(f.OpenForUpdate(Path("link")));
    f.WriteInteger("k", 2);
    ASSERT_TRUE(f.Close());
    struct stat st;
    ASSERT_EQ(lstat(Path("link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(testsupport::ReadFile(Path("real")), kMark + "\nk = 2\n");
}

TEST_F(KeyValueFiles, RewriteKeepsThePermissionBits) {
    testsupport::WriteFile(Path("p"), "k = 1\n");
    chmod(Path("p").c_str(), 0640);
    KeyValueFile f;
    ASSERT_TRUE(f.OpenForUpdate(Path("p")));
    f.WriteInteger("k", 2);
    ASSERT_TRUE(f.Close());
    struct stat st;
    ASSERT_EQ(stat(Path("p").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

}  // namespace
