// The per-process temporary directory (made private, an unsafe existing one refused) and the
// temporary-file registry, including removal that never follows links.
#include "foundation/temp_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/callstack.h"
#include "platform/process_facts.h"
#include "tests/support/test_support.h"

namespace {

// Uses lstat, so a dangling link still counts as existing and no link is followed; the checks
// below rely on this to see that a link's target, such as "nowhere", was never created.
bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Each test gets a fresh folder that serves as TMPDIR and HOME. The folder also holds a stub
// "logger" program put first on PATH, so log lines can be read back as argument lists. SetUp and
// TearDown save and restore TMPDIR around the test and clear the temporary-file state on both
// sides, so no test sees another test's directory or registered files.
class TempFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = testsupport::MakeTempDir();
        // The pointer from getenv is copied into a string at once, because the setenv calls that
        // follow may invalidate it.
        const char* old = std::getenv("TMPDIR");
        oldTmp_ = old ? old : "";
        // hadTmp_ tells an unset TMPDIR apart from an empty one, so TearDown can unset it rather
        // than set it to "".
        hadTmp_ = old != nullptr;
        setenv("TMPDIR", dir_.c_str(), 1);
        testsupport::SetHome(dir_);
        testsupport::WriteStubProgram(dir_, "logger");
        testsupport::PrependPath(dir_);
        // Cleared so that no directory or registry entry from an earlier test is taken over by
        // this one.
        testing_hooks::ResetTempFiles();
        // The name the directory should get is "<TMPDIR>/halvik.pbi.<pid>"; with pid 4242 that is
        // "<dir_>/halvik.pbi.4242".
        expected_ = dir_ + "/halvik.pbi." + std::to_string(getpid());
    }
    void TearDown() override {
        // The log is flushed before the folder holding the stub's output is removed.
        FlushSystemLog();
        testing_hooks::ResetTempFiles();
        // Finalizers registered during a test are dropped, so none carries into the next test.
        testing_hooks::ClearFinalizers();
        if (hadTmp_) {
            setenv("TMPDIR", oldTmp_.c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
        testsupport::RemoveTree(dir_);
    }
    // The log is flushed first so the stub's record is complete. Tests compare the last argument
    // of a call, which is the message text.
    std::vector<std::vector<std::string>> LoggerCalls() {
        FlushSystemLog();
        return testsupport::ReadStubCalls(dir_, "logger");
    }
    std::string dir_, oldTmp_, expected_;
    bool hadTmp_ = false;
};

// The mode is masked with 0777 and must equal 0700 exactly. lstat keeps a link from passing as the
// directory. The Get form returns the same path with a trailing slash.
TEST_F(TempFiles, DirectoryIsMadePrivateAndNamedByTheProcessId) {
    ASSERT_TRUE(MakeTemporaryDirectory4HalvikPbi());
    EXPECT_EQ(TempDirectoryPath(), expected_);
    EXPECT_EQ(GetTemporaryDirectory4HalvikPbi(), expected_ + "/");
    struct stat st;
    ASSERT_EQ(lstat(expected_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// An existing 0700 directory of this user under the expected name is taken as it is; the surviving
// file shows that it was neither emptied nor replaced.
TEST_F(TempFiles, AnEarlierPrivateDirectoryIsReusedWithItsContents) {
    ASSERT_EQ(mkdir(expected_.c_str(), 0700), 0);
    testsupport::WriteFile(expected_ + "/left", "x");
    ASSERT_TRUE(MakeTemporaryDirectory4HalvikPbi());
    EXPECT_EQ(testsupport::ReadFile(expected_ + "/left"), "x");
}

// Each setup puts something unusable under the expected name. The code must leave that thing
// untouched, use a private directory beside it, and log exactly one warning that names the owner.
TEST_F(TempFiles, AnUnsafeThingInThePlaceOfTheDirectoryIsNotUsed) {
    std::string elsewhere = dir_ + "/elsewhere";
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
    struct Setup {
        const char* name;
        std::function<void(const std::string&)> make;
    } setups[] = {
        {"open to others",
         [](const std::string& p) {
             // mkdir and then chmod, because the umask can strip bits from the mode given to
             // mkdir; chmod sets 0755 exactly.
             mkdir(p.c_str(), 0700);
             chmod(p.c_str(), 0755);
         }},
        {"link to a private directory",
         [&](const std::string& p) { ASSERT_EQ(symlink(elsewhere.c_str(), p.c_str()), 0); }},
        {"plain file", [](const std::string& p) { testsupport::WriteFile(p, ""); }},
    };
    // Whatever holds the name stays as it is, and a private directory beside it serves instead.
    auto expectPrivateDirectoryBeside = [&](const std::string& owner) {
        ASSERT_TRUE(MakeTemporaryDirectory4HalvikPbi());
        const std::string made = TempDirectoryPath();
        EXPECT_EQ(made.substr(0, expected_.size() + 1), expected_ + ".");
        // The substitute name is expected_, a dot and six more characters, hence the length
        // expected_.size() + 7.
        EXPECT_EQ(made.size(), expected_.size() + 7);
        struct stat st;
        ASSERT_EQ(lstat(made.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(st.st_uid, geteuid());
        auto calls = LoggerCalls();
        ASSERT_EQ(calls.size(), 1u);
        // In the first three setups the owner named is this user, so the refusal does not rest on
        // ownership alone.
        EXPECT_EQ(calls[0].back(), "Warning: Temporary directory '" + expected_ +
                                       "' is not ours (owner: " + owner + "); using '" + made +
                                       "' instead.");
        // The substitute directory and the stub log are removed, so the next setup again finds
        // exactly one log call.
        testsupport::RemoveTree(made);
        testsupport::RemoveTree(dir_ + "/logger.log");
    };
    for (const Setup& s : setups) {
        SCOPED_TRACE(s.name);
        s.make(expected_);
        expectPrivateDirectoryBeside(testsupport::UserName(geteuid()));
        testsupport::RemoveTree(expected_);
        // After RemoveTree, unlink clears a link or plain file still standing under the name
        // before the next setup.
        unlink(expected_.c_str());
    }
    // Only root can hand the directory to another user id; other runs skip this case.
    if (geteuid() == 0) {
        ASSERT_EQ(mkdir(expected_.c_str(), 0700), 0);
        ASSERT_EQ(chown(expected_.c_str(), 65534, 65534), 0);
        expectPrivateDirectoryBeside(testsupport::UserName(65534));
    }
}

// Restores an environment variable at the end of a scope.
class SavedVariable {
  public:
    // The value is copied at construction. had_ lets the destructor unset a variable that was
    // unset before, instead of setting it to "".
    explicit SavedVariable(const char* name) : name_(name) {
        const char* value = std::getenv(name);
        had_ = value != nullptr;
        value_ = value ? value : "";
    }
    ~SavedVariable() {
        if (had_) {
            setenv(name_, value_.c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

  private:
    const char* name_;
    bool had_ = false;
    std::string value_;
};

// Each row sets TMPDIR, XDG_RUNTIME_DIR, XDG_CACHE_HOME and a folder's mode. It then checks where
// the directory is kept, or that none is made, and which single warning names the folder that was
// passed over.
TEST_F(TempFiles, NeverKeptWhereOtherUsersMayRenameIt) {
    SavedVariable runtime("XDG_RUNTIME_DIR"), cache("XDG_CACHE_HOME");
    const std::string runtimeDir = dir_ + "/run";
    ASSERT_EQ(mkdir(runtimeDir.c_str(), 0700), 0);
    struct Row {
        const char* name;
        std::string made;  // a folder made with mode
        mode_t mode;
        std::string tmpdir;      // TMPDIR
        std::string open;        // the folder the warning names; empty: TMPDIR serves
        std::string runtime;     // XDG_RUNTIME_DIR
        std::string parent;      // where the directory is kept; empty: nowhere
        std::string cache = {};  // XDG_CACHE_HOME
        // When set, row.made is handed to a second user id; this row is added only when running as
        // root.
        bool otherOwner = false;
    };
    // S is open to everyone without the sticky bit, mine a private folder of this user; the links
    // of each row are all ours.
    const std::string d = dir_, S = dir_ + "/shared", mine = dir_ + "/mine";
    // home is the default cache folder, ".cache" under HOME, and HOME is dir_; rows whose parent
    // is home fall back there when neither XDG variable serves.
    const std::string sticky = dir_ + "/sticky", home = dir_ + "/.cache";
    // The links are recreated for every row. "outer" holds the relative text "shared/vt", so it
    // resolves through S/vt to mine. S/vrt leads to the runtime folder and S/vc to mine.
    const std::vector<std::pair<std::string, std::string>> links = {{S + "/vt", mine},
                                                                    {d + "/outer", "shared/vt"},
                                                                    {d + "/tosticky", sticky},
                                                                    {S + "/vrt", runtimeDir},
                                                                    {S + "/vc", mine}};
    std::vector<Row> rows = {
        {"sticky", sticky, 01777, sticky, "", "", sticky},
        {"open without the sticky bit", S, 0777, S, S, "", home},
        {"group may write", d + "/group", 0770, d + "/group", d + "/group", "", home},
        {"inside an open folder", S + "/inner", 0700, S + "/inner", S, "", home},
        {"runtime folder first", S, 0777, S, S, runtimeDir, runtimeDir},
        // A link is changed by anyone who may change the folder it stands in, whoever owns it.
        {"a link of ours in an open folder", mine, 0700, S + "/vt", S, "", home},
        {"a link leading through one in an open folder", mine, 0700, d + "/outer", S, "", home},
        {"runtime folder through a link in an open folder", S, 0777, S, S, S + "/vrt", home},
        {"cache folder through a link in an open folder", S, 0777, S, S, "", "", S + "/vc"},
        // What is used is the folder the links lead to, never the links again.
        {"a link of ours to a sticky folder", sticky, 01777, d + "/tosticky", "", "", sticky},
        // Nothing is made there first to be refused afterwards.
        {"missing cache folder in an open folder", S, 0777, S, S, "", "", S + "/cache"},
    };
    if (geteuid() == 0) {
        rows.push_back({"another user's", d + "/theirs", 0755, d + "/theirs", d + "/theirs", "",
                        home, "", true});
    }
    // The error_code overload makes a missing folder yield an empty list instead of throwing.
    // Names are sorted so two listings compare equal regardless of order.
    auto entries = [](const std::string& folder) {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            names.push_back(entry.path().filename());
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // S is rebuilt for every row because an earlier row may have changed its mode. mkdir and
        // then chmod gets 0777 past the umask.
        testsupport::RemoveTree(S);
        ASSERT_EQ(mkdir(S.c_str(), 0700), 0);
        ASSERT_EQ(chmod(S.c_str(), 0777), 0);
        // The result is ignored because row.made may already exist, either S just made or a folder
        // from an earlier row; chmod still sets the row's mode.
        mkdir(row.made.c_str(), 0700);
        ASSERT_EQ(chmod(row.made.c_str(), row.mode), 0);
        if (row.otherOwner) {
            ASSERT_EQ(chown(row.made.c_str(), 65534, 65534), 0);
        }
        // symlink fails on an existing name, so each old link is removed first. Links inside S are
        // already gone with S, but links in d persist.
        for (const auto& [link, text] : links) {
            unlink(link.c_str());
            ASSERT_EQ(symlink(text.c_str(), link.c_str()), 0);
        }
        setenv("TMPDIR", row.tmpdir.c_str(), 1);
        if (row.runtime.empty()) {
            unsetenv("XDG_RUNTIME_DIR");
        } else {
            setenv("XDG_RUNTIME_DIR", row.runtime.c_str(), 1);
        }
        if (row.cache.empty()) {
            unsetenv("XDG_CACHE_HOME");
        } else {
            setenv("XDG_CACHE_HOME", row.cache.c_str(), 1);
        }
        // Snapshot of the warned folder, or of the parent when no folder is warned about. It is
        // compared at the end when open is set.
        const std::vector<std::string> before = entries(row.open.empty() ? row.parent : row.open);
        testing_hooks::ResetTempFiles();
        const bool made = MakeTemporaryDirectory4HalvikPbi();
        const auto calls = LoggerCalls();
        // An empty parent means no usable place exists: creation fails with one warning naming the
        // open folder, e.g. the "missing cache folder in an open folder" row.
        if (row.parent.empty()) {
            EXPECT_FALSE(made);
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].back(),
                      "Warning: Temporary folder '" + row.open +
                          "' may be changed by other users, and no private folder of this user "
                          "serves instead (XDG_RUNTIME_DIR, the cache folder).");
        } else {
            ASSERT_TRUE(made);
            // The parent is the resolved folder. In "a link of ours to a sticky folder" it is
            // sticky, never d/tosticky.
            EXPECT_EQ(TempDirectoryPath(), row.parent + "/halvik.pbi." + std::to_string(getpid()));
            EXPECT_TRUE(IsPrivateDirectoryPath(TempDirectoryPath()));
            if (row.open.empty()) {
                EXPECT_TRUE(calls.empty());
            } else {
                ASSERT_EQ(calls.size(), 1u);
                EXPECT_EQ(calls[0].back(),
                          "Warning: Temporary folder '" + row.open +
                              "' may be changed by other users (it is theirs, or open to them "
                              "without the sticky bit); using '" +
                              row.parent + "' instead.");
            }
            // Removal goes through the link-free remover, which also checks that it can take down
            // a directory it made.
            EXPECT_TRUE(RemoveTreeWithoutLinks(TempDirectoryPath()));
        }
        if (!row.open.empty()) {
            // For "missing cache folder in an open folder", this catches a created S/cache.
            EXPECT_EQ(entries(row.open), before) << "something was made in the open folder";
        }
        // The stub log is removed so the next row counts its calls from zero.
        unlink((dir_ + "/logger.log").c_str());
    }
}

// Uses a second user to replace a link on TMPDIR's path after the directory was made. A later file
// must not land in the other user's folder.
TEST_F(TempFiles, ALinkOnTheWaySwappedByAnotherUserMovesNothing) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
    SavedVariable runtime("XDG_RUNTIME_DIR"), cache("XDG_CACHE_HOME");
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("XDG_CACHE_HOME");
    // TMPDIR is a link of ours to a private folder, standing in a folder open to everyone.
    ASSERT_EQ(chmod(dir_.c_str(), 0711), 0);
    const std::string shared = dir_ + "/shared", mine = dir_ + "/mine";
    ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
    ASSERT_EQ(mkdir(mine.c_str(), 0700), 0);
    ASSERT_EQ(symlink(mine.c_str(), (shared + "/vt").c_str()), 0);
    setenv("TMPDIR", (shared + "/vt").c_str(), 1);
    ASSERT_TRUE(MakeTemporaryDirectory4HalvikPbi());
    // Another user points the link at a folder of theirs, with the directory's name made open.
    const std::string theirs = shared + "/evil/halvik.pbi." + std::to_string(getpid());
    // The second user makes evil/halvik.pbi.<pid> with mode 777, then renames a new link over vt.
    // Any user may do this in a 0777 folder without the sticky bit.
    const int status = tk::RunProgramWait({"setpriv", "--reuid=65534", "--regid=65534",
                                           "--clear-groups", "sh", "-c",
                                           "cd '" + shared + "' && mkdir -p -m 777 '" + theirs +
                                               "' && ln -s evil vt2 && mv -T vt2 vt"});
    ASSERT_EQ(status, 0) << "the swap failed";
    // Creation after the swap must fail or go elsewhere: the other user's folder stays empty, and
    // the path does not lead through shared.
    const int64_t id = CreateTempFile(true, false, "tmp");
    ASSERT_LT(id, 0);
    EXPECT_TRUE(std::filesystem::is_empty(theirs)) << GetTempFilePath(id);
    EXPECT_EQ(GetTempFilePath(id).rfind(shared, 0), std::string::npos);
}

TEST_F(TempFiles, PrivateDirectoryRulesHoldWithATrailingSlash) {
    // A trailing "/" must not let the check follow a link in the directory's place.
    const std::string made = dir_ + "/made/";
    EXPECT_TRUE(MakePrivateDirectory(made));
    EXPECT_TRUE(IsPrivateDirectoryPath(made));
    EXPECT_TRUE(MakePrivateDirectory(made));  // an existing private one is accepted
    struct stat st;
    ASSERT_EQ(lstat((dir_ + "/made").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const std::string link = dir_ + "/link";
    ASSERT_EQ(symlink((dir_ + "/made").c_str(), link.c_str()), 0);
    // A path ending in "/" resolves a link under POSIX, so this checks that the link itself is
    // still refused.
    EXPECT_FALSE(IsPrivateDirectoryPath(link + "/"));
    EXPECT_FALSE(MakePrivateDirectory(link + "/"));
    const std::string open = dir_ + "/open/";
    ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
    ASSERT_EQ(chmod(open.c_str(), 0755), 0);
    // An existing directory open to others is refused, not changed to 0700.
    EXPECT_FALSE(MakePrivateDirectory(open));
    EXPECT_FALSE(IsPrivateDirectoryPath(dir_ + "/missing/"));
}

TEST_F(TempFiles, NoDirectoryAtAllTellsTheUserAndEndsTheStartUp) {
    setenv("TMPDIR", (dir_ + "/missing").c_str(), 1);
    auto tell = [](const std::string& text) { std::fprintf(stderr, "told: %s\n", text.c_str()); };
    // EXPECT_EXIT runs the start-up in a child. tell writes to stderr, where the death test
    // matches the message.
    EXPECT_EXIT(StartTemporaryDirectory(tell), ::testing::ExitedWithCode(1),
                "told: Could not create temporary directory 'halvik.pbi'!");
    auto calls = LoggerCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].back(), "Error: Could not create temporary directory 'halvik.pbi'!");
}

TEST_F(TempFiles, TheOrderlyEndRemovesTheDirectoryWithItsFiles) {
    // Runs in a child because EndProgram exits. The fixed suffix replaces the pid, so the parent
    // knows the directory's name. Both the open file and the closed file must go with the
    // directory.
    auto run = [] {
        SetTempDirectorySuffix("fixed");
        StartTemporaryDirectory();
        RegisterFinalizer(CleanUpTemporaryDirectory4HalvikPbi, false);
        CreateTempFile(false, false, "tmp");
        CreateTempFile(true, false, "tmp");
        EndProgram(0);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(Exists(dir_ + "/halvik.pbi.fixed"));
    EXPECT_TRUE(LoggerCalls().empty());
}

TEST_F(TempFiles, AFileLivesOpenThenClosedThenDeleted) {
    ASSERT_TRUE(MakeTemporaryDirectory4HalvikPbi());
    int64_t handle = CreateTempFile(false, false, "tmp");
    ASSERT_GT(handle, 0);
    std::string path = GetTempFilePath(handle);
    // Expected file name: "<dir>/PBTEMP.<pid>.<n>.<ext>".
    std::string prefix = expected_ + "/PBTEMP." + std::to_string(getpid()) + ".";
    ASSERT_EQ(path.compare(0, prefix.size(), prefix), 0) << path;
    EXPECT_EQ(path.substr(path.size() - 4), ".tmp");
    ASSERT_EQ(write(static_cast<int>(handle), "text", 4), 4);

    // Closing returns a negative id whose magnitude is n; id -3 gives "...PBTEMP.<pid>.3.tmp". The
    // old handle then resolves to nothing.
    int64_t id = CloseTempFile(handle);
    ASSERT_LT(id, 0);
    EXPECT_EQ(path, prefix + std::to_string(-id) + ".tmp");
    EXPECT_EQ(GetTempFilePath(id), path);
    EXPECT_EQ(GetTempFilePath(handle), "");
    EXPECT_EQ(testsupport::ReadFile(path), "text");

    EXPECT_EQ(DeleteTempFile(id), 0);
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(GetTempFilePath(id), "");
}

TEST_F(TempFiles, DeleteFlagReservesTheNameWithoutAFile) {
    ASSERT_TRUE(MakeTemporaryDirectory4HalvikPbi());
    // With the delete flag set, only the name is reserved and no file exists. A second file must
    // get a different id.
    int64_t id = CreateTempFile(false, true, "");
    ASSERT_LT(id, 0);
    std::string path = GetTempFilePath(id);
    EXPECT_EQ(path.back(), '.');  // an empty extension leaves the dot
    EXPECT_FALSE(Exists(path));
    int64_t other = CreateTempFile(true, false, "tmp");
    EXPECT_NE(other, id);
    DeleteTempFiles();
    EXPECT_EQ(GetTempFilePath(id), "");
    EXPECT_EQ(GetTempFilePath(other), "");
}

// An unknown negative id or positive value returns 0 and leaves registered files alone.
TEST_F(TempFiles, UnregisteredValuesChangeNothing) {
    ASSERT_TRUE(MakeTemporaryDirectory4HalvikPbi());
    int64_t id = CreateTempFile(true, false, "tmp");
    EXPECT_EQ(DeleteTempFile(-100000), 0);
    EXPECT_EQ(DeleteTempFile(12345), 0);
    EXPECT_NE(GetTempFilePath(id), "");
    EXPECT_EQ(GetTempFilePath(-100000), "");
    int fd = open("/dev/null", O_RDONLY);
    ASSERT_GT(fd, 0);
    EXPECT_EQ(CloseTempFile(fd), 0);
    // CloseTempFile on an unregistered descriptor still closes it; F_GETFD then returns -1.
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);  // closed all the same
}

// Without the directory from MakeTemporaryDirectory4HalvikPbi, creation returns 0.
TEST_F(TempFiles, NoFileWithoutTheDirectory) { EXPECT_EQ(CreateTempFile(false, false, "tmp"), 0); }

TEST_F(TempFiles, RemovalNeverFollowsALink) {
    ASSERT_TRUE(MakeTemporaryDirectory4HalvikPbi());
    std::string outside = dir_ + "/outside";
    ASSERT_EQ(mkdir(outside.c_str(), 0700), 0);
    testsupport::WriteFile(outside + "/victim", "keep");

    // A registered file replaced by a link: neither DeleteTempFile nor DeleteTempFiles touch the
    // file it points to.
    int64_t a = CreateTempFile(true, false, "tmp");
    int64_t b = CreateTempFile(true, false, "tmp");
    for (int64_t id : {a, b}) {
        std::string path = GetTempFilePath(id);
        ASSERT_EQ(unlink(path.c_str()), 0);
        ASSERT_EQ(symlink((outside + "/victim").c_str(), path.c_str()), 0);
    }
    // a is removed singly and b through DeleteTempFiles, so both removal paths meet a link.
    DeleteTempFile(a);
    DeleteTempFiles();
    EXPECT_EQ(testsupport::ReadFile(outside + "/victim"), "keep");

    // The directory finalizer removes links inside the tree, not what they point to.
    ASSERT_EQ(symlink(outside.c_str(), (expected_ + "/dirlink").c_str()), 0);
    mkdir((expected_ + "/sub").c_str(), 0700);
    testsupport::WriteFile(expected_ + "/sub/f", "x");
    // The tree holds a link to a folder and a subfolder with a file. Everything under expected_
    // must go, while the folder the link leads to is untouched.
    CleanUpTemporaryDirectory4HalvikPbi();
    EXPECT_FALSE(Exists(expected_));
    EXPECT_EQ(testsupport::ReadFile(outside + "/victim"), "keep");
    EXPECT_TRUE(LoggerCalls().empty());
}

TEST_F(TempFiles, AFailedCleanUpIsAWarning) {
    ASSERT_TRUE(MakeTemporaryDirectory4HalvikPbi());
    // The directory is removed beforehand, so the cleanup fails and logs one warning.
    ASSERT_EQ(rmdir(expected_.c_str()), 0);
    CleanUpTemporaryDirectory4HalvikPbi();
    auto calls = LoggerCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].back(), "Warning: Couldn't delete temporary directory '" + expected_ + "'!");
}

// The counter is five digits, zero-padded, and keeps counting across calls. A name held even by a
// dangling link is skipped, and the link's target is not created. An empty argument uses TMPDIR,
// and a missing folder gives "".
TEST_F(TempFiles, TempFileNamesCountUpAndSkipWhatExists) {
    std::string d = dir_ + "/";
    EXPECT_EQ(GetTempFileName(d), d + "tmp00000.tmp");
    EXPECT_EQ(GetTempFileName(d), d + "tmp00001.tmp");
    ASSERT_EQ(symlink((dir_ + "/nowhere").c_str(), (d + "tmp00002.tmp").c_str()), 0);
    EXPECT_EQ(GetTempFileName(d), d + "tmp00003.tmp");
    EXPECT_FALSE(Exists(dir_ + "/nowhere"));
    EXPECT_EQ(GetTempFileName(""), d + "tmp00004.tmp");  // TMPDIR is this folder
    EXPECT_EQ(GetTempFileName(dir_ + "/missing/"), "");
}

}  // namespace
