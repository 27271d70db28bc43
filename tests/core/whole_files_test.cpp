// A whole file is read to the size it had when it was opened, however fast another program
// appends to it meanwhile (a live log).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "foundation/file_reading.h"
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

}  // namespace
