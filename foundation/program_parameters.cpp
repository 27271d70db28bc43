// Program parameters: definitions, the parse of the arguments and the usage text.
#include "foundation/program_parameters.h"

#include <cstdio>

#include "foundation/callstack.h"
#include "platform/process_facts.h"
#include "platform/unicode.h"

std::vector<std::pair<std::string, ProgramParameterDefinition>> ProgramParameterDefinitions;
std::map<std::string, std::string> ProgramParameterValues;
int64_t ParameterDefinitionCount = 0;
uint8_t HelpDefinitionPending = 1;
std::string ParameterHelpText;
std::string ParameterParsingError;
uint8_t ForceParameterHelp = 0;

namespace {

// Matches the key against every stored name, short, long and "{k}" alike, so "--o" also finds the
// switch whose short name is "o". The pointer points into the vector and stays valid only until
// the next StoreDefinition.
const ProgramParameterDefinition* FindDefinition(const std::string& key) {
    for (const auto& [name, definition] : ProgramParameterDefinitions) {
        if (name == key) return &definition;
    }
    return nullptr;
}

// Overwrites an entry with the same key in place, so redefining a name keeps its first position in
// the usage text; a new key is appended at the end.
ProgramParameterDefinition& StoreDefinition(const std::string& key,
                                            const ProgramParameterDefinition& definition) {
    for (auto& [name, stored] : ProgramParameterDefinitions) {
        if (name == key) return stored = definition;
    }
    return ProgramParameterDefinitions.emplace_back(key, definition).second;
}

// Only spaces are removed: "  o " gives "o", and text of spaces alone gives the empty text.
std::string TrimBlanks(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The text's characters (code points), each as its UTF-8 bytes.
std::vector<std::string> Characters(const std::string& text) {
    std::vector<std::string> characters;
    // utf::DecodeNext moves i past one code point, so "-ab" gives {"-", "a", "b"} and a switch
    // letter of several bytes stays one element.
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        utf::DecodeNext(text, i);
        characters.push_back(text.substr(start, i - start));
    }
    return characters;
}

// The help definition is added with the long name "HELP", which AddProgramParameterDefinition
// lower-cases to "help" before storing, so this matches it.
bool IsHelpDefinition(const ProgramParameterDefinition& d) {
    return d.shortName == "h" && d.longName == "help";
}

// The key of the stored value that answers for the name, or nullptr when none does.
const std::string* FoundValueKey(const std::string& givenName, int64_t index,
                                 std::string& keyStorage) {
    std::string name = givenName;
    // Names of one code point are short names and keep their case, so "O" and "o" stay distinct;
    // longer names are lower-cased to match the stored long names.
    if (utf::CodePointCount(name) > 1) name = utf::ToLower(name);
    // The empty name asks for positional argument number index, stored as "{index}"; keyStorage
    // holds the key so the returned pointer outlives this call.
    if (name.empty()) {
        keyStorage = "{" + std::to_string(index) + "}";
        return ProgramParameterValues.count(keyStorage) ? &keyStorage : nullptr;
    }
    const ProgramParameterDefinition* definition = FindDefinition(name);
    if (!definition) return nullptr;
    // The parse stores a switch's value under the name the user typed, so both names of the
    // definition are tried, short first. Example: with "o"/"output" defined and "--output x"
    // given, asking for "o" finds no "o" value and returns the key "output".
    for (const std::string* key : {&definition->shortName, &definition->longName}) {
        if (!key->empty() && ProgramParameterValues.count(*key)) {
            keyStorage = *key;
            return &keyStorage;
        }
    }
    return nullptr;
}

std::string ProgramFileName() {
    const std::string path = tk::ProgramFilename();
    // With no '/' in the path, find_last_of gives npos and npos + 1 wraps to 0, so the whole path
    // is kept.
    return path.substr(path.find_last_of('/') + 1);
}

}  // namespace

void AddProgramParameterDefinition(const std::string& shortName, const std::string& longName,
                                   bool mandatory, bool takesValue, const std::string& help,
                                   const std::string& valuePlaceholder) {
    CallstackScope s("AddProgramParameterDefinition");
    // The flag is cleared before the recursive call, so that call does not add help again, and
    // help becomes the first definition listed.
    if (HelpDefinitionPending) {
        HelpDefinitionPending = 0;
        AddProgramParameterDefinition("h", "HELP", false, false, "Shows this help.", "");
    }
    ProgramParameterDefinition definition;
    definition.shortName = TrimBlanks(shortName);
    definition.longName = utf::ToLower(TrimBlanks(longName));
    // A definition without short name is positional: the k-th such definition gets the key "{k}",
    // which the parse fills from the k-th free argument.
    if (definition.shortName.empty()) {
        ++ParameterDefinitionCount;
        definition.shortName = "{" + std::to_string(ParameterDefinitionCount) + "}";
    }
    definition.mandatory = mandatory;
    definition.takesValue = takesValue;
    definition.help = help;
    // Example: the placeholder "file" becomes "_file_" and an empty one "_value_"; definitions
    // without value keep an empty placeholder.
    if (takesValue) {
        definition.valuePlaceholder =
            "_" + (valuePlaceholder.empty() ? std::string("value") : valuePlaceholder) + "_";
    }
    // Stored under both names so FindDefinition finds it by either; each entry holds its own copy.
    StoreDefinition(definition.shortName, definition);
    if (!definition.longName.empty()) StoreDefinition(definition.longName, definition);
}

int ParseProgramParameterArguments(const std::vector<std::string>& args, bool printHelp,
                                   bool failWithoutParameters, const std::string& description,
                                   bool /*openConsole*/, bool helpIsError) {
    CallstackScope s("ParseProgramParameters");
    // Kept so that PrintProgramParameterHelp can parse again with the same description.
    ParameterHelpText = description;
    bool failed = false;
    std::string pending;  // the key of the switch waiting for its value; empty: none
    int64_t positional = 0;
    auto fail = [&](const std::string& argument) {
        failed = true;
        ParameterParsingError = "Unknown parameter '" + argument + "'!";
    };
    // No arguments fail at once when failWithoutParameters is set, otherwise only when some
    // definition is mandatory; the later mandatory check skips this case.
    if (args.empty()) {
        if (failWithoutParameters) {
            failed = true;
        } else {
            for (const auto& entry : ProgramParameterDefinitions) {
                if (entry.second.mandatory) failed = true;
            }
        }
    }
    for (const std::string& raw : args) {
        const std::string a = utf::MakeValid(raw);
        // The argument after a switch that takes a value is its value whatever it looks like, so
        // "-o -x" stores "-x" under "o". A switch still waiting at the end keeps the empty value
        // and is not an error.
        if (!pending.empty()) {
            ProgramParameterValues[pending] = a;
            pending.clear();
            continue;
        }
        const std::vector<std::string> characters = Characters(a);
        // One dash but not two: a short switch or a group of them; a lone "-" has no definition to
        // find and fails.
        if (!characters.empty() && characters[0] == "-" &&
            (characters.size() < 2 || characters[1] != "-")) {
            if (characters.size() <= 2) {
                const ProgramParameterDefinition* definition =
                    characters.size() == 2 ? FindDefinition(characters[1]) : nullptr;
                if (!definition) {
                    // The parse stops at the first rejected argument; values stored before it
                    // remain, as do the values of earlier parses.
                    fail(a);
                    break;
                }
                // Stored under the letter as typed; FoundValueKey later finds it from either name.
                ProgramParameterValues[characters[1]] = "";
                if (definition->takesValue) pending = characters[1];
            } else {
                // A group such as "-vq" sets each letter as a switch without value, and only when
                // every letter is defined; no letter in a group waits for a value.
                bool known = true;
                for (size_t k = 1; k < characters.size(); ++k) {
                    known = known && FindDefinition(characters[k]);
                }
                if (!known) {
                    fail(a);
                    break;
                }
                for (size_t k = 1; k < characters.size(); ++k) {
                    ProgramParameterValues[characters[k]] = "";
                }
            }
        } else if (a.starts_with("--")) {
            // Long names are matched in lower case, and the error message also shows the lowered
            // argument; "--" alone has an empty name and fails.
            const std::string lower = utf::ToLower(a);
            const std::string name = lower.substr(2);
            const ProgramParameterDefinition* definition =
                name.empty() ? nullptr : FindDefinition(name);
            if (!definition) {
                fail(lower);
                break;
            }
            ProgramParameterValues[name] = "";
            if (definition->takesValue) pending = name;
        } else {
            // Each free argument takes the next positional number, so more free arguments than
            // positional definitions fail at the first extra one.
            const std::string key = "{" + std::to_string(++positional) + "}";
            if (!FindDefinition(key)) {
                fail(a);
                break;
            }
            ProgramParameterValues[key] = a;
        }
    }
    // "?" counts only when a program defined it, since FoundValueKey needs a definition.
    const bool help = ProgramParameterExists("h", 0) || ProgramParameterExists("help", 0) ||
                      ProgramParameterExists("?", 0);
    // Arguments that leave a mandatory parameter out are not accepted, unless help was asked for.
    if (!failed && !args.empty() && !help) {
        for (const auto& entry : ProgramParameterDefinitions) {
            if (entry.second.mandatory && !ProgramParameterExists(entry.second.shortName, 0)) {
                failed = true;
            }
        }
    }
    // With helpIsError, asking for help makes the parse return 0 even when its arguments were
    // accepted.
    if (help && helpIsError) failed = true;
    if (printHelp && (failed || help || ForceParameterHelp)) {
        for (const std::string& line : ProgramParameterUsageLines(description, ProgramFileName())) {
            std::fputs((line + "\n").c_str(), stdout);
        }
        std::fflush(stdout);
    }
    return failed ? 0 : 1;
}

int ParseProgramParameters(bool printHelp, bool failWithoutParameters,
                           const std::string& description, bool openConsole, bool helpIsError) {
    return ParseProgramParameterArguments(tk::CommandLineArguments(), printHelp,
                                          failWithoutParameters, description, openConsole,
                                          helpIsError);
}

int ProgramParameterExists(const std::string& name, int64_t index) {
    CallstackScope s("ProgramParameterExists");
    std::string key;
    return FoundValueKey(name, index, key) ? 1 : 0;
}

std::string ProgramParameterValue(const std::string& name, int64_t index) {
    CallstackScope s("ProgramParameterValue");
    std::string key;
    return FoundValueKey(name, index, key) ? ProgramParameterValues[key] : std::string();
}

std::string ProgramParameterParsingError() {
    CallstackScope s("ProgramParameterParsingError");
    return ParameterParsingError;
}

void PrintProgramParameterHelp() {
    // Parses the process's arguments with failWithoutParameters set; the result is dropped, and
    // only the printed usage text matters.
    ForceParameterHelp = 1;
    ParseProgramParameters(true, true, ParameterHelpText, false, false);
    ForceParameterHelp = 0;
}

std::vector<std::string> ProgramParameterUsageLines(const std::string& description,
                                                    const std::string& programFileName) {
    // Entries stored under a long name have a key of more than one code point and are skipped, so
    // each switch is listed once; positional keys "{k}" are never switches.
    auto isSwitch = [](const std::string& key, const ProgramParameterDefinition& d) {
        return utf::CodePointCount(key) == 1 && utf::CodePointCount(d.shortName) == 1;
    };
    auto isPositional = [](const ProgramParameterDefinition& d) {
        return d.shortName.starts_with("{");
    };
    auto withValue = [](const ProgramParameterDefinition& d) {
        return d.takesValue ? " " + d.valuePlaceholder : std::string();
    };

    // Mandatory switches, optional switches, mandatory and optional positional parameters.
    std::string groups[4];
    for (const auto& [key, d] : ProgramParameterDefinitions) {
        // Help is left out of the syntax line but is still listed among the optional parameters
        // below.
        if (isSwitch(key, d) && !IsHelpDefinition(d)) {
            groups[d.mandatory ? 0 : 1] += d.mandatory ? "-" + d.shortName + withValue(d) + " "
                                                       : "[-" + d.shortName + withValue(d) + "] ";
        } else if (isPositional(d)) {
            groups[d.mandatory ? 2 : 3] +=
                d.mandatory ? d.valuePlaceholder + " " : "[" + d.valuePlaceholder + "] ";
        }
    }
    std::string syntax;
    // Trimming at each step drops the blanks that empty groups would leave. Example: the groups
    // "-o _f_ ", "[-v] ", "" and "[_x_] " give "-o _f_ [-v] [_x_]".
    for (int g = 0; g < 4; ++g) syntax = TrimBlanks(syntax + (g ? " " : "") + groups[g]);

    std::vector<std::string> lines{""};
    if (!description.empty()) lines.insert(lines.end(), {description, ""});
    lines.push_back("Usage (syntax):");
    lines.push_back("  " + programFileName + " " + syntax);
    // Without definitions the text ends after the syntax line, with no parameter sections.
    if (ProgramParameterDefinitions.empty()) return lines;

    // Lists the entries whose mandatory flag matches: a switch as "  -o, --output _file_" and a
    // positional parameter by its placeholder. Each is followed by its help indented ten spaces
    // and a blank line. Returns whether any entry was listed.
    auto addEntries = [&](bool mandatory) {
        bool any = false;
        for (const auto& [key, d] : ProgramParameterDefinitions) {
            if (bool(d.mandatory) != mandatory) continue;
            if (isSwitch(key, d)) {
                lines.push_back("  -" + d.shortName +
                                (d.longName.empty() ? "" : ", --" + d.longName) + withValue(d));
            } else if (isPositional(d)) {
                lines.push_back("  " + d.valuePlaceholder);
            } else {
                continue;
            }
            lines.push_back("          " + d.help);
            lines.push_back("");
            any = true;
        }
        return any;
    };
    lines.insert(lines.end(), {"", "Parameters (mandatory):"});
    // An empty mandatory section gets a blank line so that the optional heading stays separated
    // from its own heading.
    if (!addEntries(true)) lines.push_back("");
    lines.push_back("Parameters (optional):");
    addEntries(false);
    return lines;
}

namespace testing_hooks {
void ResetProgramParameters() {
    ProgramParameterDefinitions.clear();
    ProgramParameterValues.clear();
    ParameterDefinitionCount = 0;
    // Back to 1, so the next definition adds the help switch again.
    HelpDefinitionPending = 1;
    ParameterHelpText.clear();
    ParameterParsingError.clear();
    ForceParameterHelp = 0;
}
}  // namespace testing_hooks
