// The real program ended by a termination signal: it ends in order, through its loop, so the
// temporary directory goes and the layout is saved, and nobody is asked about unsaved changes.
#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

struct SignalCase {
    const char* name;
    int signal;
};

class EndSignal : public ::testing::TestWithParam<SignalCase> {
  protected:
    void SetUp() override { dir_ = testsupport::MakeTempDir("tekavo-signal"); }
    void TearDown() override { testsupport::RemoveTree(dir_); }
    // Starts the program with its home and temporary folder in dir_.
    GPid Start() {
        gchar** env = g_get_environ();
        env = g_environ_setenv(env, "HOME", (dir_ + "/").c_str(), TRUE);
        env = g_environ_setenv(env, "TMPDIR", dir_.c_str(), TRUE);
        char program[] = TEKAVO_PROGRAM;
        char* argv[] = {program, nullptr};
        GPid pid = 0;
        GError* error = nullptr;
        gboolean ok = g_spawn_async(nullptr, argv, env, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                                    &pid, &error);
        g_strfreev(env);
        if (!ok) {
            ADD_FAILURE() << error->message;
            g_error_free(error);
            return 0;
        }
        return pid;
    }
    std::string dir_;
};

TEST_P(EndSignal, EndsInOrderRemovingTheTemporaryDirectoryAndSavingTheLayout) {
    GPid pid = Start();
    ASSERT_GT(pid, 0);
    // The program watches the signals before it makes its temporary directory.
    const std::string temp = dir_ + "/halvik.pbi." + std::to_string(pid);
    const int64_t guard = testsupport::RealMilliseconds() + 120'000;
    while (!Exists(temp) && testsupport::RealMilliseconds() < guard) usleep(10'000);
    ASSERT_TRUE(Exists(temp));
    ASSERT_EQ(kill(pid, GetParam().signal), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    g_spawn_close_pid(pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(Exists(temp));
    struct stat st;
    ASSERT_EQ(stat((dir_ + "/.tekavo.layout").c_str(), &st), 0);
    EXPECT_GT(st.st_size, 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndSignal,
                         ::testing::Values(SignalCase{"SIGTERM", SIGTERM},
                                           SignalCase{"SIGINT", SIGINT},
                                           SignalCase{"SIGHUP", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
