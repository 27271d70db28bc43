// The self-update between real processes: the built program, given a hand-over file, finds
// itself in the updater role, installs the stand-in new build over the installed copy and starts
// it; an install that cannot succeed is logged and starts nothing; and a declined update ends
// the program with status 0. The test process never prepares a hand-over of itself.
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/callstack.h"
#include "foundation/temp_files.h"
#include "platform/process.h"
#include "tests/support/test_support.h"
#include "toolkit/toolkit.h"
#include "update/patching.h"
#include "update/update_check.h"

namespace {

class SelfUpdate : public ::testing::Test {
  protected:
    void SetUp() override {
        // Below the private TMPDIR that the test main set, like the update folder.
        std::string pattern = PlatformTemporaryDirectory() + "self-update-XXXXXX";
        ASSERT_NE(g_mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        testsupport::WriteStubProgram(dir_, "logger");
        testsupport::PrependPath(dir_);
        ranFile_ = tk::HomeDirectory() + "new-build-ran";
        unlink(ranFile_.c_str());
        fakeBuild_ = testsupport::ReadFile(TEKAVO_FAKE_NEW_BUILD);
        ASSERT_FALSE(fakeBuild_.empty());
    }
    void TearDown() override {
        testsupport::RemoveTree(dir_);
        testsupport::RemoveTree(UpdateDirectory());
        testing_hooks::ResetUpdateDirectory();
        unlink(ranFile_.c_str());
    }
    static unsigned Mode(const std::string& path) {
        struct stat st;
        return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
    static bool Exists(const std::string& path) { return Mode(path) != 0; }
    // Saves the stand-in new build as the update check would and prepares the hand-over for
    // target, with the built program as the image of the updater copy.
    UpdateFiles Prepare(const std::string& target) {
        const UpdateFiles files = UpdateFilesFor(target);
        EXPECT_TRUE(MakePrivateDirectory(UpdateDirectory()));
        testsupport::WriteFile(files.download, fakeBuild_);
        std::string error;
        EXPECT_TRUE(PrepareHandOver(files.download, target, TEKAVO_PROGRAM, &error)) << error;
        EXPECT_EQ(testsupport::ReadFile(files.handOver), files.download + "\n" + target + "\n");
        return files;
    }
    // Runs the updater copy to its end (a generous limit; it pauses 3 s when it cannot
    // install).
    static void RunUpdater(const UpdateFiles& files) {
        const int64_t handle = tk::RunProgram({files.updaterCopy}, "", tk::ProgramOpen);
        ASSERT_GT(handle, 0);
        ASSERT_TRUE(tk::WaitProgram(handle, 120000)) << "the updater copy did not end";
        EXPECT_EQ(tk::ProgramExitCode(handle), 0);
        tk::CloseProgram(handle);
    }
    std::string dir_, ranFile_, fakeBuild_;
};

TEST_F(SelfUpdate, UpdaterCopyInstallsTheNewBuildAndStartsIt) {
    const std::string bin = dir_ + "/bin";
    ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
    const std::string installed = bin + "/tekavo";
    testsupport::WriteFile(installed, testsupport::ReadFile(TEKAVO_PROGRAM));
    ASSERT_EQ(chmod(installed.c_str(), 0755), 0);
    const UpdateFiles files = Prepare(installed);
    RunUpdater(files);
    // The new build runs on its own after the updater ended: wait for its trace.
    for (int i = 0; i < 1000 && !Exists(ranFile_); ++i) g_usleep(20000);
    ASSERT_TRUE(Exists(ranFile_)) << "the new build did not run";
    EXPECT_EQ(testsupport::ReadFile(ranFile_), installed + "\n" + installed);
    EXPECT_EQ(testsupport::ReadFile(installed), fakeBuild_);
    EXPECT_EQ(Mode(installed), 0755u);
    EXPECT_FALSE(Exists(files.download));
    EXPECT_FALSE(Exists(files.handOver));
    EXPECT_EQ(Mode(files.updaterCopy), 0700u) << "the copy stays until the next ordinary start";
}

TEST_F(SelfUpdate, InstallThatCannotSucceedIsLoggedAndStartsNothing) {
    testsupport::WriteFile(dir_ + "/file", "a regular file");
    const std::string target = dir_ + "/file/tekavo";  // no folder can hold it, also for root
    const UpdateFiles files = Prepare(target);
    RunUpdater(files);
    EXPECT_FALSE(Exists(files.download));
    EXPECT_FALSE(Exists(files.handOver));
    // The system log gets double quotes as single ones.
    const std::string entry = "Warning: Couldn't install the update over '" + target + "': ";
    bool logged = false;
    for (const auto& call : testsupport::ReadStubCalls(dir_, "logger")) {
        logged = logged || (!call.empty() && call.back().rfind(entry, 0) == 0);
    }
    EXPECT_TRUE(logged);
    EXPECT_FALSE(Exists(ranFile_));
}

// At the orderly end: the last message box shown, for the death test to read.
void PrintLastQuestion() {
    const auto& shown = tk::testing::ShownRequesters();
    if (!shown.empty()) std::fprintf(stderr, "last question: %s\n", shown.back().text.c_str());
}

// The update check with a stub wget that serves build 61, declined twice.
void DeclineTheUpdate(const std::string& dir) {
    testsupport::WriteStubProgram(
        dir, "wget",
        "while [ $# -gt 0 ]; do case \"$1\" in -o) log=$2; shift;; -O) body=$2; shift;; esac; "
        "shift; done\nprintf '  Content-Type: text/plain\\n' > \"$log\"\nprintf 'ok|61\\n' > "
        "\"$body\"");
    setenv("TEKAVO_UPDATE_URL", "https://127.0.0.1:1", 1);
    setenv("TEKAVO_UPDATE_PUBKEY",
           "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff", 1);
    if (TempDirectoryPath().empty()) MakeTemporaryDirectory4HalvikPbi();
    tk::testing::ShownRequesterRecording recording;  // the program ends inside CheckForUpdate
    tk::testing::QueueRequesterAnswer("no");
    tk::testing::QueueRequesterAnswer("no");
    RegisterFinalizer(PrintLastQuestion, false);
    CheckForUpdate();
}

TEST_F(SelfUpdate, DeclinedUpdateEndsTheProgramWithStatusZero) {
    EXPECT_EXIT(DeclineTheUpdate(dir_), ::testing::ExitedWithCode(0),
                "last question: Do you want to download the latest build \\(61\\)\\?");
}

}  // namespace
