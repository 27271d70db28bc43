// The hand-over files of a self-update: their names, their preparation with its checks, and the
// start-up half in this (test) process, which is never an updater copy: the restarted program's
// pause and the ordinary start's clean-up. The hand-over between real processes is a GUI test.
#include "update/patching.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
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
    // A folder that others can write is not used.
    ASSERT_EQ(chmod(Folder().c_str(), 0755), 0);
    EXPECT_FALSE(PrepareHandOver(files.download, running, image));
    EXPECT_FALSE(Exists(files.updaterCopy));
}

TEST_F(Patching, RestartedProgramWaitsASecondAndForgetsTheVariable) {
    setenv("PATCH_COMPLETED", tk::ProgramFilename().c_str(), 1);
    const auto start = std::chrono::steady_clock::now();
    PatchCompletion();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_EQ(std::getenv("PATCH_COMPLETED"), nullptr);
}

TEST_F(Patching, OrdinaryStartRemovesALeftOverUpdaterCopyOnly) {
    ASSERT_TRUE(MakePrivateDirectory(UpdateDirectory()));
    const UpdateFiles files = UpdateFilesFor(tk::ProgramFilename());
    testsupport::WriteFile(files.updaterCopy, "old copy");
    testsupport::WriteFile(files.handOver, "");
    // Another program's path in the variable is ignored: this is an ordinary start.
    setenv("PATCH_COMPLETED", "/opt/tools/other", 1);
    PatchCompletion();
    EXPECT_FALSE(Exists(files.updaterCopy));
    EXPECT_TRUE(Exists(files.handOver)) << "a 0-byte hand-over file stays";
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

}  // namespace
