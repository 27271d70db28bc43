// The input requester's history file as plain functions: the stored list of a key, the entries
// the combo box offers, and the file's new bytes after an accepted text.
#include "gui/input_history.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/process_facts.h"
#include "tests/support/file_kinds.h"
#include "tests/support/test_support.h"

namespace {

const std::string kBom = "\xEF\xBB\xBF";

std::string Key(const std::string& history) {
    return InputHistoryKey(tk::ProgramFilename(), history);
}

struct OfferCase {
    std::string file;  // the history file's bytes
    std::string history;
    std::string entries;  // the caller's
    std::string defaultText;
    bool sort;
    std::vector<std::string> offered;
};

TEST(InputHistory, OfferedEntriesAreTheCallersThenTheStoredOnesEachOnce) {
    const std::string find = Key("find") + "\ta|b|c\n";
    const OfferCase cases[] = {
        {kBom + find, "find", "", "", false, {"a", "b", "c"}},
        {kBom + find, "find", "x|a", "", false, {"x", "a", "b", "c"}},
        // The default comes first and once.
        {kBom + find, "find", "", "b", false, {"b", "a", "c"}},
        {kBom + find, "find", "", "new", false, {"new", "a", "b", "c"}},
        // A name that begins with another's is a key of its own.
        {kBom + find, "finder", "", "", false, {}},
        {kBom + find, "fin", "", "", false, {}},
        {"", "find", "q", "", false, {"q"}},
        // Without a byte-order mark, with CR LF line ends, with another key first.
        {"other\tz\r\n" + Key("find") + "\tk|l\r\n", "find", "", "", false, {"k", "l"}},
        // "||" counts once, "|" at the ends goes, the list ends at the first empty element.
        {"", "find", "|a||b|", "", false, {"a", "b"}},
        {"", "find", "a|||b", "", false, {"a"}},
        {"", "find", "b|B|a", "", true, {"a", "b", "B"}},
        {"", "find", "b|c|a", "c", true, {"c", "a", "b"}},
        // A stored list ends at a second TAB.
        {Key("find") + "\ts|t\tlost\n", "find", "", "", false, {"s", "t"}},
    };
    for (const OfferCase& c : cases) {
        std::string entries = c.entries;
        if (auto stored = StoredInputHistory(c.file, Key(c.history))) entries += "|" + *stored;
        EXPECT_EQ(OfferedInputEntries(c.defaultText, entries, c.sort), c.offered)
            << c.history << " / " << c.entries;
    }
}

struct AcceptCase {
    std::string file;
    std::string history;
    std::string text;
    int64_t max;
    std::optional<std::string> after;  // nullopt: the file stays as it is
};

TEST(InputHistory, AcceptedTextGoesFirstIntoItsOwnLineAndOtherLinesStay) {
    const std::string other = "other\tx\n";
    const std::string find = Key("find");
    const AcceptCase cases[] = {
        {kBom + other + find + "\ta|b|c\n", "find", "b", 3, kBom + other + find + "\tb|a|c\n"},
        {kBom + other + find + "\tb|a|c\n", "find", "d", 3, kBom + other + find + "\td|b|a\n"},
        {kBom + find + "\ta|b|c\n", "find", "d", kHistoryUnlimited, kBom + find + "\td|a|b|c\n"},
        // A first use appends its line and leaves the others as they were.
        {kBom + find + "\ta\n", "finder", "z", 3, kBom + find + "\ta\n" + Key("finder") + "\tz\n"},
        {"", "find", "z", 3, kBom + find + "\tz\n"},
        // The text after the last LF is no line of its own; one without LF is.
        {kBom + find + "\ta\n", "find", "a", 3, kBom + find + "\ta\n"},
        {"plain", "find", "a", 3, kBom + "plain\n" + find + "\ta\n"},
        // Other lines are written back byte for byte: invalid UTF-8 and CR LF ends stay.
        {kBom + "other\t\xFF\xFEx|\xC3\r\n" + find +
             "\ta|\xFF"
             "b\r\n" +
             "third\tq\r\n",
         "find", "n", 3,
         kBom + "other\t\xFF\xFEx|\xC3\r\n" + find + "\tn|a|\xEF\xBF\xBD" + "b\n" + "third\tq\r\n"},
        // "|" is kept as it is and read back as several entries.
        {"", "find", "p|q", 5, kBom + find + "\tp|q\n"},
        // Nothing to store: the empty text, TAB, LF or CR (the format would lose the later
        // entries), and no room for entries.
        {kBom + find + "\tx|y\n", "find", "", 3, std::nullopt},
        {kBom + find + "\tx|y\n", "find", "a\tb", 3, std::nullopt},
        {kBom + find + "\tx|y\n", "find", "a\nb", 3, std::nullopt},
        {kBom + find + "\tx|y\n", "find", "a\rb", 3, std::nullopt},
        {kBom + find + "\tx|y\n", "find", "a", 0, std::nullopt},
        {kBom + find + "\tx|y\n", "find", "a", -1, std::nullopt},
    };
    for (const AcceptCase& c : cases) {
        EXPECT_EQ(InputHistoryAfterAccept(c.file, Key(c.history), c.text, c.max), c.after)
            << c.history << " / " << c.text;
    }
}

TEST(InputHistory, RewritingOftenNeverGrowsTheFileBeyondItsLines) {
    std::string file = kBom + "other\tx\n";
    for (int i = 0; i < 50; ++i) {
        file = *InputHistoryAfterAccept(file, Key("find"), i % 2 ? "a" : "b", 2);
    }
    EXPECT_EQ(file, kBom + "other\tx\n" + Key("find") + "\ta|b\n");
    EXPECT_EQ(InputHistoryLines(file).size(), 2u);
}

// The history file is read only where a write may land too: a missing file (also behind a link
// to nothing, whose target a write makes) reads as empty, a regular file (also through links) as
// its bytes; anything else is neither read nor written.
TEST(InputHistoryFile, OnlyARegularFileOrNoneIsUsed) {
    const std::string dir = testsupport::MakeTempDir();
    int index = 0;
    for (const testsupport::FileKind& kind : testsupport::FileKinds()) {
        SCOPED_TRACE(kind.name);
        const std::string path = dir + "/history" + std::to_string(index);
        const std::string scratch = dir + "/scratch" + std::to_string(index++);
        ASSERT_EQ(mkdir(scratch.c_str(), 0700), 0);
        if (!testsupport::MakeFileKind(kind.name, path, scratch, "k\tv\n")) continue;
        const std::string before = testsupport::DescribeFile(path);
        std::string reason;
        const std::optional<std::string> bytes = ReadInputHistoryFile(path, &reason);
        EXPECT_EQ(bytes.has_value(), kind.writable);
        EXPECT_EQ(reason.empty(), kind.writable);
        if (bytes) {
            EXPECT_EQ(*bytes, before.ends_with("missing") ? "" : "k\tv\n");
        }
        EXPECT_EQ(testsupport::DescribeFile(path), before);
    }
    testsupport::RemoveTree(dir);
}

// A file larger than any history is neither read nor written; one at the bound is read.
TEST(InputHistoryFile, AFileLargerThanAnyHistoryIsNotUsed) {
    const std::string dir = testsupport::MakeTempDir();
    const std::string path = dir + "/InputRequesterWithHistory";
    for (const uint64_t size : {kMaxInputHistoryFileBytes, kMaxInputHistoryFileBytes + 1}) {
        SCOPED_TRACE(size);
        testsupport::WriteFile(path, kBom + "k\tv\n");
        ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(size)), 0);
        std::string reason;
        const std::optional<std::string> bytes = ReadInputHistoryFile(path, &reason);
        EXPECT_EQ(bytes.has_value(), size == kMaxInputHistoryFileBytes);
        EXPECT_EQ(reason.empty(), size == kMaxInputHistoryFileBytes);
        if (bytes) {
            EXPECT_EQ(bytes->size(), size);
        }
    }
    testsupport::RemoveTree(dir);
}

// A history without read permission for this user. The tests may run as root, who may read
// anything: then a child that has become another user tries.
TEST(InputHistoryFile, AFileThisUserMayNotReadIsNotUsed) {
    const std::string dir = testsupport::MakeTempDir();
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    const std::string path = dir + "/InputRequesterWithHistory";
    testsupport::WriteFile(path, kBom + "k\tv\n");
    ASSERT_EQ(chmod(path.c_str(), 0200), 0);
    if (geteuid() != 0) {
        std::string reason;
        EXPECT_FALSE(ReadInputHistoryFile(path, &reason).has_value());
    } else {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
            std::string reason;
            _exit(ReadInputHistoryFile(path, &reason).has_value() ? 1 : 0);
        }
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);  // 1: it was read; 2: the child could not drop root
    }
    testsupport::RemoveTree(dir);
}

}  // namespace
