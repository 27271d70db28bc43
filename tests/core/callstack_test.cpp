// The call-stack record, the system-log entries written through "logger", and the ends of the
// process with their exit statuses.
#include "foundation/callstack.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/process_facts.h"
#include "tests/support/test_support.h"

namespace {

using testsupport::ReadStubCalls;

class LoggerStub : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = testsupport::MakeTempDir();
        testsupport::WriteStubProgram(dir_, "logger");
        testsupport::PrependPath(dir_);
    }
    void TearDown() override {
        FlushSystemLog();
        testing_hooks::SetLoggerTimeout(-1);
        testing_hooks::SetLoggerClock(-1);
        testing_hooks::SetLogQueueLimit(-1);
        testsupport::RemoveTree(dir_);
    }
    bool Exists(const std::string& name) const {
        return access((dir_ + "/" + name).c_str(), F_OK) == 0;
    }
    std::vector<std::vector<std::string>> Calls() {
        FlushSystemLog();
        return ReadStubCalls(dir_, "logger");
    }
    // A logger that records its entry, then runs until the test creates the file "release" (a
    // generous bound against a test that never does), and notes each run that ended in "ended".
    void WriteLoggerHeldUntilReleased() {
        testsupport::WriteStubProgram(dir_, "logger",
                                      "i=0; while [ ! -e '" + dir_ +
                                          "/release' ] && [ $i -lt 12000 ]; "
                                          "do sleep 0.01; i=$((i+1)); done; echo x >> '" +
                                          dir_ + "/ended'");
    }
    void Release() { testsupport::WriteFile(dir_ + "/release", ""); }
    // Waits until logger has been started this many times.
    void WaitForLoggerRuns(size_t runs) {
        const int64_t guard = testsupport::RealMilliseconds() + 120'000;
        while (ReadStubCalls(dir_, "logger").size() < runs &&
               testsupport::RealMilliseconds() < guard) {
            usleep(5'000);
        }
        ASSERT_GE(ReadStubCalls(dir_, "logger").size(), runs);
    }
    size_t EndedRuns() const {
        const std::string ended = testsupport::ReadFile(dir_ + "/ended");
        return static_cast<size_t>(std::count(ended.begin(), ended.end(), '\n'));
    }
    std::vector<std::string> Entries() {
        std::vector<std::string> entries;
        for (const auto& call : Calls()) entries.push_back(call.back());
        return entries;
    }
    std::string dir_;
};

void Inner() {
    CallstackScope s("C");
    EXPECT_EQ(GetCallstack(), "A() -> B() -> C()");
}

TEST(Callstack, NestedProceduresShowOldestFirstAndPopOnReturn) {
    ASSERT_EQ(GetCallstack(), "");
    {
        CallstackScope a("A");
        {
            CallstackScope b("B");
            Inner();
        }
        EXPECT_EQ(GetCallstack(), "A()");
    }
    EXPECT_EQ(GetCallstack(), "");
}

TEST(Callstack, LongNamesKeepTheirFirst48Characters) {
    std::string name(60, 'x');
    name[47] = 'y';
    CallstackScope s(name);
    EXPECT_EQ(GetCallstack(), std::string(47, 'x') + "y()");
}

TEST(Callstack, NamesAreKeptAsEightBitText) {
    CallstackScope s("Caf\xC3\xA9\xE2\x82\xAC!");  // é stays, € is beyond 8 bits
    EXPECT_EQ(GetCallstack(), "Caf\xC3\xA9!()");
}

TEST(Callstack, NestingBeyondTheRecordIsCountedNotWritten) {
    for (int i = 0; i < 1005; ++i) Callstack("P" + std::to_string(i));
    EXPECT_EQ(CallstackDepth(), 1005);
    std::string text = GetCallstack();
    EXPECT_NE(text.find("P999()"), std::string::npos);
    EXPECT_EQ(text.find("P1000()"), std::string::npos);
    for (int i = 0; i < 1005; ++i) Callstack("");
    EXPECT_EQ(CallstackDepth(), 0);
    EXPECT_EQ(GetCallstack(), "");
}

TEST_F(LoggerStub, EachLineIsOneEntryWithIndentedContinuations) {
    testing_hooks::ResetProgramNameCache();
    LogWarning("first\nsecond");
    auto calls = Calls();
    ASSERT_EQ(calls.size(), 2u);
    std::string tag = GetProgramName();
    EXPECT_EQ(calls[0], (std::vector<std::string>{"-t", tag, "--", "Warning: first"}));
    EXPECT_EQ(calls[1],
              (std::vector<std::string>{"-t", tag, "--", std::string(9, ' ') + "second"}));
}

TEST_F(LoggerStub, TrailingLineFeedGivesAnEntryOfBlanks) {
    LogError("only\n");
    auto calls = Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].back(), std::string(7, ' '));
}

TEST_F(LoggerStub, QuotesAndBlanksStayInsideOneArgument) {
    LogError("say \"hi\" -t x");
    auto calls = Calls();
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].size(), 4u);
    EXPECT_EQ(calls[0].back(), "Error: say 'hi' -t x");
}

// A logger that takes its time (a busy journal) does not hold up the caller: this one records
// its entry and then waits until the test lets it end, so the logging call can only have
// returned while it was still running.
TEST_F(LoggerStub, TheCallerDoesNotWaitForASlowLoggerAndTheEntriesKeepTheirOrder) {
    testing_hooks::SetLoggerTimeout(120'000);
    testsupport::WriteStubProgram(dir_, "logger",
                                  "i=0; while [ ! -e '" + dir_ +
                                      "/release' ] && [ $i -lt 6000 ]; "
                                      "do sleep 0.01; i=$((i+1)); done; touch '" +
                                      dir_ + "/ended'");
    LogWarning("first\nsecond");
    LogError("third");
    EXPECT_FALSE(Exists("ended"));
    testsupport::WriteFile(dir_ + "/release", "");
    auto calls = Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].back(), "Warning: first");
    EXPECT_EQ(calls[1].back(), std::string(9, ' ') + "second");
    EXPECT_EQ(calls[2].back(), "Error: third");
}

// A logger that never ends is killed after the time-out, and the next entry still goes out.
TEST_F(LoggerStub, ALoggerThatHangsIsEndedAndTheNextEntryGoesOut) {
    testing_hooks::SetLoggerTimeout(3000);  // long enough for a busy machine to start the stub
    testsupport::WriteStubProgram(
        dir_, "logger",
        "if [ ! -e '" + dir_ + "/hung' ]; then touch '" + dir_ + "/hung'; exec sleep 60; fi");
    LogWarning("hangs");
    LogWarning("after");
    ASSERT_TRUE(FlushSystemLog(60'000));
    auto calls = Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().back(), "Warning: after");
}

// A logger that takes long (a busy journal) is waited for, by the writer's own clock far beyond
// the seconds a slow journal needs; only one that is still running after the limit is taken as
// hung and killed, and the entries after it still go out, in order.
TEST_F(LoggerStub, ASlowLoggerIsWaitedForAndOnlyAHungOneIsKilled) {
    testing_hooks::SetLoggerClock(0);
    // The first run ends when the test releases it, the second never ends by itself.
    const std::string log = dir_ + "/logger.log";
    testsupport::WriteStubProgram(
        dir_, "logger",
        "n=$(grep -c '^<end of call>$' '" + log + "'); if [ $n -eq 1 ]; then i=0; while [ ! -e '" +
            dir_ + "/release' ] && [ $i -lt 12000 ]; do sleep 0.01; i=$((i+1)); done; fi; " +
            "if [ $n -eq 2 ]; then exec sleep 600; fi; echo x >> '" + dir_ + "/ended'");
    LogWarning("slow");
    LogWarning("hung");
    LogWarning("after");
    WaitForLoggerRuns(1);
    testing_hooks::SetLoggerClock(29'000);
    Release();
    WaitForLoggerRuns(2);
    EXPECT_EQ(EndedRuns(), 1u);
    testing_hooks::SetLoggerClock(29'000 + 30'001);
    ASSERT_TRUE(FlushSystemLog(120'000));
    EXPECT_EQ(EndedRuns(), 2u);
    EXPECT_EQ(Entries(),
              (std::vector<std::string>{"Warning: slow", "Warning: hung", "Warning: after"}));
}

// While logger lags, the queue keeps the newest entries; a note in place of the dropped ones
// counts them.
TEST_F(LoggerStub, AFullQueueDropsTheOldestEntriesAndSaysHowMany) {
    testing_hooks::SetLogQueueLimit(3);
    WriteLoggerHeldUntilReleased();
    LogWarning("held");
    WaitForLoggerRuns(1);
    for (int i = 1; i <= 5; ++i) LogWarning("e" + std::to_string(i));
    Release();
    EXPECT_EQ(Entries(),
              (std::vector<std::string>{
                  "Warning: held", "Warning: 2 log entries were dropped: logger did not keep up",
                  "Warning: e3", "Warning: e4", "Warning: e5"}));
}

TEST_F(LoggerStub, AnEntryLikeAnOptionOrTooLongForAnArgumentStaysOneWholeEntry) {
    Syslog("", "-n not an option");
    const std::string tooLong(200'000, 'x');
    LogWarning(tooLong);
    auto calls = Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0],
              (std::vector<std::string>{"-t", GetProgramName(), "--", "-n not an option"}));
    const std::string& cut = calls[1].back();
    EXPECT_LT(cut.size(), tooLong.size());
    EXPECT_GT(cut.size(), 90'000u);
    EXPECT_EQ(cut.substr(0, 9), "Warning: ");
    EXPECT_EQ(cut.substr(cut.size() - 6), " [cut]");
}

TEST_F(LoggerStub, ErrorWithoutEndFlagLogsTheCallstackAndReturns) {
    {
        CallstackScope a("ReadFile2String");
        CallstackScope b("AllocateMemoryWithCheck");
        ErrorWithCallstack("out of memory", false);
    }
    auto calls = Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].back(), "Error: out of memory");
    EXPECT_EQ(calls[1].back(), std::string(7, ' '));
    EXPECT_EQ(calls[2].back(),
              std::string(7, ' ') + "Callstack: ReadFile2String() -> AllocateMemoryWithCheck()");
}

TEST_F(LoggerStub, MissingLoggerIsIgnored) {
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", "/nonexistent", 1);
    EXPECT_EQ(LogWarning("lost"), 0);
    // The later tests of this process start programs along the path.
    setenv("PATH", path.c_str(), 1);
}

TEST(ProgramName, IsTheExecutableWithoutDirectoryAndExtension) {
    testing_hooks::ResetProgramNameCache();
    EXPECT_EQ(GetProgramName(), "tekavo_core_tests");
}

// --- Ends of the process -----------------------------------------------------------------

std::string g_marker;
void WriteA() { fputs("A", stderr); }
void WriteB() { fputs("B", stderr); }
void WriteR() { fputs("R", stderr); }
void EndAgain() {
    fputs("E", stderr);
    EndProgram(3);
}

using CallstackDeathTest = LoggerStub;

TEST_F(CallstackDeathTest, FinalizersRunInListOrderAndTheCodeIsTheExitStatus) {
    EXPECT_EXIT(
        {
            testing_hooks::ClearFinalizers();
            RegisterFinalizer(WriteA, false);
            RegisterFinalizer(WriteB, false);
            RegisterFinalizer(WriteR, true);
            EndProgram(0);
        },
        ::testing::ExitedWithCode(0), "^RAB$");
}

TEST_F(CallstackDeathTest, EmptyFinalizerListEndsAtOnceWithTheCode) {
    EXPECT_EXIT(
        {
            testing_hooks::ClearFinalizers();
            EndProgram(4);
        },
        ::testing::ExitedWithCode(4), "");
}

TEST_F(CallstackDeathTest, EndProgramEnteredAgainDoesNotRepeatTheFinalizers) {
    EXPECT_EXIT(
        {
            testing_hooks::ClearFinalizers();
            RegisterFinalizer(WriteA, false);
            RegisterFinalizer(EndAgain, false);
            RegisterFinalizer(WriteB, false);
            EndProgram(0);
        },
        ::testing::ExitedWithCode(3), "^AE$");
}

TEST_F(CallstackDeathTest, FatalErrorEndsWithStatusOneAndNoFinalizers) {
    EXPECT_EXIT(
        {
            testing_hooks::ClearFinalizers();
            RegisterFinalizer(WriteA, false);
            ReportError("broken", true);
        },
        ::testing::ExitedWithCode(1), "^$");
}

// An end that skips the finalizers (the self-update's hand-over, a fatal error) still waits for
// the entries logged before it: the stub marks its run as ended, and the mark is there as soon
// as the process has gone.
TEST_F(CallstackDeathTest, AnImmediateEndWaitsForTheEntriesLoggedBeforeIt) {
    testsupport::WriteStubProgram(dir_, "logger", "touch '" + dir_ + "/ended'");
    EXPECT_EXIT(
        {
            LogWarning("Couldn't start the updater copy");
            tk::ImmediateEnd(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(Exists("ended"));
    auto calls = Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].back(), "Warning: Couldn't start the updater copy");
}

// The orderly end waits for a slow logger to take the last entries: the stub is released by
// the program's last finalizer, so every entry can only go out while the program ends.
TEST_F(CallstackDeathTest, TheOrderlyEndWaitsForTheLastEntriesOfASlowLogger) {
    WriteLoggerHeldUntilReleased();
    g_marker = dir_ + "/release";
    EXPECT_EXIT(
        {
            testing_hooks::ClearFinalizers();
            RegisterFinalizer(
                +[] { testsupport::WriteFile(g_marker, ""); }, false);
            LogWarning("one");
            LogWarning("two");
            LogWarning("last");
            EndProgram(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(EndedRuns(), 3u);
    EXPECT_EQ(Entries(),
              (std::vector<std::string>{"Warning: one", "Warning: two", "Warning: last"}));
}

// A logger run that hangs at the end of the program is ended with it: killed and reaped before
// the process goes, so it does not live on with parent 1. The end's wait for the queue is
// shortened; the child ends only once the stub runs, and the stub's process id says whether it
// is still there afterwards.
TEST_F(CallstackDeathTest, ALoggerThatHangsAtTheEndIsEndedWithTheProgram) {
    const std::string pidFile = dir_ + "/pid";
    testsupport::WriteStubProgram(dir_, "logger",
                                  "echo $$ > '" + pidFile + ".new'; mv '" + pidFile + ".new' '" +
                                      pidFile + "'; exec sleep 600");
    g_marker = pidFile;
    EXPECT_EXIT(
        {
            testing_hooks::ClearFinalizers();
            testing_hooks::SetEndFlushWait(0);
            LogWarning("hangs");
            const int64_t guard = testsupport::RealMilliseconds() + 60'000;
            while (access(g_marker.c_str(), F_OK) != 0 && testsupport::RealMilliseconds() < guard) {
                usleep(5'000);
            }
            EndProgram(access(g_marker.c_str(), F_OK) == 0 ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
    const pid_t logger = static_cast<pid_t>(std::atoi(testsupport::ReadFile(pidFile).c_str()));
    ASSERT_GT(logger, 1);
    const bool gone = kill(logger, 0) != 0 && errno == ESRCH;
    EXPECT_TRUE(gone) << "logger " << logger << " outlived the program";
    if (!gone) kill(logger, SIGKILL);
}

#if defined(__SANITIZE_ADDRESS__)
// Memory that nothing points to any more when the program ends: made on a thread of its own,
// whose stack is gone once it ends, so no stale copy of the address keeps it reachable.
void Leak() {
    std::thread([] {
        auto* lost = new std::vector<int>(1000, 7);
        EXPECT_EQ(lost->back(), 7);
    }).join();
}
#endif

// The immediate end skips the sanitizer's check at exit, so the sanitizer build runs it first:
// a leak ends the process with its report instead of the status asked for.
TEST_F(CallstackDeathTest, ALeakIsReportedWhenTheProgramEndsAtOnce) {
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_EXIT(
        {
            testing_hooks::ClearFinalizers();
            Leak();
            EndProgram(0);
        },
        [](int status) { return !(WIFEXITED(status) && WEXITSTATUS(status) == 0); },
        "detected memory leaks");
#else
    GTEST_SKIP() << "a build without the address sanitizer checks no leaks";
#endif
}

TEST_F(CallstackDeathTest, UnderrunLogsAndEndsWithStatusOne) {
    EXPECT_EXIT(
        {
            testing_hooks::ClearFinalizers();
            RegisterFinalizer(WriteA, false);
            Callstack("");
        },
        ::testing::ExitedWithCode(1), "^A$");
    auto calls = Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].back(), "Error: Callstack underrun!");
}

}  // namespace
