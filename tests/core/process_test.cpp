// The process launcher and the output capture, driven by stub programs on PATH: argument
// splitting, working directory, waiting with a time-out, kill, standard and error output
// (also a program that fills its error pipe), and the browser start.
#include "platform/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "foundation/programs.h"
#include "platform/process_facts.h"
#include "platform/text_formats.h"
#include "tests/support/test_support.h"

namespace {

using namespace std::string_literals;
using Args = std::vector<std::string>;

struct SplitCase {
    const char* text;
    Args args;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.text; }

class SplitParameters : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitParameters, FollowsTheQuoteRule) {
    EXPECT_EQ(tk::SplitProgramParameters(GetParam().text), GetParam().args);
}

INSTANTIATE_TEST_SUITE_P(Cases, SplitParameters,
                         ::testing::Values(SplitCase{"a b\tc\nd", {"a", "b", "c", "d"}},
                                           SplitCase{"  lead   trail  ", {"lead", "trail"}},
                                           SplitCase{"\"two words\" x", {"two words", "x"}},
                                           SplitCase{"ab\"c d\"", {"ab\"c", "d\""}},
                                           SplitCase{"\"unterminated arg", {"unterminated arg"}},
                                           SplitCase{"\"\" x", {"", "x"}},
                                           SplitCase{"a\r b", {"a\r", "b"}}, SplitCase{"", {}}));

class Programs : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = testsupport::MakeTempDir();
        testsupport::SetHome(dir_);
        testsupport::PrependPath(dir_);
    }
    void TearDown() override {
        testing_hooks::SetOutputGrowthLimit(0);
        testsupport::RemoveTree(dir_);
    }
    void Stub(const std::string& name, const std::string& extra, int status = 0) {
        testsupport::WriteStubProgram(dir_, name, extra, status);
    }
    std::vector<Args> Calls(const std::string& name) {
        return testsupport::ReadStubCalls(dir_, name);
    }
    // Waits for a program started without a handle to have recorded its calls.
    std::vector<Args> AwaitCalls(const std::string& name, size_t count) {
        for (int i = 0; i < 500 && Calls(name).size() < count; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return Calls(name);
    }
    std::string dir_;
};

TEST_F(Programs, ArgumentsTravelWholeAndTheProgramIsFoundAlongPath) {
    Stub("tool", "");
    int64_t h = tk::RunProgram(Args{"tool", "one arg; $(x)", "\"q\""}, "", tk::ProgramOpen);
    ASSERT_GT(h, 0);
    EXPECT_TRUE(tk::WaitProgram(h));
    EXPECT_EQ(tk::ProgramExitCode(h), 0);
    tk::CloseProgram(h);
    h = tk::RunProgram(dir_ + "/tool", "\"a b\" c", "", tk::ProgramOpen);
    ASSERT_GT(h, 0);
    tk::WaitProgram(h);
    tk::CloseProgram(h);
    EXPECT_EQ(Calls("tool"), (std::vector<Args>{{"one arg; $(x)", "\"q\""}, {"a b", "c"}}));
}

TEST_F(Programs, ProgramsThatCannotStartGiveZero) {
    EXPECT_EQ(tk::RunProgram(Args{"no-such-program-here"}, "", tk::ProgramOpen), 0);
    Stub("tool", "");
    EXPECT_EQ(tk::RunProgram(Args{"tool"}, dir_ + "/missing-folder", tk::ProgramOpen), 0);
    EXPECT_EQ(RunProgramAndOutput2Memory("no-such-program-here", "", "", true), "");
    EXPECT_EQ(RunProgramAndOutput2String("no-such-program-here", "", "", false, 2), "");
}

TEST_F(Programs, WorkingDirectoryAndExitCode) {
    Stub("where", "pwd", 3);
    std::string sub = dir_ + "/sub";
    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    int64_t h = tk::RunProgram(Args{"where"}, sub, tk::ProgramOpen | tk::ProgramReadOutput);
    ASSERT_GT(h, 0);
    EXPECT_EQ(ReadProgramStream(h), sub + "\n");
    EXPECT_FALSE(tk::ProgramRunning(h));
    EXPECT_EQ(tk::ProgramExitCode(h), 3);
    tk::CloseProgram(h);
    EXPECT_FALSE(tk::IsProgram(h));
}

TEST_F(Programs, WaitWithTimeOutThenKill) {
    Stub("forever", "exec sleep 30");
    int64_t h = tk::RunProgram(Args{"forever"}, "", tk::ProgramOpen);
    ASSERT_GT(h, 0);
    EXPECT_FALSE(tk::WaitProgram(h, 100));
    EXPECT_TRUE(tk::ProgramRunning(h));
    tk::KillProgram(h);
    EXPECT_TRUE(tk::WaitProgram(h, 5000));
    EXPECT_EQ(tk::ProgramExitCode(h), -1);
    tk::CloseProgram(h);
}

TEST_F(Programs, ProgramWithoutHandleRunsOnByItself) {
    Stub("free", "");
    EXPECT_EQ(tk::RunProgram(Args{"free", "x"}, "", 0), 1);
    EXPECT_EQ(AwaitCalls("free", 1), (std::vector<Args>{{"x"}}));
}

TEST_F(Programs, CapturesStandardOutputAsText) {
    Stub("which", "printf '/usr/bin/scrot\\n'");
    EXPECT_EQ(RunProgramAndOutput2String("which", "scrot", "", false, 24), "/usr/bin/scrot\n");
    EXPECT_EQ(Calls("which"), (std::vector<Args>{{"scrot"}}));
    Stub("silent", "");
    EXPECT_EQ(RunProgramAndOutput2String("silent", "", "", false, 24), "");
    EXPECT_EQ(RunProgramAndOutput2Memory("silent", "", "", true), "");
}

TEST_F(Programs, LongOutputArrivesWholeAndInOrder) {
    Stub("counter", "seq 1 3000");
    std::string expected;
    for (int i = 1; i <= 3000; ++i) expected += std::to_string(i) + "\n";
    EXPECT_EQ(RunProgramAndOutput2Memory("counter", "", "", false), expected);
}

TEST_F(Programs, OutputTextEndsAtAZeroByteAndFollowsItsFormat) {
    Stub("zero", "printf 'ab\\000cd'");
    EXPECT_EQ(RunProgramAndOutput2Memory("zero", "", "", false), "ab\0cd"s);
    EXPECT_EQ(RunProgramAndOutput2String("zero", "", "", false, 2), "ab");
    Stub("wide", "printf 'h\\000i\\000'");
    EXPECT_EQ(RunProgramAndOutput2String("wide", "", "", false, 25), "hi");
    Stub("latin", "printf 'caf\\351'");
    EXPECT_EQ(RunProgramAndOutput2String("latin", "", "", false, 24), "caf\xC3\xA9");
    EXPECT_EQ(RunProgramAndOutput2String("latin", "", "", false, 2), "caf\xEF\xBF\xBD");
}

TEST_F(Programs, ErrorLinesFollowTheOutputAfterTheMarker) {
    Stub("both", "printf ab; echo oops >&2");
    std::string block = RunProgramAndOutput2Memory("both", "", "", true);
    EXPECT_EQ(block, "ab\x01\0o\0o\0p\0s\0\n\0\0\0"s);
    EXPECT_EQ(RunProgramAndOutput2String("both", "", "", true, 24), "ab\x01oops\n");
    // Odd output length: the marker still follows the last byte of the output.
    Stub("odd", "printf abc; echo e1 >&2; echo e2 >&2");
    EXPECT_EQ(RunProgramAndOutput2String("odd", "", "", true, 2),
              "abc\x01"
              "e1\ne2\n");
    // No output: the text is the error part alone.
    Stub("erronly", "echo only >&2");
    EXPECT_EQ(RunProgramAndOutput2String("erronly", "", "", true, 2), "\x01only\n");
}

TEST_F(Programs, WithoutErrorLinesTheBlockIsTheOutputAlone) {
    Stub("clean", "printf 'x y'");
    EXPECT_EQ(RunProgramAndOutput2Memory("clean", "", "", true),
              RunProgramAndOutput2Memory("clean", "", "", false));
}

TEST_F(Programs, ErrorLinesEndAtTheFirstEmptyLine) {
    Stub("gappy", "echo one >&2; echo >&2; echo two >&2");
    EXPECT_EQ(RunProgramAndOutput2String("gappy", "", "", true, 2), "\x01one\n");
}

TEST_F(Programs, AProgramThatFillsItsErrorPipeStillEnds) {
    // Far more than a pipe holds, written before the standard output.
    Stub("noisy", "head -c 1500000 /dev/zero | tr '\\000' e >&2; echo >&2; echo done");
    std::string text = RunProgramAndOutput2String("noisy", "", "", true, 2);
    EXPECT_EQ(text, "done\n\x01" + std::string(1500000, 'e') + "\n");
}

TEST_F(Programs, ATimeOutEndsAProgramThatNeverEnds) {
    Stub("hang", "printf partial; echo err >&2; exec sleep 30");
    auto start = std::chrono::steady_clock::now();
    // The time-out is long enough for a busy machine to start the stub and let it write.
    EXPECT_EQ(RunProgramAndOutput2String("hang", "", "", true, 2, 3000),
              "partial\x01"
              "err\n");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(25));
}

TEST_F(Programs, AFailedGrowthKeepsWhatWasReadAndLetsTheProgramEnd) {
    testing_hooks::SetOutputGrowthLimit(4096);
    Stub("big", "head -c 10000 /dev/zero | tr '\\000' z");
    EXPECT_EQ(RunProgramAndOutput2Memory("big", "", "", false), std::string(4096, 'z'));
}

TEST_F(Programs, BrowserGetsTheAddressAsOneArgumentAndNoOption) {
    Stub("x-www-browser", "");
    OpenUrlInBrowser("-new-window");
    OpenUrlInBrowser("");
    OpenUrlInBrowser("https://example.org/a b?c=\"d\";e");
    AwaitCalls("x-www-browser", 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(Calls("x-www-browser"), (std::vector<Args>{{"https://example.org/a b?c=\"d\";e"}}));
}

// A program waited for starts without a copy of this process: a fork copies the page tables of
// the whole process and turns its next write to each page into a copy, milliseconds the UI thread
// waits out with a large sample loaded (the log writer starts logger so for every entry). The
// child gets what a start through GLib gives it: the arguments, standard input on /dev/null and
// none of the caller's other descriptors.
std::atomic<int> g_forks{0};

TEST_F(Programs, AWaitedProgramStartsWithoutCopyingTheProcess) {
    static const bool counting = pthread_atfork(
                                     +[] { ++g_forks; }, nullptr, nullptr) == 0;
    ASSERT_TRUE(counting);
    const int inherited = open("/dev/null", O_RDONLY);  // not closed on exec
    ASSERT_GT(inherited, STDERR_FILENO);
    Stub("tool", "if read line; then exit 5; fi\nif [ -e /proc/$$/fd/" + std::to_string(inherited) +
                     " ]; then exit 6; fi");
    const int forks = g_forks;
    EXPECT_EQ(tk::RunProgramWait(Args{"tool", "a b", "$c"}, [] { return false; }), 0);
    EXPECT_EQ(g_forks, forks);
    EXPECT_EQ(Calls("tool"), (std::vector<Args>{{"a b", "$c"}}));
    EXPECT_EQ(tk::RunProgramWait(Args{"no-such-program-here"}, [] { return false; }), -1);
    close(inherited);
}

TEST(ProcessId, IsTheRunningProcess) { EXPECT_EQ(GetProcessId(), static_cast<int64_t>(getpid())); }

}  // namespace

TEST(ProgramFile, ReplacedFileIsNamedWithoutTheDeletedMark) {
    const std::string dir = testsupport::MakeTempDir("tekavo-deleted");
    struct Row {
        const char* name;
        bool replace;
    };
    // A file whose own name ends in the mark keeps it while it is in place.
    const std::vector<Row> rows = {
        {"prog", true}, {"prog (deleted)", false}, {"prog (deleted)", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = dir + "/" + row.name;
        testsupport::WriteFile(path, "first build");
        const int running = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(running, 0);
        const std::string image = "/proc/self/fd/" + std::to_string(running);
        if (row.replace) {
            // Another instance installs a new build by rename.
            testsupport::WriteFile(dir + "/next", "second build");
            ASSERT_EQ(rename((dir + "/next").c_str(), path.c_str()), 0);
        }
        char reported[4096];
        const ssize_t n = readlink(image.c_str(), reported, sizeof reported - 1);
        ASSERT_GT(n, 0);
        const std::string text(reported, static_cast<size_t>(n));
        EXPECT_EQ(text.ends_with(" (deleted)"), row.replace || row.name != std::string("prog"));
        EXPECT_EQ(tk::WithoutDeletedMark(text, image), path);
        close(running);
        unlink(path.c_str());
    }
    testsupport::RemoveTree(dir);
}
