// The hand-over files of a self-update: their names, their preparation with its checks, the start
// of the updater copy (with the stand-in new build as its image, also while another user swaps
// the folder), the install with the replaced file's mode and owner, and the start-up half in this
// (test) process, which is never an updater copy: the restarted program's pause and the ordinary
// start's clean-up. The whole hand-over between real processes is a GUI test.
#include "update/patching.h"

#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/process_facts.h"
#include "tests/support/test_support.h"
#include "tests/unit/update_fixture.h"

namespace {

class Patching : public testsupport::UpdateTest {
  protected:
    void TearDown() override {
        unsetenv("PATCH_COMPLETED");
        testsupport::UpdateTest::TearDown();
    }
    std::string Folder() const { return UpdateDirectory().substr(0, UpdateDirectory().size() - 1); }
    static bool Exists(const std::string& path) {
        struct stat st;
        return lstat(path.c_str(), &st) == 0;
    }
    static unsigned Mode(const std::string& path) {
        struct stat st;
        return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
};

TEST_F(Patching, UpdateFolderIsPrivateToTheUserBelowTmpdir) {
    EXPECT_EQ(UpdateDirectory(), dir_ + "/halvik.update." + std::to_string(geteuid()) + "/");
}

TEST_F(Patching, FileNamesFollowTheExecutablesName) {
    const std::string d = UpdateDirectory();
    struct Row {
        std::string executable, download, updaterCopy, handOver;
    };
    const std::vector<Row> rows = {
        {"/opt/tools/prog", "prog_updater.bin", "prog_updater", "prog_updater.dat"},
        {"/opt/tools/prog.run", "prog_updater.bin", "prog_updater.run", "prog_updater.dat"},
        {"/opt/tools/my_prog", "my_prog_updater.bin", "my_prog_updater", "my_prog_updater.dat"},
    };
    for (const Row& row : rows) {
        const UpdateFiles files = UpdateFilesFor(row.executable);
        EXPECT_EQ(files.download, d + row.download) << row.executable;
        EXPECT_EQ(files.updaterCopy, d + row.updaterCopy) << row.executable;
        EXPECT_EQ(files.handOver, d + row.handOver) << row.executable;
    }
    // An updater copy finds the hand-over file of the program it serves.
    EXPECT_EQ(HandOverFileOfUpdater(d + "my_prog_updater"), d + "my_prog_updater.dat");
    EXPECT_EQ(HandOverFileOfUpdater(d + "prog_updater.run"), d + "prog_updater.dat");
    EXPECT_EQ(HandOverFileOfUpdater("/opt/tools/prog"), "");
    EXPECT_EQ(HandOverFileOfUpdater("/opt/tools/updater"), "");
}

TEST_F(Patching, PreparationWritesTheCopyAndTheHandOverFile) {
    const std::string image = dir_ + "/image";
    testsupport::WriteFile(image, std::string("\x7F"
                                              "ELF") +
                                      std::string(5000, 'i'));
    const std::string running = "/opt/tools/prog";
    const UpdateFiles files = UpdateFilesFor(running);
    std::string error;
    ASSERT_TRUE(PrepareHandOver(files.download, running, image, &error)) << error;
    EXPECT_EQ(testsupport::ReadFile(files.updaterCopy), testsupport::ReadFile(image));
    EXPECT_EQ(Mode(files.updaterCopy), 0700u);
    EXPECT_EQ(testsupport::ReadFile(files.handOver), files.download + "\n" + running + "\n");
    EXPECT_EQ(Mode(Folder()), 0700u);
}

TEST_F(Patching, PreparationThatCannotBeCheckedLeavesNothing) {
    const std::string image = dir_ + "/image";
    testsupport::WriteFile(image,
                           "\x7F"
                           "ELF"
                           "image");
    const std::string running = "/opt/tools/prog";
    const UpdateFiles files = UpdateFilesFor(running);
    struct Row {
        const char* name;
        std::string newExecutable, running, image;
    };
    const std::vector<Row> rows = {
        {"line feed in the download's path", files.download + "\n/x", running, image},
        {"carriage return in the running path", files.download, running + "\r", image},
        {"no running image", files.download, running, dir_ + "/missing"},
        {"empty running image", files.download, running, dir_ + "/empty"},
    };
    testsupport::WriteFile(dir_ + "/empty", "");
    for (const Row& row : rows) {
        std::string error;
        EXPECT_FALSE(PrepareHandOver(row.newExecutable, row.running, row.image, &error))
            << row.name;
        EXPECT_FALSE(error.empty()) << row.name;
        EXPECT_FALSE(Exists(files.updaterCopy)) << row.name;
        EXPECT_FALSE(Exists(files.handOver)) << row.name;
    }
    // A folder that others can write is not used: a private one of a unique name beside it is.
    testing_hooks::ResetUpdateDirectory();
    ASSERT_EQ(chmod(Folder().c_str(), 0755), 0);
    const std::string open = Folder();
    ASSERT_TRUE(PrepareHandOver(files.download, running, image));
    EXPECT_FALSE(Exists(open + "/prog_updater"));
    EXPECT_EQ(UpdateDirectory().substr(0, open.size() + 1), open + ".");
    EXPECT_EQ(Mode(UpdateFilesFor(running).updaterCopy), 0700u);
}

TEST_F(Patching, RestartedProgramWaitsASecondAndForgetsTheVariable) {
    setenv("PATCH_COMPLETED", tk::ProgramFilename().c_str(), 1);
    const auto start = std::chrono::steady_clock::now();
    PatchCompletion();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_EQ(std::getenv("PATCH_COMPLETED"), nullptr);
}

TEST_F(Patching, OrdinaryStartRemovesWhatAnUpdateLeftOfItsOwnOnly) {
    const std::string bin = dir_ + "/bin";
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    const std::string program = bin + "/prog";
    testsupport::WriteFile(program, "installed");
    testing_hooks::SetRunningProgram(program, "");
    ASSERT_TRUE(MakePrivateDirectory(UpdateDirectory()));
    const UpdateFiles files = UpdateFilesFor(program);
    // An interrupted install and hand-over: the file beside the program, the download, an empty
    // hand-over file and the updater copy; and a folder of a unique name that served once.
    const std::vector<std::string> leftOvers = {InstallFileBeside(program), files.download,
                                                files.handOver, files.updaterCopy};
    for (const std::string& path : leftOvers) testsupport::WriteFile(path, "");
    testsupport::WriteFile(files.updaterCopy, "old copy");
    const std::string unique = Folder() + ".Ab12Cd";
    ASSERT_EQ(mkdir(unique.c_str(), 0700), 0);
    testsupport::WriteFile(unique + "/prog_updater", "old copy");
    const std::string emptied = Folder() + ".Zz99Yy";
    ASSERT_EQ(mkdir(emptied.c_str(), 0700), 0);
    testsupport::WriteFile(emptied + "/prog_updater.bin", "old download");
    // What is not ours or not of these names stays.
    std::vector<std::string> kept = {UpdateDirectory() + "prog_updater.bak",
                                     UpdateDirectory() + "other_updater.bin", bin + "/prog.old"};
    for (const std::string& path : kept) testsupport::WriteFile(path, "keep");
    // A link of an expected name stays, and so does what it points to.
    ASSERT_EQ(symlink(kept[2].c_str(), (unique + "/prog_updater.dat").c_str()), 0);
    if (geteuid() == 0) {
        // Another user's file of an expected name.
        testsupport::WriteFile(unique + "/prog_updater.bin", "keep");
        ASSERT_EQ(chown((unique + "/prog_updater.bin").c_str(), 65534, 65534), 0);
        kept.push_back(unique + "/prog_updater.bin");
    }
    // Another program's path in the variable is ignored: this is an ordinary start.
    setenv("PATCH_COMPLETED", "/opt/tools/other", 1);
    PatchCompletion();
    for (const std::string& path : leftOvers) EXPECT_FALSE(Exists(path)) << path;
    EXPECT_FALSE(Exists(unique + "/prog_updater"));
    EXPECT_TRUE(Exists(unique + "/prog_updater.dat")) << "a link is not removed";
    EXPECT_TRUE(Exists(unique)) << "a folder of a unique name goes only when empty";
    EXPECT_FALSE(Exists(emptied));
    for (const std::string& path : kept) EXPECT_EQ(testsupport::ReadFile(path), "keep") << path;
    EXPECT_EQ(testsupport::ReadFile(program), "installed");
    EXPECT_STREQ(std::getenv("PATCH_COMPLETED"), "/opt/tools/other");
}

TEST_F(Patching, OrdinaryStartNeitherMakesNorTrustsAnUpdateFolder) {
    PatchCompletion();
    EXPECT_FALSE(Exists(Folder()));
    // In a folder that others can write nothing is touched.
    ASSERT_EQ(mkdir(Folder().c_str(), 0755), 0);
    const UpdateFiles files = UpdateFilesFor(tk::ProgramFilename());
    testsupport::WriteFile(files.updaterCopy, "old copy");
    PatchCompletion();
    EXPECT_TRUE(Exists(files.updaterCopy));
}

TEST_F(Patching, OrdinaryStartNeverFollowsALinkOfAnUpdateFolderName) {
    const std::string program = dir_ + "/prog";
    testing_hooks::SetRunningProgram(program, "");
    // A private folder of this user elsewhere, holding files of the names a clean-up removes.
    const std::string victim = dir_ + "/private";
    ASSERT_EQ(mkdir(victim.c_str(), 0700), 0);
    const std::vector<std::string> names = {"prog_updater", "prog_updater.bin", "prog_updater.dat"};
    for (const std::string& name : names) testsupport::WriteFile(victim + "/" + name, "keep");
    // Links of the usual name and of a unique name, as another user puts them into a shared
    // temporary folder; each is tried with and without a trailing slash of its own.
    for (const std::string& link : {Folder(), Folder() + ".Qw34Er"}) {
        for (const char* target : {"/private", "/private/"}) {
            SCOPED_TRACE(link + " -> " + target);
            unlink(link.c_str());
            ASSERT_EQ(symlink((dir_ + target).c_str(), link.c_str()), 0);
            if (geteuid() == 0) {
                ASSERT_EQ(lchown(link.c_str(), 65534, 65534), 0);
            }
            PatchCompletion();
            for (const std::string& name : names) {
                EXPECT_EQ(testsupport::ReadFile(victim + "/" + name), "keep") << name;
            }
            EXPECT_TRUE(Exists(link)) << "the link itself stays";
            unlink(link.c_str());
        }
    }
}

TEST_F(Patching, UpdateFolderIsNeverKeptWhereOthersMayRenameIt) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string oldRuntime = runtime ? runtime : "";
    unsetenv("XDG_RUNTIME_DIR");
    const std::string shared = ShareTemporaryFolderWithEveryone();
    testing_hooks::SetRunningProgram(dir_ + "/prog", "");
    const std::string folder = dir_ + "/.cache/halvik.update." + std::to_string(geteuid());
    std::string error;
    EXPECT_TRUE(
        SaveUpdateDownload("\x7F"
                           "ELF new build",
                           &error))
        << error;
    EXPECT_EQ(UpdateDirectory(), folder + "/");
    EXPECT_EQ(Mode(folder), 0700u);
    EXPECT_TRUE(Exists(folder + "/prog_updater.bin"));
    EXPECT_TRUE(std::filesystem::is_empty(shared));
    // The ordinary start finds the left-over download there.
    testing_hooks::ResetUpdateDirectory();
    PatchCompletion();
    EXPECT_FALSE(Exists(folder + "/prog_updater.bin"));
    if (runtime) setenv("XDG_RUNTIME_DIR", oldRuntime.c_str(), 1);
}

TEST_F(Patching, InstalledBuildKeepsTheModeAndOwnerOfTheFileItReplaces) {
    const std::string bin = dir_ + "/bin";
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    const std::string build = dir_ + "/new-build";
    testsupport::WriteFile(build,
                           "\x7F"
                           "ELF new build");
    struct Row {
        mode_t umask, mode;
        uid_t owner;
    };
    std::vector<Row> rows = {{077, 0755, geteuid()},
                             {022, 0755, geteuid()},
                             {077, 0751, geteuid()},
                             {022, 0700, geteuid()}};
    if (geteuid() == 0) rows.push_back({077, 04755, 65534});
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.umask) + " " + std::to_string(row.mode));
        const std::string target = bin + "/tekavo";
        testsupport::WriteFile(target, "old build");
        ASSERT_EQ(chown(target.c_str(), row.owner, row.owner), 0);
        ASSERT_EQ(chmod(target.c_str(), row.mode), 0);
        const mode_t old = umask(row.umask);
        std::string error;
        const bool installed = InstallNewBuild(build, target, &error);
        umask(old);
        ASSERT_TRUE(installed) << error;
        struct stat st;
        ASSERT_EQ(lstat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, row.mode);
        EXPECT_EQ(st.st_uid, row.owner);
        EXPECT_EQ(st.st_gid, row.owner);
        EXPECT_EQ(testsupport::ReadFile(target), testsupport::ReadFile(build));
        EXPECT_FALSE(Exists(InstallFileBeside(target)));
    }
    // A new build that is not a regular file of ours is not installed.
    const std::string target = bin + "/tekavo";
    testsupport::WriteFile(target, "old build");
    ASSERT_EQ(symlink(build.c_str(), (dir_ + "/link").c_str()), 0);
    EXPECT_FALSE(InstallNewBuild(dir_ + "/link", target));
    EXPECT_FALSE(InstallNewBuild(dir_ + "/missing", target));
    // A hard link to another file of ours, as one put under the download's name would be.
    ASSERT_EQ(link(build.c_str(), (dir_ + "/hard").c_str()), 0);
    EXPECT_FALSE(InstallNewBuild(dir_ + "/hard", target));
    if (geteuid() == 0) {
        // Another user's file, as one put under the download's name in a swapped folder would be.
        testsupport::WriteFile(dir_ + "/theirs",
                               "\x7F"
                               "ELF their build");
        ASSERT_EQ(chown((dir_ + "/theirs").c_str(), 65534, 65534), 0);
        EXPECT_FALSE(InstallNewBuild(dir_ + "/theirs", target));
    }
    EXPECT_EQ(testsupport::ReadFile(target), "old build");
    EXPECT_FALSE(Exists(InstallFileBeside(target)));
}

TEST_F(Patching, ReplacedProgramFileIsRecognised) {
    const std::string program = dir_ + "/prog";
    testsupport::WriteFile(program, "first build");
    const int running = open(program.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(running, 0);
    const std::string image = "/proc/self/fd/" + std::to_string(running);
    EXPECT_FALSE(ProgramFileReplaced(program, image));
    // Another instance installed a new build by rename: the old file is gone from its name.
    testsupport::WriteFile(dir_ + "/next", "second build");
    ASSERT_EQ(rename((dir_ + "/next").c_str(), program.c_str()), 0);
    EXPECT_TRUE(ProgramFileReplaced(program, image));
    EXPECT_TRUE(ProgramFileReplaced(program + " (deleted)", image));
    unlink(program.c_str());
    EXPECT_TRUE(ProgramFileReplaced(program, image));
    close(running);
}

TEST_F(Patching, UpdaterCopyThatCannotStartLeavesNothingBehind) {
    // No program: the system refuses to run the copy, and nothing runs in its stead.
    const std::string image = dir_ + "/image";
    testsupport::WriteFile(image,
                           "\x7F"
                           "ELF" +
                               std::string(100, 'x'));
    const std::string running = dir_ + "/prog";
    testing_hooks::SetRunningProgram(running, "");
    const UpdateFiles files = UpdateFilesFor(running);
    ASSERT_TRUE(
        SaveUpdateDownload("\x7F"
                           "ELF new"));
    ASSERT_TRUE(Exists(files.download));
    std::string error;
    EXPECT_FALSE(StartHandOver(files.download, running, image, &error));
    EXPECT_NE(error.find(std::strerror(ENOEXEC)), std::string::npos) << error;
    EXPECT_FALSE(Exists(files.download));
    EXPECT_FALSE(Exists(files.updaterCopy));
    EXPECT_FALSE(Exists(files.handOver));
}

TEST_F(Patching, HandingOverEndsWithoutLeavingItsDirectory) {
    // The stand-in new build serves as the updater copy: it leaves its trace and ends.
    const std::string running = dir_ + "/prog";
    const std::string directory = dir_ + "/halvik.pbi.handing-over";
    auto handOver = [&] {
        testing_hooks::ResetTempFiles();
        SetTempDirectorySuffix("handing-over");
        if (!MakeTemporaryDirectory4HalvikPbi()) _exit(3);
        testing_hooks::SetRunningProgram(running, TEKAVO_FAKE_NEW_BUILD);
        if (!SaveUpdateDownload("\x7F"
                                "ELF new build")) {
            _exit(4);
        }
        PatchPreparation(UpdateFilesFor(running).download);
        _exit(5);
    };
    EXPECT_EXIT(handOver(), ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(Exists(directory)) << "the immediate end left the directory behind";
    // A generous limit for the copy that runs on by itself.
    for (int i = 0; i < 1000 && !Exists(dir_ + "/new-build-ran"); ++i) g_usleep(20000);
    EXPECT_TRUE(Exists(dir_ + "/new-build-ran")) << "the updater copy did not run";
}

// The other user of the swap test: a shell run as uid 65534 that renames the update folder away
// and puts a folder of its own with a program of the copy's name and a hand-over file under the
// name.
std::string g_swapScript;

void SwapAsAnotherUser(const char* step) {
    const int status = tk::RunProgramWait({"setpriv", "--reuid=65534", "--regid=65534",
                                           "--clear-groups", "sh", "-c", g_swapScript, step});
    EXPECT_EQ(status, 0) << "the swap at " << step << " failed";
}

TEST_F(Patching, FolderSwappedByAnotherUserNeverRunsTheirProgram) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
    const std::string shared = ShareTemporaryFolderWithEveryone();
    // The update folder is kept there all the same, to show that its descriptor holds.
    testing_hooks::SetUpdateParentFolder(shared + "/");
    const std::string running = dir_ + "/prog";
    const std::string fakeBuild = TEKAVO_FAKE_NEW_BUILD;
    testing_hooks::SetRunningProgram(running, "");
    for (const char* step :
         {"download saved", "folder opened", "copy written", "hand-over written", "before start"}) {
        SCOPED_TRACE(step);
        testing_hooks::ResetUpdateDirectory();
        testsupport::RemoveTree(shared);
        ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
        ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
        const std::string folder = shared + "/halvik.update.0";
        const std::string foreignRan = shared + "/foreign-ran";
        unlink((dir_ + "/new-build-ran").c_str());
        g_swapScript = "[ \"$0\" = '" + std::string(step) +
                       "' ] || exit 0\n"
                       "cd '" +
                       shared +
                       "' && mv halvik.update.0 \"moved-$$\" && mkdir -m 777 halvik.update.0 &&"
                       " printf '#!/bin/sh\\necho ran > " +
                       foreignRan +
                       "\\n' > halvik.update.0/prog_updater &&"
                       " chmod 755 halvik.update.0/prog_updater &&"
                       " printf '/x\\n/y\\n' > halvik.update.0/prog_updater.dat";
        testing_hooks::SetHandOverStepHook(SwapAsAnotherUser);
        std::string error;
        const bool saved = SaveUpdateDownload(
            "\x7F"
            "ELF new build",
            &error);
        const std::string download = UpdateFilesFor(running).download;
        const bool started = saved && StartHandOver(download, running, fakeBuild, &error);
        testing_hooks::SetHandOverStepHook(nullptr);
        ASSERT_TRUE(started) << error;
        // Our copy runs on its own: wait for its trace (a generous limit against a hang).
        for (int i = 0; i < 1000 && !Exists(dir_ + "/new-build-ran"); ++i) g_usleep(20000);
        ASSERT_TRUE(Exists(dir_ + "/new-build-ran")) << "the updater copy did not run";
        EXPECT_FALSE(Exists(foreignRan)) << "the other user's program ran";
        struct stat st;
        ASSERT_EQ(lstat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 65534u) << "the swap took place";
        // Our files are all in our own folder, wherever it was moved; the other user's folder
        // holds only what they put there.
        std::string moved;
        for (const auto& entry : std::filesystem::directory_iterator(shared)) {
            if (entry.path().filename().string().rfind("moved-", 0) == 0) moved = entry.path();
        }
        ASSERT_FALSE(moved.empty());
        EXPECT_EQ(testsupport::ReadFile(moved + "/prog_updater.bin"),
                  "\x7F"
                  "ELF new build");
        EXPECT_EQ(testsupport::ReadFile(moved + "/prog_updater.dat"),
                  download + "\n" + running + "\n");
        EXPECT_EQ(testsupport::ReadFile(moved + "/prog_updater"), testsupport::ReadFile(fakeBuild));
        EXPECT_EQ(testsupport::ReadFile(folder + "/prog_updater.dat"), "/x\n/y\n");
    }
}

}  // namespace
