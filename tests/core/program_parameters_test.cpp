// Program parameters: a table of command lines against one set of definitions (switches with and
// without values, combined switches, long names in any case, a mandatory positional parameter
// that must be given), the exact usage text, the names the look-ups accept, and the process's own
// arguments.
#include "foundation/program_parameters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/process_facts.h"

namespace {

using Args = std::vector<std::string>;

// One parameter a case expects to have been stored: the name used to look it up, its index and its
// value.
struct Given {
    std::string name;
    // Named switches are looked up at index 0. The positional parameter uses the empty name and a
    // position counted from 1.
    int64_t index;
    std::string value;
};

// One command line, the two flags passed to the parser, and what must hold afterwards.
struct ParseCase {
    const char* name;
    Args args;
    bool failWithoutParameters;
    bool helpIsError;
    // 1 when the parser accepts the command line, 0 when it rejects it.
    int result;
    std::vector<Given> given;
    std::vector<std::string> absent;  // names that must not count as given
    std::string error;                // the parsing error afterwards ("earlier": unchanged)
};

// Shows the case's name in test output instead of its bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

// -o / --output with a value, -v / --verbose, and one mandatory positional parameter.
void DefineExample() {
    // The arguments are short name, long name, mandatory, takes a value, help text and value name.
    // The usage test bears this out: -o is optional and shows "_file_", while the positional
    // parameter is mandatory.
    AddProgramParameterDefinition("o", "output", false, true, "Write the result here.", "file");
    AddProgramParameterDefinition("v", "verbose", false, false, "Tell more.", "");
    // Empty short and long names define a positional parameter, found later under the name "" at
    // index 1.
    AddProgramParameterDefinition("", "", true, true, "The file to read.", "input");
}

// Definitions and parsed values are global and build up from call to call, so each test resets
// them before and after it runs.
class ProgramParameters : public ::testing::Test {
  protected:
    void SetUp() override { testing_hooks::ResetProgramParameters(); }
    void TearDown() override { testing_hooks::ResetProgramParameters(); }
};

// Same reset as the fixture above, for the parameterized parse cases.
class ParseArguments : public ::testing::TestWithParam<ParseCase> {
  protected:
    void SetUp() override { testing_hooks::ResetProgramParameters(); }
    void TearDown() override { testing_hooks::ResetProgramParameters(); }
};

TEST_P(ParseArguments, AcceptsOrRejectsAndStoresTheValues) {
    const ParseCase& c = GetParam();
    DefineExample();
    // Seeding the error lets each case tell whether the parser wrote a new message. In the table
    // only unknown parameters do; a missing mandatory parameter or -h leaves it unchanged.
    ParameterParsingError = "earlier";
    EXPECT_EQ(ParseProgramParameterArguments(c.args, false, c.failWithoutParameters, "", false,
                                             c.helpIsError),
              c.result);
    // A value stored under one name is also found through its other name, and long names match in
    // any case.
    for (const Given& g : c.given) {
        EXPECT_EQ(ProgramParameterExists(g.name, g.index), 1) << g.name << " " << g.index;
        EXPECT_EQ(ProgramParameterValue(g.name, g.index), g.value) << g.name << " " << g.index;
    }
    // Names that were not given report 0 and an empty value.
    for (const std::string& name : c.absent) {
        EXPECT_EQ(ProgramParameterExists(name, 1), 0) << name;
        EXPECT_EQ(ProgramParameterValue(name, 1), "") << name;
    }
    EXPECT_EQ(ProgramParameterParsingError(), c.error);
}

// In "-vo" the value-taking o gets nothing, so "in" becomes the positional. After "-o" the next
// argument is taken as its value even when it starts with a dash. An unknown combined switch
// stores none of its switches. A second positional argument is rejected, but the first stays
// stored. -h is accepted without the mandatory parameter unless helpIsError is set; even then it
// is still stored.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseArguments,
    ::testing::Values(
        ParseCase{"SwitchesAndValue",
                  {"-v", "-o", "out.txt", "in"},
                  false,
                  false,
                  1,
                  {{"v", 0, ""}, {"o", 0, "out.txt"}, {"output", 0, "out.txt"}, {"", 1, "in"}},
                  {"h"},
                  "earlier"},
        ParseCase{"CombinedSwitchesLeaveNothingPending",
                  {"-vo", "in"},
                  false,
                  false,
                  1,
                  {{"v", 0, ""}, {"verbose", 0, ""}, {"o", 0, ""}, {"", 1, "in"}},
                  {},
                  "earlier"},
        ParseCase{"PendingSwitchTakesADashValue",
                  {"-o", "-v", "in"},
                  false,
                  false,
                  1,
                  {{"o", 0, "-v"}, {"", 1, "in"}},
                  {"v"},
                  "earlier"},
        ParseCase{"DashAlone", {"-"}, false, false, 0, {}, {}, "Unknown parameter '-'!"},
        ParseCase{"LongNameInAnyCase",
                  {"--Output", "x", "in"},
                  false,
                  false,
                  1,
                  {{"output", 0, "x"}, {"o", 0, "x"}, {"OUTPUT", 0, "x"}},
                  {},
                  "earlier"},
        ParseCase{"UnknownLongName",
                  {"--Nothing"},
                  false,
                  false,
                  0,
                  {},
                  {},
                  "Unknown parameter '--nothing'!"},
        ParseCase{"UnknownCombinedSwitchStoresNone",
                  {"-vx", "in"},
                  false,
                  false,
                  0,
                  {},
                  {"v", ""},
                  "Unknown parameter '-vx'!"},
        ParseCase{"PositionalBeyondTheDefinitions",
                  {"in", "more"},
                  false,
                  false,
                  0,
                  {{"", 1, "in"}},
                  {},
                  "Unknown parameter 'more'!"},
        ParseCase{"MandatoryLeftOut", {"-v"}, false, false, 0, {{"v", 0, ""}}, {}, "earlier"},
        ParseCase{"NoArgumentsWhenTheyAreRequired", {}, true, false, 0, {}, {}, "earlier"},
        ParseCase{"NoArgumentsWithAMandatoryDefinition", {}, false, false, 0, {}, {}, "earlier"},
        ParseCase{
            "HelpWithoutTheMandatory", {"-h"}, false, false, 1, {{"help", 0, ""}}, {}, "earlier"},
        ParseCase{"HelpAsError", {"--help"}, false, true, 0, {{"h", 0, ""}}, {}, "earlier"}));

// The built-in -h/--help entry comes first under the optional parameters, then the definitions in
// the order they were added. Optional parameters appear in brackets and values between
// underscores. Each entry ends with a blank line.
TEST_F(ProgramParameters, UsageTextListsTheDefinitionsInTheirOrder) {
    DefineExample();
    const std::vector<std::string> expected{"",
                                            "Converts things.",
                                            "",
                                            "Usage (syntax):",
                                            "  prog [-o _file_] [-v] _input_",
                                            "",
                                            "Parameters (mandatory):",
                                            "  _input_",
                                            "          The file to read.",
                                            "",
                                            "Parameters (optional):",
                                            "  -h, --help",
                                            "          Shows this help.",
                                            "",
                                            "  -o, --output _file_",
                                            "          Write the result here.",
                                            "",
                                            "  -v, --verbose",
                                            "          Tell more.",
                                            ""};
    EXPECT_EQ(ProgramParameterUsageLines("Converts things.", "prog"), expected);
}

// With no description and no definitions only the syntax line remains, ending in a space after the
// program name. The name " m " is trimmed to -m, and once any definition exists both sections and
// the help entry appear.
TEST_F(ProgramParameters, UsageTextWithoutDefinitionsEndsAfterTheSyntax) {
    EXPECT_EQ(ProgramParameterUsageLines("", "prog"),
              (std::vector<std::string>{"", "Usage (syntax):", "  prog "}));
    AddProgramParameterDefinition(" m ", "", true, false, "Must.", "");
    EXPECT_EQ(ProgramParameterUsageLines("", "prog"),
              (std::vector<std::string>{"", "Usage (syntax):", "  prog -m", "",
                                        "Parameters (mandatory):", "  -m", "          Must.", "",
                                        "Parameters (optional):", "  -h, --help",
                                        "          Shows this help.", ""}));
}

TEST_F(ProgramParameters, HelpPrintsTheUsageText) {
    DefineExample();
    // The usage text names the program by the last part of its path.
    const std::string path = tk::ProgramFilename();
    std::string expected;
    for (const std::string& line :
         ProgramParameterUsageLines("Converts things.", path.substr(path.rfind('/') + 1))) {
        expected += line + "\n";
    }
    ::testing::internal::CaptureStdout();
    // With printing enabled, -h writes the usage text and still counts as accepted.
    EXPECT_EQ(ParseProgramParameterArguments({"-h"}, true, false, "Converts things.", true, false),
              1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), expected);
    // Values pile up from parse to parse: the -h above would still count.
    testing_hooks::ResetProgramParameters();
    DefineExample();
    ::testing::internal::CaptureStdout();
    // A successful parse prints nothing, while the unknown -x below prints the same usage text and
    // returns 0.
    EXPECT_EQ(
        ParseProgramParameterArguments({"-v", "in"}, true, false, "Converts things.", false, false),
        1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(ParseProgramParameterArguments({"-x"}, true, false, "Converts things.", false, false),
              0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), expected);
}

// Long names ignore case, so "Output" finds output. The one-letter name o does not match "O".
TEST_F(ProgramParameters, NamesOfMoreThanOneCharacterIgnoreCase) {
    DefineExample();
    AddProgramParameterDefinition("\xC3\xA9", "", false, false, "Accent.", "");
    ASSERT_EQ(ParseProgramParameterArguments({"--output", "x", "-\xC3\xA9", "in"}, false, false, "",
                                             false, false),
              1);
    EXPECT_EQ(ProgramParameterExists("Output", 0), 1);
    EXPECT_EQ(ProgramParameterExists("O", 0), 0);
    EXPECT_EQ(ProgramParameterExists("\xC3\xA9", 0), 1);
    // Only one positional parameter is defined, so index 2 is never given.
    EXPECT_EQ(ProgramParameterExists("", 2), 0);
}

// The expected list is the test binary's own argv with its first entry, the program path, removed.
TEST(CommandLineArguments, AreTheProcessArgumentsWithoutItsPath) {
    Args expected = ::testing::internal::GetArgvs();
    ASSERT_FALSE(expected.empty());
    expected.erase(expected.begin());
    EXPECT_EQ(tk::CommandLineArguments(), expected);
}

}  // namespace
