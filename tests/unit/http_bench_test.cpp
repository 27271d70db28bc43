// The downloader with the real wget against the local HTTPS bench: text and bytes as served,
// content types, a missing file, an untrusted certificate (also when a wgetrc switches checking
// off) and the time-out against a server that never answers.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/https_bench.h"
#include "tests/support/test_support.h"
#include "tests/unit/update_fixture.h"
#include "update/http_request.h"

namespace {

// Runs the downloader with the real wget against one HTTPS bench shared by the whole suite.
class HttpBench : public testsupport::UpdateTest {
  protected:
    // The bench starts once per suite. If it fails to start, nothing is served and SetUp fails
    // each test with the bench's error.
    static void SetUpTestSuite() {
        bench_ = std::make_unique<testsupport::HttpsBench>();
        if (!bench_->Started()) return;
        bench_->Serve("static/TekavoHQ/lastbuild_lin64.txt", "ok|61\n");
        bench_->Serve("picture.png", "\x89PNG\r\n\x1a\n");
        bench_->Serve("zeros.bin", std::string(300, '\0'));
        bench_->Serve("empty.bin", "");
    }
    static void TearDownTestSuite() { bench_.reset(); }
    void SetUp() override {
        testsupport::UpdateTest::SetUp();
        ASSERT_TRUE(bench_->Started()) << bench_->Error();
    }
    void TearDown() override {
        // Every form of request must have removed its wget_ files by the end of a test.
        EXPECT_TRUE(TempFilesStartingWith("wget_").empty()) << "a request left its files";
        testsupport::UpdateTest::TearDown();
    }
    static std::string Url(const std::string& path) { return bench_->BaseUrl() + path; }
    // Points WGETRC at a file with this content for one call.
    template <typename Call>
    static auto WithWgetrc(const std::string& content, Call call) {
        const std::string path = bench_->Folder() + "/other-wgetrc";
        testsupport::WriteFile(path, content);
        setenv("WGETRC", path.c_str(), 1);
        auto result = call();
        // Points WGETRC back at the bench's own wgetrc, under which the other tests reach the
        // bench, rather than at whatever it held before.
        setenv("WGETRC", bench_->WgetrcPath().c_str(), 1);
        return result;
    }
    static std::unique_ptr<testsupport::HttpsBench> bench_;
};

std::unique_ptr<testsupport::HttpsBench> HttpBench::bench_;

// The served "ok|61\n" comes back with one more line feed. With headers, the log comes first, then
// U+0001, then the same body.
TEST_F(HttpBench, TextFileArrivesWithALineFeedAdded) {
    const std::string url = Url("/static/TekavoHQ/lastbuild_lin64.txt");
    EXPECT_EQ(GetHttpResponse2String(url, 10000, false, "", false, false), "ok|61\n\n");
    const std::string withHeaders = GetHttpResponse2String(url, 10000, true, "", false, false);
    const size_t mark = withHeaders.find('\x01');
    ASSERT_NE(mark, std::string::npos);
    EXPECT_EQ(withHeaders.substr(mark), "\x01ok|61\n\n");
    EXPECT_NE(withHeaders.substr(0, mark).find("200 OK"), std::string::npos);
    EXPECT_NE(withHeaders.substr(0, mark).find("Content-type: text/plain"), std::string::npos)
        << withHeaders;
    EXPECT_EQ(bench_->RequestLines().back(), "GET /static/TekavoHQ/lastbuild_lin64.txt HTTP/1.1");
}

TEST_F(HttpBench, PictureIsNotShown) {
    EXPECT_EQ(GetHttpResponse2String(Url("/picture.png"), 10000, false, "", false, false),
              "Cannot display content-type \"image/png\"\n");
}

TEST_F(HttpBench, MissingFileGivesOnlyTheLineFeed) {
    // wget saves no error page, so the body is empty.
    EXPECT_EQ(GetHttpResponse2String(Url("/missing.txt"), 10000, false, "", false, false), "\n");
}

// With an empty wgetrc in place of the bench's own, the certificate is not trusted, and the answer
// is the lone line feed, as for a missing file.
TEST_F(HttpBench, CertificateThatIsNotTrustedGivesNothing) {
    const std::string url = Url("/static/TekavoHQ/lastbuild_lin64.txt");
    EXPECT_EQ(WithWgetrc("", [&] { return GetHttpResponse2String(url, 10000, false, "", 0, 0); }),
              "\n");
    // A wgetrc that switches checking off does not reach past the command line.
    EXPECT_EQ(WithWgetrc("check_certificate = off\n",
                         [&] { return GetHttpResponse2String(url, 10000, false, "", 0, 0); }),
              "\n");
}

// All 300 zero bytes arrive in the memory form, and an empty file reports Empty rather than
// Received.
TEST_F(HttpBench, BytesArriveExactly) {
    HttpBody body = GetHttpResponse2Memory(Url("/zeros.bin"), 10000, false, "", false, false);
    EXPECT_EQ(body.status, HttpBodyStatus::Received);
    EXPECT_EQ(body.bytes, std::string(300, '\0'));
    body = GetHttpResponse2Memory(Url("/empty.bin"), 10000, false, "", false, false);
    EXPECT_EQ(body.status, HttpBodyStatus::Empty);
    EXPECT_TRUE(body.bytes.empty());
}

// Each form gives up after 300 ms. The bare request returns its id negated and leaves its two
// files, which are removed here so that TearDown finds none.
TEST_F(HttpBench, ServerThatNeverAnswersTimesOut) {
    testsupport::SilentListener silent;
    ASSERT_GT(silent.Port(), 0);
    const std::string url = "https://127.0.0.1:" + std::to_string(silent.Port()) + "/x";
    EXPECT_EQ(GetHttpResponse2String(url, 300, false, "", false, false), "***TIMEOUT***");
    EXPECT_EQ(GetHttpResponse2String(url, 300, true, "", false, false), "***TIMEOUT***");
    EXPECT_EQ(GetHttpResponse2Memory(url, 300, false, "", false, false).status,
              HttpBodyStatus::TimedOut);
    const int64_t id = _GetHttpResponse(url, 300, false, "", false, false);
    EXPECT_LT(id, 0);
    unlink(HttpLogPath(-id).c_str());
    unlink(HttpBodyPath(-id).c_str());
}

}  // namespace
