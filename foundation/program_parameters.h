// Program parameters: a command-line parser for programs built on the library (the workbench
// itself takes no parameters). A program defines short switches ("-o"), long switches
// ("--output"), switches with values and positional parameters, parses its arguments and asks
// which were given. Wrong arguments and "-h" print a usage text to standard output.
// Definitions and values accumulate for the life of the process.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct ProgramParameterDefinition {
    std::string shortName;  // one character; "{k}" for the k-th positional parameter
    std::string longName;   // lower case; may be empty
    uint8_t mandatory = 0;
    uint8_t takesValue = 0;
    std::string help;
    std::string valuePlaceholder;  // "_" + placeholder + "_" when takesValue is set
};

// Every definition under its short name and, when it has one, under its long name, in the order
// they were first stored (the order the usage text lists them in).
extern std::vector<std::pair<std::string, ProgramParameterDefinition>> ProgramParameterDefinitions;
// Given parameters by the switch used (short or long name) or "{n}" for the n-th positional
// argument; a switch without value holds the empty text.
extern std::map<std::string, std::string> ProgramParameterValues;
extern int64_t ParameterDefinitionCount;  // definitions made without short name
extern uint8_t HelpDefinitionPending;
extern std::string ParameterHelpText;      // the description of the last parse
extern std::string ParameterParsingError;  // the last rejected argument's message
extern uint8_t ForceParameterHelp;

// The first call adds the help switch -h / --help before the caller's definition.
void AddProgramParameterDefinition(const std::string& shortName, const std::string& longName,
                                   bool mandatory, bool takesValue, const std::string& help,
                                   const std::string& valuePlaceholder);
// Parses the process's arguments; 1 when they were accepted, else 0. openConsole changes
// nothing: the usage text goes to standard output.
int ParseProgramParameters(bool printHelp, bool failWithoutParameters,
                           const std::string& description, bool openConsole, bool helpIsError);
// The same on the given arguments (the program's own path is not one of them).
int ParseProgramParameterArguments(const std::vector<std::string>& args, bool printHelp,
                                   bool failWithoutParameters, const std::string& description,
                                   bool openConsole, bool helpIsError);
// Whether the parameter was given: a short or long name, or the empty name for the positional
// parameter number index.
int ProgramParameterExists(const std::string& name, int64_t index);
// Its value; the empty text when it was not given.
std::string ProgramParameterValue(const std::string& name, int64_t index);
std::string ProgramParameterParsingError();
// Parses the process's arguments again with the usage text forced out.
void PrintProgramParameterHelp();
// The usage text, one line per element, for the definitions made so far.
std::vector<std::string> ProgramParameterUsageLines(const std::string& description,
                                                    const std::string& programFileName);

namespace testing_hooks {
// Forgets every definition and value and the texts, as at start-up.
void ResetProgramParameters();
}  // namespace testing_hooks
