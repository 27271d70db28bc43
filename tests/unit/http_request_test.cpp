// The downloader with a stub "wget" first on PATH: the argument vector, the request ids, the url
// escapes, the reading of the log and the body by content type, the time-out kill, a wget that
// cannot be started, and that no request leaves its files behind.
#include "update/http_request.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "foundation/temp_files.h"
#include "tests/support/test_support.h"
#include "tests/unit/update_fixture.h"

namespace {

using namespace std::string_literals;

class HttpRequestStub : public testsupport::UpdateTest {
  protected:
    void SetUp() override {
        testsupport::UpdateTest::SetUp();
        HttpRequestCounter = 0;
    }
    void TearDown() override {
        EXPECT_TRUE(TempFilesStartingWith("wget_").empty()) << "a request left its files";
        testsupport::UpdateTest::TearDown();
    }
    // A stub wget that records its arguments (each ended by a zero byte, a call by U+0001: the
    // argument "--" would end a call in the plain stub log) and its working directory, copies
    // the canned log and body (when the test wrote them) to the paths after -o and -O, then runs
    // extra.
    void WriteWget(const std::string& extra = "") {
        std::string script =
            "printf '%s\\0' \"$@\" >> '" + dir_ + "/wget.args'; printf '\\1\\0' >> '" + dir_ +
            "/wget.args'\n"
            "while [ $# -gt 0 ]; do case \"$1\" in -o) log=$2; shift;; -O) body=$2; shift;; "
            "esac; shift; done\n"
            "pwd > '" +
            dir_ +
            "/wget.pwd'\n"
            "[ -f '" +
            dir_ + "/canned.log' ] && cp '" + dir_ +
            "/canned.log' \"$log\"\n"
            "[ -f '" +
            dir_ + "/canned.body' ] && cp '" + dir_ + "/canned.body' \"$body\"\n" + extra;
        testsupport::WriteStubProgram(dir_, "wget", script);
    }
    void Canned(const std::string& log, const std::string& body) {
        testsupport::WriteFile(dir_ + "/canned.log", log);
        testsupport::WriteFile(dir_ + "/canned.body", body);
    }
    std::vector<std::vector<std::string>> WgetCalls() const {
        const std::string text = testsupport::ReadFile(dir_ + "/wget.args");
        std::vector<std::vector<std::string>> calls(1);
        size_t start = 0;
        for (size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1) {
            std::string argument = text.substr(start, end - start);
            if (argument == "\x01") {
                calls.emplace_back();
            } else {
                calls.back().push_back(argument);
            }
        }
        calls.pop_back();
        return calls;
    }
    std::string Pid() const { return std::to_string(getpid()); }
};

TEST_F(HttpRequestStub, ArgumentVectorIsExactlyTheListForEveryCombinationOfFlags) {
    WriteWget();
    const std::string url = "https://h.invalid/a b";
    struct Row {
        std::string referer;
        bool noProxy, noRedirect;
    };
    const std::vector<Row> rows = {
        {"", false, false},
        {"", true, false},
        {"", false, true},
        {"https://ref.invalid/page?q=\"x\"", true, true},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        const int64_t id =
            _GetHttpResponse(url, 10000, false, row.referer, row.noProxy, row.noRedirect);
        ASSERT_EQ(id, static_cast<int64_t>(i + 1));
        const std::string n = std::to_string(id);
        std::vector<std::string> expected;
        if (!row.referer.empty()) expected.push_back("--referer=" + row.referer);
        for (const std::string& a :
             {"-S"s, "-o"s, tempDir_ + "wget_o_" + n + ".out." + Pid(), "-O"s,
              tempDir_ + "wget_" + n + ".out." + Pid(), "-t"s, "0"s, "--check-certificate=on"s}) {
            expected.push_back(a);
        }
        if (row.noProxy) expected.push_back("--no-proxy");
        if (row.noRedirect) expected.push_back("--max-redirect=0");
        expected.push_back("--");
        expected.push_back(url);
        const auto calls = WgetCalls();
        ASSERT_EQ(calls.size(), i + 1);
        EXPECT_EQ(calls[i], expected) << "row " << i;
    }
    // The working directory is the per-process temporary directory.
    EXPECT_EQ(testsupport::ReadFile(dir_ + "/wget.pwd"),
              tempDir_.substr(0, tempDir_.size() - 1) + "\n");
}

TEST_F(HttpRequestStub, UrlBeginningWithADashStaysTheLastArgument) {
    WriteWget();
    _GetHttpResponse("--execute=x", 10000, false, "", false, false);
    const auto calls = WgetCalls();
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_GE(calls[0].size(), 2u);
    EXPECT_EQ(calls[0][calls[0].size() - 2], "--");
    EXPECT_EQ(calls[0].back(), "--execute=x");
}

TEST_F(HttpRequestStub, RequestIdsStartAtOneAndWrapAfter999999) {
    WriteWget();
    EXPECT_EQ(_GetHttpResponse("https://h.invalid/", 10000, false, "", false, false), 1);
    HttpRequestCounter = 999998;
    EXPECT_EQ(_GetHttpResponse("https://h.invalid/", 10000, false, "", false, false), 999999);
    EXPECT_EQ(_GetHttpResponse("https://h.invalid/", 10000, false, "", false, false), 1);
    const auto calls = WgetCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0][2], tempDir_ + "wget_o_1.out." + Pid());
    EXPECT_EQ(calls[0][4], tempDir_ + "wget_1.out." + Pid());
    EXPECT_EQ(calls[1][2], tempDir_ + "wget_o_999999.out." + Pid());
    EXPECT_EQ(calls[2][2], tempDir_ + "wget_o_1.out." + Pid());
}

TEST_F(HttpRequestStub, OnlyQuestionMarkEqualsAndAmpersandEscapesAreDecoded) {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"https://h.invalid/p%3Fa%3d1%26b%3D2%2F", "https://h.invalid/p?a=1&b=2%2F"},
        {"%3f%3F%3d%3D%26",
         "?"
         "?==&"},
        {"%20%2f%41%3", "%20%2f%41%3"},
        {"", ""},
    };
    for (const auto& [url, expected] : rows) EXPECT_EQ(DecodeHttpUrlEscapes(url), expected) << url;

    WriteWget();
    _GetHttpResponse(rows[0].first, 10000, false, "", false, false);
    const auto calls = WgetCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].back(), rows[0].second);
}

TEST_F(HttpRequestStub, BodyIsShownByItsContentType) {
    WriteWget();
    const std::string accented = "caf\xC3\xA9";  // "café" in UTF-8
    struct Row {
        std::string header, body, expected;
    };
    const std::vector<Row> rows = {
        // A UTF-8 charset decodes the body as UTF-8; without it the bytes are 8-bit text.
        {"  Content-Type: text/plain; charset=UTF-8\n", accented, accented + "\n"},
        {"  Content-Type: text/plain\n", accented, "caf\xC3\x83\xC2\xA9\n"},
        {"  Content-Type: application/xml\n", "<a/>", "<a/>\n"},
        {"  Content-Type: application/javascript\n", "f();", "f();\n"},
        {"  Content-Type: image/png\n", "\x89PNG", "Cannot display content-type \"image/png\"\n"},
        // Without a blank after the colon the type is no text unless "xml" or "javascript"
        // occurs somewhere in the log.
        {"  Content-Type:text/plain\n", "x", "Cannot display content-type \"text/plain\"\n"},
        {"  Content-Type:text/plain\n  X-Kind: xml\n", "x", "x\n"},
        {"  Content-Length: 1\n", "x", "x\n"},
    };
    for (const Row& row : rows) {
        const std::string log = "  HTTP/1.1 200 OK\n" + row.header + "Saving to: 'x'\n";
        Canned(log, row.body);
        EXPECT_EQ(GetHttpResponse2String("https://h.invalid/", 10000, false, "", false, false),
                  row.expected)
            << row.header;
        EXPECT_TRUE(TempFilesStartingWith("wget_").empty());
    }
}

TEST_F(HttpRequestStub, WithHeadersTheLogComesFirstThenU0001) {
    WriteWget();
    const std::string log = "  HTTP/1.1 200 OK\n  Content-Type: text/plain\n";
    Canned(log, "ok|61\n");
    EXPECT_EQ(GetHttpResponse2String("https://h.invalid/", 10000, true, "", false, false),
              log + "\x01" + "ok|61\n\n");
}

TEST_F(HttpRequestStub, MemoryFormGivesTheBytesOrEmpty) {
    WriteWget();
    const std::string bytes(
        "\0\x7F"
        "ELF\xFF\0",
        7);
    Canned("  Content-Type: application/octet-stream\n", bytes);
    HttpBody body = GetHttpResponse2Memory("https://h.invalid/", 10000, false, "", false, false);
    EXPECT_EQ(body.status, HttpBodyStatus::Received);
    EXPECT_EQ(body.bytes, bytes);

    Canned("  Content-Type: application/octet-stream\n", "");
    body = GetHttpResponse2Memory("https://h.invalid/", 10000, false, "", false, false);
    EXPECT_EQ(body.status, HttpBodyStatus::Empty);
    EXPECT_TRUE(body.bytes.empty());
}

TEST_F(HttpRequestStub, AnswerFilesAreReadOnlyAsOurOwnFilesInTheirPlace) {
    // A large file (sparse) and a log that names a type that is no text, to be linked to.
    const std::string big = dir_ + "/big";
    testsupport::WriteFile(big, "x");
    ASSERT_EQ(truncate(big.c_str(), 1024 * 1024), 0);
    testsupport::WriteFile(dir_ + "/png.log", "  Content-Type: image/png\n");
    testsupport::WriteFile(dir_ + "/small", "small");
    struct Row {
        const char* name;
        std::string replace;  // shell lines run after wget wrote its two files
        bool memoryForm;
        std::string expected;  // the text form's answer, or the memory form's bytes
    };
    std::vector<Row> rows = {
        {"body linked to a file past the cap", "rm \"$body\"; ln -s '" + big + "' \"$body\"", true,
         ""},
        {"body linked to a small file", "rm \"$body\"; ln -s '" + dir_ + "/small' \"$body\"", true,
         ""},
        {"log linked to another log", "rm \"$log\"; ln -s '" + dir_ + "/png.log' \"$log\"", false,
         "body\n"},
    };
    if (geteuid() == 0) {
        rows.push_back({"body of another user", "chown 65534 \"$body\"", true, ""});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WriteWget(row.replace);
        Canned("  Content-Type: text/plain\n", "body");
        if (row.memoryForm) {
            const HttpBody body =
                GetHttpResponse2Memory("https://h.invalid/", 10000, false, "", false, false, 1000);
            EXPECT_EQ(body.bytes, row.expected);
            EXPECT_NE(body.status, HttpBodyStatus::Received);
        } else {
            EXPECT_EQ(GetHttpResponse2String("https://h.invalid/", 10000, false, "", false, false),
                      row.expected);
        }
        EXPECT_EQ(testsupport::ReadFile(dir_ + "/small"), "small");
    }
}

TEST_F(HttpRequestStub, FolderInAnOpenTemporaryFolderIsNeverSwappedByAnotherUser) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
    const std::string shared = ShareTemporaryFolderWithEveryone();
    testing_hooks::ResetTempFiles();
    ASSERT_TRUE(MakeTemporaryDirectory4HalvikPbi());
    tempDir_ = GetTemporaryDirectory4HalvikPbi();
    const std::string precious = dir_ + "/precious";
    testsupport::WriteFile(precious, "mine");
    // While wget runs, the other user renames our folder away and puts one of theirs with links
    // of the request's file names to our file in its place.
    const std::string folder = "halvik.pbi." + Pid();
    const std::string attack = "cd '" + shared + "' && [ -d " + folder + " ] || exit 0\nmv " +
                               folder + " moved && mkdir -m 777 " + folder + " && ln -s '" +
                               precious + "' " + folder + "/wget_o_1.out." + Pid() + " && ln -s '" +
                               precious + "' " + folder + "/wget_1.out." + Pid();
    testsupport::WriteStubProgram(
        dir_, "wget",
        "while [ $# -gt 0 ]; do case \"$1\" in -o) log=$2; shift;; -O) body=$2; shift;; esac; "
        "shift; done\nsetpriv --reuid=65534 --regid=65534 --clear-groups sh -c \"" +
            attack +
            "\"\nprintf '  Content-Type: text/plain\\n' > \"$log\"\nprintf "
            "'ok|61' > \"$body\"");
    EXPECT_EQ(GetHttpResponse2String("https://h.invalid/", 10000, false, "", false, false),
              "ok|61\n");
    EXPECT_EQ(testsupport::ReadFile(precious), "mine");
    EXPECT_NE(TempDirectoryPath().rfind(shared + "/", 0), 0u) << TempDirectoryPath();
    struct stat st;
    EXPECT_NE(lstat((shared + "/moved").c_str(), &st), 0) << "the other user moved our folder";
}

TEST_F(HttpRequestStub, WgetStillRunningAtTheTimeOutIsKilled) {
    // exec: the kill reaches the sleeping process itself, not only a shell above it.
    WriteWget("exec sleep 600");
    // The files of each request are made beforehand, as wget would have begun them.
    auto begin = [](int64_t id) {
        testsupport::WriteFile(HttpLogPath(id), "  HTTP/1.1 200 OK\n");
        testsupport::WriteFile(HttpBodyPath(id), "partial");
    };
    begin(1);
    EXPECT_EQ(_GetHttpResponse("https://h.invalid/", 200, false, "", false, false), -1);
    // The bare request leaves its files for the caller.
    EXPECT_EQ(TempFilesStartingWith("wget_").size(), 2u);
    unlink(HttpLogPath(1).c_str());
    unlink(HttpBodyPath(1).c_str());
    // Both forms remove the files of a killed request (checked in TearDown).
    begin(2);
    EXPECT_EQ(GetHttpResponse2String("https://h.invalid/", 200, true, "", false, false),
              "***TIMEOUT***");
    begin(3);
    EXPECT_EQ(GetHttpResponse2Memory("https://h.invalid/", 200, false, "", false, false).status,
              HttpBodyStatus::TimedOut);
}

TEST_F(HttpRequestStub, WithoutLimitWgetIsWaitedForAndNeverKilled) {
    WriteWget("sleep 0.3\nprintf done > '" + dir_ + "/finished'");
    EXPECT_EQ(_GetHttpResponse("https://h.invalid/", -65535, false, "", false, false), 1);
    EXPECT_EQ(testsupport::ReadFile(dir_ + "/finished"), "done");
}

TEST_F(HttpRequestStub, WgetThatCannotBeStartedGivesTheEmptyAnswers) {
    // Only the logger on PATH: no wget to be found.
    const char* path = std::getenv("PATH");
    const std::string oldPath = path ? path : "";
    setenv("PATH", dir_.c_str(), 1);
    EXPECT_EQ(_GetHttpResponse("https://h.invalid/", 10000, false, "", false, false), 1);
    EXPECT_EQ(GetHttpResponse2String("https://h.invalid/", 10000, false, "", false, false), "\n");
    EXPECT_EQ(GetHttpResponse2String("https://h.invalid/", 10000, true, "", false, false),
              "\x01\n");
    EXPECT_EQ(GetHttpResponse2Memory("https://h.invalid/", 10000, false, "", false, false).status,
              HttpBodyStatus::Empty);
    setenv("PATH", oldPath.c_str(), 1);
    // Each unreadable file was logged as a warning.
    EXPECT_GE(LogEntries().size(), 4u);
}

}  // namespace
