// Expressions that backtrack without end, typed into the running workbench over sample data that
// provokes them: the event loop's own passes end every examination with the matches found, the
// system log gets the warning, and the next edit is checked and listed as usual.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/callstack.h"
#include "platform/pcre_regex.h"
#include "tests/gui/workbench_fixture.h"
#include "tests/support/test_support.h"

namespace {

struct Hostile {
    const char* name;
    const char* expression;
    std::string unit;  // the sample is this, repeated ...
    size_t size;       // ... up to this many bytes
    const char* why;   // how the examination ends, as the warning says
};

void PrintTo(const Hostile& c, std::ostream* os) { *os << c.name; }

class HostileExpression : public workbench_test::WorkbenchTest,
                          public ::testing::WithParamInterface<Hostile> {
  protected:
    void SetUp() override {
        logDir_ = testsupport::MakeTempDir();
        testsupport::WriteStubProgram(logDir_, "logger");
        testsupport::PrependPath(logDir_);
        // Small enough to keep the test short, large enough for the honest examinations here.
        tk::testing::SetRegexTimeBudget(300);
        workbench_test::WorkbenchTest::SetUp();
    }
    void TearDown() override {
        workbench_test::WorkbenchTest::TearDown();
        tk::testing::SetRegexTimeBudget(-1);
        testsupport::RemoveTree(logDir_);
    }
    static std::string Panel() { return Scintilla_GetText(gadget::InformationPanel, 0); }
    // The check runs 100 ms and the list 1 s after the last change; both have run after this.
    static void TypeAndWait(const std::string& expression) {
        Scintilla_SetPlainText(gadget::RegexEditor, expression);
        ASSERT_TRUE(workbench_test::RunUntilSettled());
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

    EXPECT_NE(Panel().find("CreateRegularExpression:\t\tOK\nMatchRegularExpression:\t\tNO\n"),
              std::string::npos)
        << Panel();
    EXPECT_NE(Panel().find("ExtractRegularExpression:\t0"), std::string::npos) << Panel();
    EXPECT_EQ(tk::CountGadgetItems(gadget::ResultList), 0);
    const std::vector<std::string> warnings = Warnings();
    ASSERT_FALSE(warnings.empty());
    for (const std::string& warning : warnings) {
        EXPECT_NE(warning.find(c.why), std::string::npos) << warning;
    }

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
                "match limit reached"},
        Hostile{"AnyCharacterOrLineFeedOverOneMegabyte", "(.|\\n)*", std::string(99, 'a') + "b",
                1u << 20, "recursion limit reached"},
        // Each run stays below the match limit; only the time budget ends the examination.
        Hostile{"NestedPlusOverAMegabyteOfShortRuns", "(a+)+$", std::string(20, 'a') + "b\n",
                1u << 20, "time limit reached"}),
    [](const ::testing::TestParamInfo<Hostile>& info) { return info.param.name; });

}  // namespace
