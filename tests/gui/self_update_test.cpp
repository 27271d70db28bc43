// The self-update between real processes: the built program, started as the updater copy with
// its folder handed over, finds itself in the updater role, installs the stand-in new build over
// the installed copy and starts it, leaving no per-process directory behind; it installs the
// download of the folder it was handed also when another user swapped the folder's name; an
// install that cannot succeed is logged and starts nothing; and a declined update ends the
// program with status 0. The test process never prepares a hand-over of itself.
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "foundation/callstack.h"
#include "foundation/temp_files.h"
#include "platform/process.h"
#include "platform/process_facts.h"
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
        testing_hooks::SetRunningProgram("", "");
        testing_hooks::SetUpdateParentFolder("");
        testing_hooks::SetHandOverStepHook(nullptr);
        unlink(ranFile_.c_str());
    }
    static unsigned Mode(const std::string& path) {
        struct stat st;
        return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
    static bool Exists(const std::string& path) { return Mode(path) != 0; }
    // Saves the stand-in new build as the update check would and starts the hand-over for
    // target, with the built program as the image of the updater copy; it runs on by itself.
    UpdateFiles StartUpdater(const std::string& target) {
        testing_hooks::SetRunningProgram(target, "");
        const UpdateFiles files = UpdateFilesFor(target);
        std::string error;
        EXPECT_TRUE(SaveUpdateDownload(fakeBuild_, &error)) << error;
        EXPECT_TRUE(StartHandOver(files.download, target, TEKAVO_PROGRAM, &error)) << error;
        return files;
    }
    // Waits until the condition holds (a generous limit: the updater pauses 3 s when it cannot
    // install).
    template <typename Condition>
    static bool Eventually(Condition holds) {
        for (int i = 0; i < 6000; ++i) {
            if (holds()) return true;
            g_usleep(20000);
        }
        return holds();
    }
    // The per-process directories in the folder where the updater copy makes its own.
    static std::set<std::string> ProcessDirectories() {
        std::set<std::string> names;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(TemporaryParentFolder(), ec)) {
            const std::string name = entry.path().filename();
            if (name.rfind("halvik.pbi.", 0) == 0) names.insert(name);
        }
        return names;
    }
    std::string dir_, ranFile_, fakeBuild_;
};

TEST_F(SelfUpdate, UpdaterCopyInstallsTheNewBuildAndStartsIt) {
    const std::string bin = dir_ + "/bin";
    ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
    const std::string installed = bin + "/tekavo";
    testsupport::WriteFile(installed, testsupport::ReadFile(TEKAVO_PROGRAM));
    ASSERT_EQ(chmod(installed.c_str(), 0755), 0);
    const std::set<std::string> before = ProcessDirectories();
    const UpdateFiles files = StartUpdater(installed);
    // The updater copy starts the new build just before its end: wait for its trace.
    ASSERT_TRUE(Eventually([&] { return Exists(ranFile_); })) << "the new build did not run";
    EXPECT_EQ(testsupport::ReadFile(ranFile_), installed + "\n" + installed);
    EXPECT_EQ(testsupport::ReadFile(installed), fakeBuild_);
    EXPECT_EQ(Mode(installed), 0755u);
    EXPECT_FALSE(Exists(files.download));
    EXPECT_FALSE(Exists(files.handOver));
    EXPECT_EQ(Mode(files.updaterCopy), 0700u) << "the copy stays until the next ordinary start";
    EXPECT_EQ(ProcessDirectories(), before) << "the updater copy left its directory behind";
}

TEST_F(SelfUpdate, InstallThatCannotSucceedIsLoggedAndStartsNothing) {
    testsupport::WriteFile(dir_ + "/file", "a regular file");
    const std::string target = dir_ + "/file/tekavo";  // no folder can hold it, also for root
    const UpdateFiles files = StartUpdater(target);
    // The system log gets double quotes as single ones; the entry is written before the end.
    const std::string entry = "Warning: Couldn't install the update over '" + target + "': ";
    const auto logged = [&] {
        for (const auto& call : testsupport::ReadStubCalls(dir_, "logger")) {
            if (!call.empty() && call.back().rfind(entry, 0) == 0) return true;
        }
        return false;
    };
    EXPECT_TRUE(Eventually(logged));
    EXPECT_FALSE(Exists(files.download));
    EXPECT_FALSE(Exists(files.handOver));
    EXPECT_FALSE(Exists(ranFile_));
}

// The other user of the swap test: a shell run as uid 65534 that renames the update folder away
// and puts a link in its place to an older update folder of the victim's, which holds a program
// that was never verified under the download's name.
std::string g_swapScript;

void SwapAsAnotherUser(const char* step) {
    if (std::string(step) != "before start") return;
    const int status = tk::RunProgramWait(
        {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "sh", "-c", g_swapScript});
    EXPECT_EQ(status, 0) << "the swap failed";
}

TEST_F(SelfUpdate, FolderSwappedAfterTheCheckInstallsTheVerifiedBuildOrNothing) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
    // The update folder in a folder open to everyone, to show that what was handed over holds.
    const std::string open = testsupport::MakeTempDir("tekavo-open");
    ASSERT_EQ(chmod(open.c_str(), 0711), 0);
    const std::string shared = open + "/shared";
    ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
    testing_hooks::SetUpdateParentFolder(shared + "/");
    const std::string name = "halvik.update." + std::to_string(geteuid());
    // The installed program, and an older update folder of the victim's with an unsigned build.
    const std::string bin = dir_ + "/bin", installed = bin + "/tekavo";
    ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
    const std::string oldProgram = "#!/bin/sh\necho old > \"$HOME/old-program-ran\"\n";
    testsupport::WriteFile(installed, oldProgram);
    ASSERT_EQ(chmod(installed.c_str(), 0755), 0);
    const std::string old = dir_ + "/old/" + name;
    ASSERT_EQ(mkdir((dir_ + "/old").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(old.c_str(), 0700), 0);
    const std::string unsigned_ = "#!/bin/sh\necho unsigned > \"$HOME/unsigned-ran\"\n";
    testsupport::WriteFile(old + "/tekavo_updater.bin", unsigned_);
    ASSERT_EQ(chmod((old + "/tekavo_updater.bin").c_str(), 0600), 0);
    const std::string home = tk::HomeDirectory();
    for (const char* trace : {"old-program-ran", "unsigned-ran"}) unlink((home + trace).c_str());
    g_swapScript = "cd '" + shared + "' && mv " + name + " moved && ln -s '" + old + "' " + name;
    testing_hooks::SetHandOverStepHook(SwapAsAnotherUser);
    StartUpdater(installed);
    testing_hooks::SetHandOverStepHook(nullptr);
    ASSERT_TRUE(Eventually([&] {
        return Exists(ranFile_) || Exists(home + "old-program-ran") ||
               Exists(home + "unsigned-ran");
    })) << "the updater copy started no program";
    EXPECT_TRUE(std::filesystem::is_symlink(shared + "/" + name)) << "the swap took place";
    EXPECT_FALSE(Exists(home + "unsigned-ran")) << "a build that was never verified ran";
    const std::string now = testsupport::ReadFile(installed);
    EXPECT_TRUE(now == fakeBuild_ || now == oldProgram) << "the program was lost";
    EXPECT_TRUE(now == fakeBuild_) << "the verified download was in the folder handed over";
    EXPECT_EQ(testsupport::ReadFile(old + "/tekavo_updater.bin"), unsigned_);
    EXPECT_FALSE(Exists(shared + "/moved/tekavo_updater.bin")) << "the download is removed";
    unlink((home + "old-program-ran").c_str());
    testsupport::RemoveTree(open);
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
