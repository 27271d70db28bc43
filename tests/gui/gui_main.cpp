// Entry of the GUI tests: GTK starts once for the process (under Xvfb in CI), HOME points to a
// private folder so that no test touches the user's files.
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/test_support.h"
#include "toolkit/toolkit.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Death tests fork; the thread-safe style re-runs the binary so GTK is not shared across fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string home = testsupport::MakeTempDir("tekavo-home");
    testsupport::SetHome(home);
    // The program's temporary directory goes there too, so a test that never ends the program
    // leaves nothing behind.
    setenv("TMPDIR", home.c_str(), 1);
    // A developer's own update settings must never make a test ask a server, and every start
    // logs that the check was skipped: a recording logger takes those entries.
    unsetenv("TEKAVO_UPDATE_URL");
    unsetenv("TEKAVO_UPDATE_PUBKEY");
    const std::string stubs = home + "/stub-bin";
    mkdir(stubs.c_str(), 0700);
    testsupport::WriteStubProgram(stubs, "logger");
    testsupport::PrependPath(stubs);
    // A GTK or GLib critical is a bug of ours: it ends the test. (CTest hands a discovered test
    // only the first variable of its ENVIRONMENT, so G_DEBUG cannot come from there.)
    g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_FATAL_MASK | G_LOG_LEVEL_CRITICAL));
    if (!GTEST_FLAG_GET(list_tests) && !tk::Init()) {
        fprintf(stderr, "no display: run the GUI tests under xvfb-run\n");
        return 1;
    }
    int rc = RUN_ALL_TESTS();
    testsupport::RemoveTree(home);
    return rc;
}
