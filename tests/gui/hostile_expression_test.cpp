// Expressions that backtrack without end, typed into the running workbench over sample data that
// provokes them: the event loop's own passes end every examination with the matches found, the
// system log gets the warning, and the next edit is checked and listed as usual.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/callstack.h"
#include "platform/pcre_regex.h"
#include "tests/gui/run_until.h"
#include "tests/gui/workbench_fixture.h"
#include "tests/support/test_support.h"

namespace {

struct Hostile {
    const char* name;
    const char* expression;
    std::string unit;  // the sample is this, repeated ...
    size_t size;       // ... up to this many bytes
    const char* why;   // how the examination ends, as the warning says
    // The time budget: small enough to keep the test short, large enough for the honest
    // examinations here; where the expression's own limit must end it, so large that no machine
    // reaches it first (one hopeless try runs to the match limit step by step).
    int budgetMs = 300;
};

void PrintTo(const Hostile& c, std::ostream* os) { *os << c.name; }

class HostileExpression : public workbench_test::WorkbenchTest,
                          public ::testing::WithParamInterface<Hostile> {
  protected:
    void SetUp() override {
        logDir_ = testsupport::MakeTempDir();
        testsupport::WriteStubProgram(logDir_, "logger");
        testsupport::PrependPath(logDir_);
        tk::testing::SetRegexTimeBudget(GetParam().budgetMs);
        workbench_test::WorkbenchTest::SetUp();
    }
    void TearDown() override {
        workbench_test::WorkbenchTest::TearDown();
        tk::testing::SetRegexTimeBudget(-1);
        testsupport::RemoveTree(logDir_);
    }
    static std::string Panel() { return Scintilla_GetText(gadget::InformationPanel, 0); }
    // The pass that sees the edit arms both debounce timers; the check and the refresh run when
    // they expire. Driven by those events, with a deadline only against a hang.
    static void TypeAndWait(const std::string& expression) {
        Scintilla_SetPlainText(gadget::RegexEditor, expression);
        RestartRegexCheckTimer();  // as the first pass that sees the edit does
        RestartRefreshTimer();
        testwait::RunPassesUntil(
            [] {
                return !tk::HasWindowTimer(gadget::MainWindow, 1) &&
                       !tk::HasWindowTimer(gadget::MainWindow, 2) && !RegexCheckPending &&
                       !ResultRefreshPending;
            },
            120'000);
    }
    // Status field 0 as a pass with nothing to do sets it.
    static std::string Status() {
        tk::PostEvent(tk::EventGadget, gadget::MainWindow, gadget::RegexLabel);
        RunEventLoopPass();
        return tk::GetStatusBarText(gadget::MainWindow, 0);
    }
    std::vector<std::string> Warnings() const {
        std::vector<std::string> warnings;
        FlushSystemLog();
        for (const auto& call : testsupport::ReadStubCalls(logDir_, "logger")) {
            if (call.size() == 4 &&
                call.back().find("Regular expression matching stopped") != std::string::npos) {
                warnings.push_back(call.back());
            }
        }
        return warnings;
    }
    std::string logDir_;
};

TEST_P(HostileExpression, EndsWithAWarningAndTheNextEditIsHandled) {
    const Hostile& c = GetParam();
    std::string sample = c.unit;
    while (sample.size() < c.size) sample += c.unit;
    Scintilla_SetPlainText(gadget::SampleEditor, sample);
    TypeAndWait(c.expression);

    // What was found is listed, and the panel and the status bar say that it is a lower bound.
    const std::string rows = std::to_string(tk::CountGadgetItems(gadget::ResultList));
    EXPECT_NE(Panel().find("ExtractRegularExpression:\t" + rows + "+"), std::string::npos)
        << Panel();
    const std::string status = Status();
    EXPECT_EQ(status.rfind("State: OK (Matching stopped after " + rows + " matches: ", 0), 0u)
        << status;
    const std::vector<std::string> warnings = Warnings();
    ASSERT_FALSE(warnings.empty());
    // The first stage meets the expression's own limit; a later stage of the same edit may find
    // the shared time budget already spent.
    EXPECT_NE(warnings[0].find(c.why), std::string::npos) << warnings[0];

    // The workbench goes on: a harmless expression over the same sample is checked and listed.
    TypeAndWait("b");
    const std::string count = std::to_string(sample.size() / c.unit.size());
    EXPECT_NE(Panel().find("ExtractRegularExpression:\t" + count), std::string::npos) << Panel();
    EXPECT_EQ(tk::CountGadgetItems(gadget::ResultList),
              static_cast<int>(sample.size() / c.unit.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileExpression,
    ::testing::Values(
        Hostile{"NestedPlusAtTheEnd", "(a+)+$", std::string(40, 'a') + "b", 0,
                "match limit reached", 600'000},
        // The JIT runs out of stack at each try it makes, and the interpreter after it meets its
        // recursion limit.
        Hostile{"AnyCharacterOrLineFeedOverOneMegabyte", "(.|\\n)*", std::string(99, 'a') + "b",
                1u << 20, "recursion limit reached", 600'000},
        // Each run costs a millisecond or less; only the time budget ends the examination.
        Hostile{"NestedPlusOverAMegabyteOfShortRuns", "(a+)+$", std::string(20, 'a') + "b\n",
                1u << 20, "time limit reached"}),
    [](const ::testing::TestParamInfo<Hostile>& info) { return info.param.name; });

}  // namespace
