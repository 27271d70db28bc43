// The regex check on the started workbench: the compiled expression, the information panel's
// report and colours, the option boxes, and the status text of an invalid expression.
#include "app/panels/regex_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/event_loop.h"
#include "app/panels/regex_state.h"
#include "app/panels/token_view.h"
#include "editor/workbench_styles.h"
#include "platform/pcre_regex.h"
#include "tests/gui/workbench_fixture.h"

namespace {

class RegexCheckTest : public WorkbenchTest {
  protected:
    static std::string Check(const std::string& regex, const std::string& sample) {
        SetRegex(regex);
        SetSample(sample);
        CheckRegularExpression();
        return PanelText();
    }
    // A pass whose pipeline sets no status of its own, so that the status after it is the one
    // the pass began with: the debounce timers the edit started are stopped first.
    static void PassWithNothingPending() {
        tk::RemoveWindowTimer(gadget::MainWindow, 1);
        tk::RemoveWindowTimer(gadget::MainWindow, 2);
        tk::FlushEvents();
        RegexCheckPending = false;
        ResultRefreshPending = false;
        tk::PostEvent(tk::EventGadget, gadget::MainWindow, gadget::RegexLabel);
        RunEventLoopPass();
    }
    static void UntickOptions() {
        for (int box : {gadget::AnyNewLine, gadget::DotAll, gadget::Extended, gadget::MultiLine,
                        gadget::NoCase}) {
            tk::SetGadgetState(box, 0);
        }
    }
    // The panel's styles expected for a text: InfoValueStyle over each marked span, the rest
    // InfoDefaultStyle (one entry per byte; the report is plain ASCII).
    static std::vector<int> Marked(const std::string& text,
                                   const std::vector<std::pair<size_t, size_t>>& spans, int style) {
        std::vector<int> styles(text.size(), static_cast<int>(InfoDefaultStyle));
        for (auto [from, length] : spans) {
            for (size_t i = from; i < from + length; ++i) styles[i] = style;
        }
        return styles;
    }
};

TEST_F(RegexCheckTest, StartUpFillsThePanelAndTheTreeBeforeTheFirstEvent) {
    EXPECT_EQ(PanelText().rfind("CreateRegularExpression:\t\t", 0), 0u);
    EXPECT_NE(TokenTreeRoot, nullptr);
}

TEST_F(RegexCheckTest, ReportsOfValidInvalidAndEmptyExpressions) {
    struct Case {
        const char* regex;
        const char* sample;
        const char* report;
    };
    const Case cases[] = {
        {"(a)(b)", "ab ab",
         "CreateRegularExpression:\t\tOK\nMatchRegularExpression:\t\tYES\n"
         "CountRegularExpressionGroups:\t2\nExtractRegularExpression:\t2"},
        {"z+", "ab ab",
         "CreateRegularExpression:\t\tOK\nMatchRegularExpression:\t\tNO\n"
         "CountRegularExpressionGroups:\t0\nExtractRegularExpression:\t0"},
        // The empty expression matches at every position, the end included.
        {"", "abc",
         "CreateRegularExpression:\t\tOK\nMatchRegularExpression:\t\tYES\n"
         "CountRegularExpressionGroups:\t0\nExtractRegularExpression:\t4"},
        {"", "",
         "CreateRegularExpression:\t\tOK\nMatchRegularExpression:\t\tYES\n"
         "CountRegularExpressionGroups:\t0\nExtractRegularExpression:\t1"},
        // The sample is taken as it stands, CR LF included.
        {"\\r\\n", "a\r\nb\r\n",
         "CreateRegularExpression:\t\tOK\nMatchRegularExpression:\t\tYES\n"
         "CountRegularExpressionGroups:\t0\nExtractRegularExpression:\t2"},
        {"a(", "a", "CreateRegularExpression:\t\tERROR\nRegularExpressionError:\t\tmissing )"},
        {"[b-a]", "a",
         "CreateRegularExpression:\t\tERROR\n"
         "RegularExpressionError:\t\trange out of order in character class"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.regex);
        EXPECT_EQ(Check(c.regex, c.sample), c.report);
        const bool invalid = std::string(c.report).find("ERROR") != std::string::npos;
        EXPECT_EQ(RegexInvalid, invalid);
        EXPECT_EQ(tk::IsRegularExpression(CompiledRegex), !invalid);
        EXPECT_EQ(_ScintillaSendMessage(gadget::InformationPanel, SCI_GETREADONLY), 1);
    }
}

TEST_F(RegexCheckTest, EachCheckFreesThePreviousExpression) {
    Check("a", "a");
    const int first = CompiledRegex;
    Check("b", "a");
    EXPECT_FALSE(tk::IsRegularExpression(first));
    Check("(", "a");
    EXPECT_EQ(CompiledRegex, 0);
}

TEST_F(RegexCheckTest, EachOptionBoxChangesTheCompile) {
    struct Case {
        int box;
        unsigned bit;
        const char* regex;
        const char* sample;
    };
    // Each pair fails without its box and matches with it.
    const Case cases[] = {
        {gadget::NoCase, 1, "A", "a"},
        {gadget::MultiLine, 2, "^b", "a\nb"},
        {gadget::DotAll, 4, "a.b", "a\nb"},
        {gadget::Extended, 8, "a b", "ab"},
        {gadget::AnyNewLine, 0x500000, "a$", "a\r"},
    };
    const std::string no = "MatchRegularExpression:\t\tNO\n";
    const std::string yes = "MatchRegularExpression:\t\tYES\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.regex);
        UntickOptions();
        EXPECT_NE(Check(c.regex, c.sample).find(no), std::string::npos);
        tk::SetGadgetState(c.box, 1);
        EXPECT_EQ(RegexCheckOptions(), c.bit);
        EXPECT_NE(Check(c.regex, c.sample).find(yes), std::string::npos);
    }
    UntickOptions();
}

TEST_F(RegexCheckTest, AnyNewLineEndsLinesAtCrAndLfOnly) {
    // CR, LF and CR LF end a line; a vertical tab does not (it would with any Unicode newline).
    UntickOptions();
    tk::SetGadgetState(gadget::AnyNewLine, 1);
    EXPECT_NE(Check("a$", "a\x0b").find("MatchRegularExpression:\t\tNO\n"), std::string::npos);
    EXPECT_NE(Check("a$", "a\r\n").find("MatchRegularExpression:\t\tYES\n"), std::string::npos);
    UntickOptions();
}

TEST_F(RegexCheckTest, ValuesAreGreenAndTheErrorTextRed) {
    const int value = static_cast<int>(InfoValueStyle);
    const int error = static_cast<int>(InfoErrorStyle);
    const std::string valid = Check("z", "a");
    ASSERT_EQ(valid,
              "CreateRegularExpression:\t\tOK\nMatchRegularExpression:\t\tNO\n"
              "CountRegularExpressionGroups:\t0\nExtractRegularExpression:\t0");
    // The words, and each count with the TAB before it.
    EXPECT_EQ(Styles(gadget::InformationPanel), Marked(valid,
                                                       {{valid.find("OK"), 2},
                                                        {valid.find("NO"), 2},
                                                        {valid.find("\t0\n"), 2},
                                                        {valid.size() - 2, 2}},
                                                       value));

    const std::string invalid = Check("a(", "a");
    std::vector<int> expected = Marked(invalid, {{invalid.find("ERROR"), 5}}, value);
    const size_t errorText = invalid.find("Error:") + 6;
    for (size_t i = errorText; i < invalid.size(); ++i) expected[i] = error;
    EXPECT_EQ(Styles(gadget::InformationPanel), expected);
}

TEST_F(RegexCheckTest, TheLoopChecksAPendingExpressionAndShowsItInvalid) {
    SetRegex("(a");
    tk::FlushEvents();
    RegexCheckPending = true;
    ResultRefreshPending = false;
    tk::PostEvent(tk::EventGadget, gadget::MainWindow, gadget::RegexLabel);
    RunEventLoopPass();
    EXPECT_FALSE(RegexCheckPending);
    EXPECT_TRUE(RegexInvalid);
    EXPECT_EQ(PanelText().rfind("CreateRegularExpression:\t\tERROR\n", 0), 0u);
    // The token tree follows in the same pass.
    EXPECT_EQ(tk::GetGadgetItemText(gadget::TokenTree, 0), "Treat as group and ...");

    PassWithNothingPending();
    EXPECT_EQ(tk::GetStatusBarText(gadget::MainWindow, 0),
              "State: OK (Invalid regular expression)");

    SetRegex("(a)");
    RegexCheckPending = true;
    tk::PostEvent(tk::EventGadget, gadget::MainWindow, gadget::RegexLabel);
    RunEventLoopPass();
    PassWithNothingPending();
    EXPECT_EQ(tk::GetStatusBarText(gadget::MainWindow, 0), "State: OK");
}

}  // namespace
