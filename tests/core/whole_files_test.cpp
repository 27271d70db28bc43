// The two rules of whole files: a file is read to the size it had when it was opened, however
// fast another program appends to it meanwhile (a live log); and a file the user may not write
// (read-only, or without any permission) is left as it is by every writer, which says so.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "foundation/file_reading.h"
#include "foundation/file_writing.h"
#include "platform/files.h"
#include "platform/keyvalue_file.h"
#include "tests/support/logger_stub.h"
#include "tests/support/test_support.h"

namespace {

// ---- a file that grows while it is read ----------------------------------------------------

class GrowingFile : public testsupport::LoggerStubTest {
  protected:
    void SetUp() override {
        LoggerStubTest::SetUp();
        path_ = dir_ + "/live.log";
        // A key = value text too, so that the session and preferences reader can take it.
        held_ = "line_wrap = 1\nsample = " + std::string(3u << 20, 'a') + "\n";
        testsupport::WriteFile(path_, held_);
    }
    void TearDown() override {
        tk::testing::SetWhileReadingHook({});
        LoggerStubTest::TearDown();
    }
    // Another program appending as fast as it can: a piece once the file is open and after every
    // piece read. It stops after a bound only so that a reader that reads to the end still ends.
    void AppendWhileRead() {
        appended_ = 0;
        tk::testing::SetWhileReadingHook([this] {
            if (appended_ == 64) return;
            ++appended_;
            FILE* out = fopen(path_.c_str(), "ab");
            const std::string piece(1u << 20, '\n');
            fwrite(piece.data(), 1, piece.size(), out);
            fputs("grown = 1\n", out);
            fclose(out);
        });
    }
    std::string path_, held_;
    int appended_ = 0;
};

TEST_F(GrowingFile, EveryWholeFileReaderReadsWhatTheFileHeldWhenOpened) {
    const std::string sample = std::string(3u << 20, 'a');
    struct Reader {
        const char* name;
        std::function<std::string(const std::string&)> read;
        std::string expected;
    };
    const std::vector<Reader> readers = {
        {"ReadWholeFile",
         [](const std::string& path) {
             std::string data;
             EXPECT_TRUE(tk::ReadWholeFile(path, data));
             // In memory of about the size read, not the doubled string of a read to the end.
             EXPECT_LE(data.capacity(), data.size() + (data.size() >> 4));
             return data;
         },
         held_},
        {"ReadOwnRegularFile",
         [](const std::string& path) {
             std::string data;
             EXPECT_TRUE(tk::ReadOwnRegularFile(path, data));
             return data;
         },
         held_},
        // Load sample-data.
        {"ReadFileBytes",
         [](const std::string& path) {
             std::string data;
             EXPECT_TRUE(ReadFileBytes(path, data));
             return data;
         },
         held_},
        {"ReadFile2String", [](const std::string& path) { return ReadFile2String(path, 2); },
         held_},
        // The session load at start and on Open, and the preferences.
        {"KeyValueFile",
         [](const std::string& path) {
             tk::KeyValueFile file;
             EXPECT_TRUE(file.Open(path));
             EXPECT_EQ(file.ReadInteger("grown", 0), 0);
             return file.ReadString("sample", "");
         },
         sample},
    };
    for (const Reader& reader : readers) {
        SCOPED_TRACE(reader.name);
        testsupport::WriteFile(path_, held_);
        AppendWhileRead();
        EXPECT_EQ(reader.read(path_), reader.expected);
        // The file did grow while it was read: once open, and after the piece read.
        EXPECT_GE(appended_, 2);
        struct stat st;
        ASSERT_EQ(stat(path_.c_str(), &st), 0);
        EXPECT_GT(static_cast<size_t>(st.st_size), held_.size());
    }
    EXPECT_TRUE(LoggerCalls().empty());
}

// A file cut short while it is read gives what it still held, as a file of that size would.
TEST_F(GrowingFile, AFileCutShortWhileReadGivesWhatItStillHeld) {
    tk::testing::SetWhileReadingHook([this] { truncate(path_.c_str(), 1000); });
    std::string data;
    EXPECT_TRUE(tk::ReadWholeFile(path_, data));
    EXPECT_EQ(data, held_.substr(0, 1000));
}

// ---- a file the user may not write ---------------------------------------------------------

// What a write could change of a file: its contents (when this user may read them), the inode a
// rename would replace, its bits, its size and its time.
struct FileState {
    std::string bytes;
    ino_t inode = 0;
    mode_t mode = 0;
    off_t size = 0;
    int64_t changedNs = 0;
    bool operator==(const FileState&) const = default;
};

FileState StateOf(const std::string& path) {
    FileState s;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return s;
    s.bytes = testsupport::ReadFile(path);
    s.inode = st.st_ino;
    s.mode = st.st_mode;
    s.size = st.st_size;
    s.changedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    return s;
}

size_t EntriesIn(const std::string& folder) {
    size_t n = 0;
    if (DIR* d = opendir(folder.c_str())) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

TEST(WriteRule, AFileTheUserMayNotWriteIsRefusedAlsoThroughALink) {
    const std::string dir = testsupport::MakeTempDir();
    struct Case {
        mode_t mode;
        const char* refusal;
    };
    const Case cases[] = {
        {0644, ""},
        {0600, ""},
        {0200, ""},  // written, though not read
        {0444, tk::kReadOnly},
        {0400, tk::kReadOnly},
        {0555, tk::kReadOnly},
        {0000, tk::kReadOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::string path = dir + "/file";
        testsupport::WriteFile(path, "old");
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        EXPECT_EQ(tk::WriteRefusal(path), c.refusal);
        // Through a link the rule asks the file the write would land in.
        const std::string link = dir + "/link";
        ASSERT_EQ(symlink("file", link.c_str()), 0);
        std::string target;
        EXPECT_EQ(tk::WriteRefusal(link, &target), c.refusal);
        EXPECT_EQ(target, dir + "/file");
        unlink(link.c_str());
        unlink(path.c_str());
    }
    // Nothing there yet: the write makes it.
    EXPECT_EQ(tk::WriteRefusal(dir + "/new"), "");
    testsupport::RemoveTree(dir);
}

class ProtectedFile : public testsupport::LoggerStubTest {};

// Every writer of whole files, over a read-only file, one without any permission and a
// read-only one behind a link: nothing is written (no working file either), the reason is the
// one the session writer gives, and the writers that log say so naming the file.
TEST_F(ProtectedFile, EveryWriterLeavesItAsItIsAndSaysSo) {
    struct Kind {
        const char* name;
        mode_t mode;
        bool link;
    };
    const Kind kinds[] = {
        {"read-only", 0444, false},
        {"without permission", 0000, false},
        {"read-only behind a link", 0444, true},
    };
    struct Writer {
        const char* name;
        std::function<bool(const std::string&, std::string&)> write;
        bool warns;
    };
    const std::vector<Writer> writers = {
        {"WriteWholeFile",
         [](const std::string& path, std::string& error) {
             return tk::WriteWholeFile(path, "new", &error);
         },
         false},
        {"WriteWholeFileFrom",
         [](const std::string& path, std::string& error) {
             return tk::WriteWholeFileFrom(
                 path, [](tk::ByteWriter& out) { out.Append("new"); }, &error);
         },
         false},
        // The layout file's way.
        {"WriteWholeFileVia",
         [](const std::string& path, std::string& error) {
             return tk::WriteWholeFileVia(path, "new", ".wrk", &error);
         },
         false},
        // Sessions, regex files and preferences.
        {"KeyValueFile",
         [](const std::string& path, std::string& error) {
             tk::KeyValueFile file;
             if (!file.Create(path)) return false;
             file.WriteString("k", "new");
             return file.Close(&error);
         },
         false},
        // The layout, the requesters' geometry and history, the text requester's text.
        {"SaveWholeFile",
         [](const std::string& path, std::string& error) {
             error = tk::kReadOnly;  // told in the log only
             return SaveWholeFile(path, "new");
         },
         true},
    };
    const std::string folder = dir_ + "/files";
    int index = 0;
    for (const Writer& writer : writers) {
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(std::string(writer.name) + ", " + kind.name);
            ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
            const std::string file = folder + "/file" + std::to_string(index++);
            testsupport::WriteFile(file, "old");
            ASSERT_EQ(chmod(file.c_str(), kind.mode), 0);
            std::string path = file;
            if (kind.link) {
                path = folder + "/link";
                ASSERT_EQ(symlink(file.c_str(), path.c_str()), 0);
            }
            const FileState before = StateOf(file);
            const size_t entries = EntriesIn(folder);
            const size_t logged = LoggerCalls().size();
            std::string error;
            EXPECT_FALSE(writer.write(path, error));
            EXPECT_EQ(error, tk::kReadOnly);
            EXPECT_EQ(StateOf(file), before);
            EXPECT_EQ(EntriesIn(folder), entries);
            const auto calls = LoggerCalls();
            ASSERT_EQ(calls.size(), logged + (writer.warns ? 1 : 0));
            if (writer.warns) {
                // The system log shows double quotes as single ones.
                EXPECT_EQ(calls.back().back(),
                          "Warning: Couldn't save '" + path + "': the file is read-only");
            }
            chmod(file.c_str(), 0600);
            testsupport::RemoveTree(folder);
        }
    }
}

}  // namespace
