// The update check against the local HTTPS bench: the questions for each answer of the server
// and each reply of the user, the verified download and its save, every way a download is
// rejected, and an update folder that cannot be used.
#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/process_facts.h"
#include "tests/support/https_bench.h"
#include "tests/support/test_support.h"
#include "tests/unit/update_fixture.h"
#include "toolkit/toolkit.h"
#include "update/patching.h"
#include "update/update_check.h"

namespace {

// The exact texts of the message boxes; Check collects the shown texts in order for comparison
// with them.
const std::string kOld =
    "Seems you're running an old version. \nDo you want to continue with the old version (not "
    "recommended)?";
const std::string kBeta = "Seems you're running a beta version. \nDo you want to continue?";
const std::string kBroken =
    "TekavoHQ seems to be broken in someway.\nDo you want to run Tekavo anyway?";
// Names build 61, the number every offer in this file serves.
const std::string kDownload61 = "Do you want to download the latest build (61)?";
const std::string kDownloadFailed = "Couldn't download file! Quitting ...";
const std::string kSaveFailed = "Couldn't save file!";
const std::string kDone = "Done!\nContinue To install update ...";
const std::string kReplaced =
    "Tekavo's program file was replaced while it ran, perhaps by an update in another window.\n"
    "Please start Tekavo again.";

// Paths under the bench's root; the check requests them as GET /static/... lines, which the tests
// compare against.
const char kBuildPath[] = "static/TekavoHQ/lastbuild_lin64.txt";
const char kExecutablePath[] = "static/TekavoHQ/lin64/tekavo";
const char kSignaturePath[] = "static/TekavoHQ/lin64/tekavo.sig";

struct CheckRun {
    UpdateOutcome outcome;
    std::vector<std::string> shown;  // the texts of the message boxes, in order
};

class UpdateBench : public testsupport::UpdateTest {
  protected:
    // One server and one key pair serve the whole suite, built once before its first test and
    // freed after its last.
    static void SetUpTestSuite() {
        bench_ = std::make_unique<testsupport::HttpsBench>();
        key_ = std::make_unique<testsupport::KeyPair>();
    }
    static void TearDownTestSuite() {
        bench_.reset();
        key_.reset();
    }
    void SetUp() override {
        testsupport::UpdateTest::SetUp();
        // Fails the test at once when the bench could not start, showing its error.
        ASSERT_TRUE(bench_->Started()) << bench_->Error();
        // Points the update check at the bench and at the test key pair's public key; TearDown
        // removes both variables.
        setenv("TEKAVO_UPDATE_URL", bench_->BaseUrl().c_str(), 1);
        setenv("TEKAVO_UPDATE_PUBKEY", key_->PublicHex().c_str(), 1);
        // A successful hand-over deletes this file; every other ending leaves its content as
        // layout.
        layout_ = dir_ + "/.tekavo.layout";
        testsupport::WriteFile(layout_, "layout");
        // The path where a saved download is expected when the default update folder is usable.
        download_ = UpdateFilesFor(tk::ProgramFilename()).download;
    }
    void TearDown() override {
        unsetenv("TEKAVO_UPDATE_URL");
        unsetenv("TEKAVO_UPDATE_PUBKEY");
        tk::testing::ClearRequesterAnswers();
        tk::testing::ClearShownRequesters();
        testsupport::UpdateTest::TearDown();
    }
    // Runs the check with these answers queued; every answer must have been taken.
    static CheckRun Check(const std::vector<std::string>& answers) {
        // Both queues are cleared first so answers or boxes from an earlier call cannot leak into
        // this run.
        tk::testing::ClearRequesterAnswers();
        tk::testing::ClearShownRequesters();
        for (const std::string& a : answers) tk::testing::QueueRequesterAnswer(a);
        CheckRun run;
        run.outcome = RunUpdateCheck();
        // Every box must carry the program's title; only their texts are kept.
        for (const auto& shown : tk::testing::ShownRequesters()) {
            EXPECT_EQ(shown.title, "Tekavo");
            run.shown.push_back(shown.text);
        }
        // An answer left over means fewer questions were asked than the test expected.
        EXPECT_EQ(tk::testing::PendingRequesterAnswers(), 0u);
        return run;
    }
    // Serves the new build, and its signature unless it is "none".
    static void ServeRelease(const std::string& bytes, const std::string& signature) {
        bench_->Serve(kExecutablePath, bytes);
        // none removes the signature file from the bench's root, so its request finds nothing.
        if (signature == "none") {
            unlink((bench_->Root() + "/" + kSignaturePath).c_str());
        } else {
            bench_->Serve(kSignaturePath, signature);
        }
    }
    static std::string Signed(const std::string& bytes, int64_t build = 61) {
        // The signed message binds the build number to the bytes, so a signature made for build 62
        // fails for 61.
        return key_->Sign(UpdateSignatureMessage(build, bytes));
    }
    // Offers build 61 and serves a signed executable of 104 bytes; returns its bytes.
    static std::string OfferSignedBuild(char fill) {
        bench_->Serve(kBuildPath, "ok|61\n");
        // The fill character makes each caller's build distinct.
        const std::string build =
            "\x7F"
            "ELF" +
            std::string(100, fill);
        ServeRelease(build, Signed(build));
        return build;
    }
    // The names in the update folder (none when it does not exist).
    static std::vector<std::string> UpdateFolderFiles(
        const std::string& folder = UpdateDirectory()) {
        std::vector<std::string> names;
        // A folder that does not exist makes opendir fail and gives an empty list; . and .. are
        // skipped.
        if (DIR* d = opendir(folder.c_str())) {
            while (dirent* e = readdir(d)) {
                const std::string name = e->d_name;
                if (name != "." && name != "..") names.push_back(name);
            }
            closedir(d);
        }
        return names;
    }
    size_t Warnings(const std::string& beginning) const {
        size_t n = 0;
        // rfind with start 0 is a prefix test: it can only match at position 0.
        for (const std::string& entry : LogEntries()) n += entry.rfind(beginning, 0) == 0;
        return n;
    }
    static std::unique_ptr<testsupport::HttpsBench> bench_;
    static std::unique_ptr<testsupport::KeyPair> key_;
    std::string layout_, download_;
    tk::testing::ShownRequesterRecording recording_;
};

std::unique_ptr<testsupport::HttpsBench> UpdateBench::bench_;
std::unique_ptr<testsupport::KeyPair> UpdateBench::key_;

// With no slash, rfind gives npos and npos + 1 wraps to 0, so the whole string is returned.
std::string FileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

TEST_F(UpdateBench, QuestionsFollowTheServersAnswerAndTheUsersReplies) {
    using Kind = UpdateOutcome::Kind;
    struct Row {
        std::string reply;
        std::vector<std::string> answers, questions;
        Kind kind;
    };
    // The rows imply the program counts as build 60: 60 asks nothing, 61 is newer and asks about
    // the old version, and the number may follow a line feed, or a space and a plus sign.
    std::vector<Row> rows = {
        {"ok|60\n", {}, {}, Kind::GoOn},
        {"ok|61\n", {"yes"}, {kOld}, Kind::GoOn},
        {"ok|61\n", {"no", "no"}, {kOld, kDownload61}, Kind::End},
        {"ok\n|61", {"no", "no"}, {kOld, kDownload61}, Kind::End},
        {"ok| +61", {"no", "no"}, {kOld, kDownload61}, Kind::End},
    };
    // An older build, or a number that is missing or not a number, is taken as a beta; no ends the
    // program, yes goes on.
    for (const char* reply : {"ok|59", "ok|", "ok|abc", "ok"}) {
        rows.push_back({reply, {"yes"}, {kBeta}, Kind::GoOn});
        rows.push_back({reply, {"no"}, {kBeta}, Kind::End});
    }
    // The reply must begin with lowercase ok, so OK, a leading space or any other text reads as a
    // broken server.
    for (const char* reply :
         {"OK|61", "***TIMEOUT***", "Cannot display content-type \"image/png\"\n", " ok|61"}) {
        rows.push_back({reply, {"yes"}, {kBroken}, Kind::GoOn});
        rows.push_back({reply, {"no"}, {kBroken}, Kind::End});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.reply + " answered " + std::to_string(row.answers.size()));
        bench_->Serve(kBuildPath, row.reply);
        const CheckRun run = Check(row.answers);
        EXPECT_EQ(run.shown, row.questions);
        EXPECT_EQ(run.outcome.kind, row.kind);
    }
    // Nothing was downloaded, so the layout stays.
    EXPECT_EQ(testsupport::ReadFile(layout_), "layout");
}

TEST_F(UpdateBench, TrailingSlashesOfTheAddressAreDropped) {
    // Three trailing slashes must not give an empty path segment in the request line.
    setenv("TEKAVO_UPDATE_URL", (bench_->BaseUrl() + "///").c_str(), 1);
    bench_->Serve(kBuildPath, "ok|60\n");
    EXPECT_EQ(Check({}).outcome.kind, UpdateOutcome::GoOn);
    EXPECT_EQ(bench_->RequestLines().back(), "GET /static/TekavoHQ/lastbuild_lin64.txt HTTP/1.1");
}

TEST_F(UpdateBench, VerifiedDownloadIsSavedAndHandedOver) {
    bench_->Serve(kBuildPath, "ok|61\n");
    // Compared with the rejected rows below, 9 bytes fail where these 10 pass, and ELF must sit at
    // bytes 1 to 3 rather than 0 to 2; a build starting with MZ passes too.
    const std::vector<std::string> builds = {
        testsupport::ReadFile(tk::ProgramFilename()).substr(0, 4096) + "new build",
        std::string("x"
                    "ELF"
                    "123456"),  // 10 bytes: byte 0 is not tested
        std::string("MZ"
                    "12345678"),
    };
    for (const std::string& build : builds) {
        SCOPED_TRACE(build.substr(0, 10));
        // Rewritten each round because a hand-over deletes it.
        testsupport::WriteFile(layout_, "layout");
        ServeRelease(build, Signed(build));
        const size_t requestsBefore = bench_->RequestLines().size();
        // no declines the old version, yes agrees to the download and ok closes the Done box.
        const CheckRun run = Check({"no", "yes", "ok"});
        EXPECT_EQ(run.outcome.kind, UpdateOutcome::HandOver);
        EXPECT_EQ(run.outcome.download, download_);
        EXPECT_EQ(run.shown, (std::vector<std::string>{kOld, kDownload61, kDone}));
        EXPECT_EQ(testsupport::ReadFile(download_), build);
        EXPECT_NE(access(layout_.c_str(), F_OK), 0) << "the layout file is deleted";
        const auto lines = bench_->RequestLines();
        // Exactly three requests per round: build information, executable, then signature.
        ASSERT_EQ(lines.size(), requestsBefore + 3);
        EXPECT_EQ(lines[requestsBefore], "GET /static/TekavoHQ/lastbuild_lin64.txt HTTP/1.1");
        EXPECT_EQ(lines[requestsBefore + 1], "GET /static/TekavoHQ/lin64/tekavo HTTP/1.1");
        EXPECT_EQ(lines[requestsBefore + 2], "GET /static/TekavoHQ/lin64/tekavo.sig HTTP/1.1");
        // Removed so the next round's save is checked afresh.
        unlink(download_.c_str());
    }
    struct stat st;
    // UpdateDirectory ends with a slash, dropped here so lstat examines the folder itself; it must
    // be private to its owner, mode 0700.
    ASSERT_EQ(lstat(UpdateDirectory().substr(0, UpdateDirectory().size() - 1).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(UpdateBench, DownloadThatFailsItsChecksIsNeitherSavedNorRun) {
    bench_->Serve(kBuildPath, "ok|61\n");
    const std::string good =
        "\x7F"
        "ELF" +
        std::string(100, 'b');
    const testsupport::KeyPair other;
    struct Row {
        const char* name;
        std::string bytes, signature;
    };
    const std::vector<Row> rows = {
        {"9 bytes",
         "\x7F"
         "ELF"
         "12345",
         Signed("\x7F"
                "ELF"
                "12345")},
        {"ELF at bytes 0 to 2", "ELF" + std::string(20, 'b'), Signed("ELF" + std::string(20, 'b'))},
        {"no signature", good, "none"},
        {"63-byte signature", good, Signed(good).substr(0, 63)},
        {"signed for build 62", good, Signed(good, 62)},
        {"signed by another key", good, other.Sign(UpdateSignatureMessage(61, good))},
        {"changed after signing", good + "!", Signed(good)},
    };
    // Each rejection shows the download failure, leaves the update folder empty and the layout in
    // place, and logs exactly one warning.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ServeRelease(row.bytes, row.signature);
        const size_t warningsBefore = Warnings("Warning: Update download rejected: ");
        const CheckRun run = Check({"no", "yes", "ok"});
        EXPECT_EQ(run.outcome.kind, UpdateOutcome::End);
        EXPECT_EQ(run.shown, (std::vector<std::string>{kOld, kDownload61, kDownloadFailed}));
        EXPECT_TRUE(UpdateFolderFiles().empty());
        EXPECT_EQ(testsupport::ReadFile(layout_), "layout");
        EXPECT_EQ(Warnings("Warning: Update download rejected: "), warningsBefore + 1);
    }
}

TEST_F(UpdateBench, UpdateFolderThatIsNotPrivateIsNeverWrittenAndOneBesideItServes) {
    const std::string build = OfferSignedBuild('c');
    const std::string folder = UpdateDirectory().substr(0, UpdateDirectory().size() - 1);
    // The folder is made private first, then spoiled one way per round.
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    struct Way {
        std::string name, owner;
    };
    std::vector<Way> ways = {{"mode 0755", testsupport::UserName(geteuid())}};
    // Handing the folder to uid 65534 needs root, so that way runs only as root.
    if (geteuid() == 0) ways.push_back({"owned by another user", testsupport::UserName(65534)});
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // Forgets the folder chosen last round so UpdateDirectory() decides anew.
        testing_hooks::ResetUpdateDirectory();
        if (way.name == "mode 0755") {
            ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
        } else {
            ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
            ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
        }
        const CheckRun run = Check({"no", "yes", "ok"});
        EXPECT_EQ(run.outcome.kind, UpdateOutcome::HandOver);
        EXPECT_EQ(run.shown, (std::vector<std::string>{kOld, kDownload61, kDone}));
        EXPECT_TRUE(UpdateFolderFiles(folder).empty()) << "the taken folder is never written";
        // The download waits in a private folder of a unique name beside the taken one.
        const std::string beside = UpdateDirectory();
        // The substitute's name is the taken folder's name, a dot, and a unique part.
        EXPECT_EQ(beside.substr(0, folder.size() + 1), folder + ".");
        EXPECT_EQ(run.outcome.download, beside + FileName(download_));
        EXPECT_EQ(testsupport::ReadFile(run.outcome.download), build);
        struct stat st;
        // The substitute folder is private too, mode 0700.
        ASSERT_EQ(lstat(beside.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(
            Warnings("Warning: Update folder '" + folder + "' is not ours (owner: " + way.owner +
                     "); using '" + beside.substr(0, beside.size() - 1) + "' instead."),
            1u);
        // Removed so the next way cannot reuse it.
        testsupport::RemoveTree(beside);
    }
}

TEST_F(UpdateBench, UpdaterCopyThatCannotStartIsToldAndTheProgramGoesOn) {
    OfferSignedBuild('d');
    // The running program's image is no program the system can start, as in a folder mounted
    // noexec.
    const std::string program = dir_ + "/tekavo";
    // Starting this file fails with ENOEXEC, whose message the fourth box must contain.
    testsupport::WriteFile(program,
                           "\x7F"
                           "ELF" +
                               std::string(100, 'i'));
    testing_hooks::SetRunningProgram(program, program);
    tk::testing::ClearShownRequesters();
    // The fourth answer closes the box that reports the failed start.
    for (const char* answer : {"no", "yes", "ok", "ok"}) tk::testing::QueueRequesterAnswer(answer);
    CheckForUpdate();  // returns: the program goes on
    std::vector<std::string> shown;
    for (const auto& box : tk::testing::ShownRequesters()) shown.push_back(box.text);
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[2], kDone);
    const std::string reason = std::strerror(ENOEXEC);
    EXPECT_EQ(shown[3].rfind("Couldn't start the update: ", 0), 0u) << shown[3];
    EXPECT_NE(shown[3].find(reason), std::string::npos) << shown[3];
    EXPECT_EQ(Warnings("Warning: Couldn't start the update: "), 1u);
    EXPECT_TRUE(UpdateFolderFiles().empty()) << "the download and the copy are removed";
    // The running program's own file is left untouched.
    EXPECT_EQ(testsupport::ReadFile(program),
              "\x7F"
              "ELF" +
                  std::string(100, 'i'));
}

TEST_F(UpdateBench, ProgramWhoseFileWasReplacedSkipsTheUpdate) {
    bench_->Serve(kBuildPath, "ok|61\n");
    const std::string program = dir_ + "/tekavo";
    testsupport::WriteFile(program, "first build");
    // The descriptor keeps the first build open, so /proc/self/fd/N still reaches it after the
    // rename replaces the path.
    const int running = open(program.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(running, 0);
    testing_hooks::SetRunningProgram(program, "/proc/self/fd/" + std::to_string(running));
    // Another instance installed a newer build by rename.
    testsupport::WriteFile(dir_ + "/next", "second build");
    // The path now names a different file from the one the descriptor holds.
    ASSERT_EQ(rename((dir_ + "/next").c_str(), program.c_str()), 0);
    const size_t requests = bench_->RequestLines().size();
    // With no answers queued, the run must end without asking anything.
    EXPECT_EQ(Check({}).outcome.kind, UpdateOutcome::GoOn);
    close(running);
    // The replacement is noticed before any request is made.
    EXPECT_EQ(bench_->RequestLines().size(), requests) << "no server was asked";
    EXPECT_EQ(Warnings("Warning: Update check skipped: the program's file '" + program +
                       "' was replaced while it ran"),
              1u);
    EXPECT_TRUE(UpdateFolderFiles().empty());
}

TEST_F(UpdateBench, ProgramReplacedWhileTheQuestionsAreOpenStopsAndLeavesNothing) {
    const std::string build = OfferSignedBuild('r');
    const std::string program = dir_ + "/tekavo";
    // The real wget is found before the stub is written, so the stub can hand each call on to it.
    gchar* found = g_find_program_in_path("wget");
    ASSERT_NE(found, nullptr);
    const std::string wget = found;
    g_free(found);
    struct Row {
        const char* during;  // the request while which another instance installs its build
        std::vector<std::string> answers, shown;
        bool downloaded;
    };
    const std::vector<Row> rows = {
        // Caught before the download.
        {"lastbuild_lin64.txt", {"no", "yes", "ok"}, {kOld, kDownload61, kReplaced}, false},
        // Caught after the save, before the hand-over.
        {"lin64/tekavo.sig",
         {"no", "yes", "ok", "ok"},
         {kOld, kDownload61, kDone, kReplaced},
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.during);
        testsupport::WriteFile(program, "first build");
        const int running = open(program.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(running, 0);
        testing_hooks::SetRunningProgram(program, "/proc/self/fd/" + std::to_string(running));
        testsupport::WriteFile(dir_ + "/next", "second build");
        // A wget that, for one address, lets the other instance move its build into place first.
        testsupport::WriteStubProgram(dir_, "wget",
                                      "case \"$*\" in *" + std::string(row.during) + ") mv '" +
                                          dir_ + "/next' '" + program + "';; esac\nexec '" + wget +
                                          "' \"$@\"");
        const size_t requests = bench_->RequestLines().size();
        const CheckRun run = Check(row.answers);
        // Closed only after the run, so the first build stays reachable through the descriptor
        // throughout.
        close(running);
        EXPECT_EQ(run.outcome.kind, UpdateOutcome::End);
        EXPECT_EQ(run.shown, row.shown);
        size_t executableRequests = 0;
        const auto lines = bench_->RequestLines();
        for (size_t i = requests; i < lines.size(); ++i) {
            executableRequests += lines[i].find(kExecutablePath) != std::string::npos;
        }
        // The executable is requested only in the row whose replacement comes during the signature
        // request.
        EXPECT_EQ(executableRequests > 0, row.downloaded);
        EXPECT_TRUE(UpdateFolderFiles().empty()) << "nothing is left behind";
        EXPECT_EQ(Warnings("Warning: Update stopped: the program's file '" + program +
                           "' was replaced while it ran"),
                  1u);
        // The other instance's build stays in place.
        EXPECT_EQ(testsupport::ReadFile(program), "second build");
        // Unlike a hand-over, stopping keeps the layout even in the row that saved a download.
        EXPECT_EQ(testsupport::ReadFile(layout_), "layout") << "the layout is not removed";
        // The stub and the log are removed so the next row writes a new stub and again counts
        // exactly one warning.
        unlink((dir_ + "/wget").c_str());
        unlink((dir_ + "/logger.log").c_str());
    }
}

TEST_F(UpdateBench, RedirectionsAreNeverFollowed) {
    // The real answers wait elsewhere; whatever the redirection names is never asked for.
    bench_->Serve("elsewhere/lastbuild.txt", "ok|61\n");
    // The port with its colon, taken from the last colon of the base address.
    const std::string port = bench_->BaseUrl().substr(bench_->BaseUrl().rfind(':'));
    const std::vector<std::string> targets = {
        "http://127.0.0.1" + port + "/elsewhere/lastbuild.txt",
        "https://localhost" + port + "/elsewhere/lastbuild.txt",
        bench_->BaseUrl() + "/elsewhere/lastbuild.txt",
    };
    // The bench stores each target under the build information's path plus .redirect; the check
    // must see no usable answer and make just the one request.
    const std::string redirect = std::string(kBuildPath) + ".redirect";
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        bench_->Serve(redirect, target);
        const size_t before = bench_->RequestLines().size();
        // One no answers the broken-server question and ends the run.
        const CheckRun run = Check({"no"});
        EXPECT_EQ(run.shown, std::vector<std::string>{kBroken});
        EXPECT_EQ(run.outcome.kind, UpdateOutcome::End);
        const auto lines = bench_->RequestLines();
        ASSERT_EQ(lines.size(), before + 1);
        EXPECT_EQ(lines.back(), "GET /static/TekavoHQ/lastbuild_lin64.txt HTTP/1.1");
    }
    // Removing the redirection lets the plain build information answer again.
    unlink((bench_->Root() + "/" + redirect).c_str());
    // The executable's address redirected: nothing is downloaded.
    bench_->Serve(kBuildPath, "ok|61\n");
    const std::string build =
        "\x7F"
        "ELF" +
        std::string(100, 'r');
    bench_->Serve("elsewhere/tekavo", build);
    // The executable at its own path is filled with s while the signature was made for the r build
    // under elsewhere, so only following the redirection could give a download that verifies.
    ServeRelease(
        "\x7F"
        "ELF" +
            std::string(100, 's'),
        Signed(build));
    const std::string executableRedirect = std::string(kExecutablePath) + ".redirect";
    bench_->Serve(executableRedirect, bench_->BaseUrl() + "/elsewhere/tekavo");
    const CheckRun run = Check({"no", "yes", "ok"});
    unlink((bench_->Root() + "/" + executableRedirect).c_str());
    EXPECT_EQ(run.outcome.kind, UpdateOutcome::End);
    EXPECT_EQ(run.shown, (std::vector<std::string>{kOld, kDownload61, kDownloadFailed}));
    EXPECT_TRUE(UpdateFolderFiles().empty());
    // Across every request so far, none named the elsewhere folder.
    for (const std::string& line : bench_->RequestLines()) {
        EXPECT_EQ(line.find("/elsewhere/"), std::string::npos) << line;
    }
}

TEST_F(UpdateBench, AnswersPastTheirCapAreStoppedAndNeverRead) {
    // The build information may have a few KB.
    bench_->Serve(kBuildPath, "ok|61|" + std::string(64 * 1024, 'x') + "\n");
    // The build information is capped at 8192 bytes, and a reply past the cap reads as a broken
    // server.
    EXPECT_EQ(Check({"no"}).shown, std::vector<std::string>{kBroken});
    EXPECT_EQ(Warnings("Warning: The answer to " + BuildInformationUrl(bench_->BaseUrl()) +
                       " passed 8192 bytes"),
              1u);
    // The executable: a finished file past the cap and a body that never ends.
    bench_->Serve(kBuildPath, "ok|61\n");
    // A cap of 1048576 bytes set through the hook, so three megabytes overrun it; 0 resets it at
    // the end.
    testing_hooks::SetExecutableDownloadCap(1024 * 1024);
    const std::string large =
        "\x7F"
        "ELF" +
        std::string(3 * 1024 * 1024, 'L');
    const std::string endless = std::string(kExecutablePath) + ".endless";
    for (const std::string way : {"finished", "endless"}) {
        SCOPED_TRACE(way);
        if (way == "finished") {
            ServeRelease(large, Signed(large));
        } else {
            // The endless path gets an empty stored body, and only the cap can stop that download.
            bench_->Serve(endless, "");
        }
        const CheckRun run = Check({"no", "yes", "ok"});
        EXPECT_EQ(run.outcome.kind, UpdateOutcome::End);
        EXPECT_EQ(run.shown, (std::vector<std::string>{kOld, kDownload61, kDownloadFailed}));
        // The warning count is cumulative: one after the finished file, two after the endless
        // body.
        EXPECT_EQ(Warnings("Warning: Update download rejected: the download passed 1048576 bytes"),
                  way == "finished" ? 1u : 2u);
        // Temporary files whose names start with wget_ must all be gone.
        EXPECT_TRUE(TempFilesStartingWith("wget_").empty()) << "the download is removed";
        EXPECT_TRUE(UpdateFolderFiles().empty());
    }
    unlink((bench_->Root() + "/" + endless).c_str());
    testing_hooks::SetExecutableDownloadCap(0);
}

}  // namespace
