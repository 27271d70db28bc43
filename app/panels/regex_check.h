// Compiling the user's expression with the ticked options into CompiledRegex and writing the
// information panel: what creating, matching, counting groups and extracting give for the
// expression and the sample data, values in green and a compile error in red.
#pragma once

#include <cstdint>

#include "regex/info_report.h"

// Compile option bits of the five option boxes (PCRE's own values).
inline constexpr unsigned kAnyNewLineOption = 0x500000;  // CR, LF and CR LF end a line
inline constexpr unsigned kDotAllOption = 4;
inline constexpr unsigned kExtendedOption = 8;
inline constexpr unsigned kMultiLineOption = 2;
inline constexpr unsigned kNoCaseOption = 1;

// The two expressions that colour the panel, made on the first check and kept to the end.
extern int InfoValueRegex;
extern int InfoErrorRegex;
extern bool InfoRegexesReady;

// The compile options of the ticked option boxes.
unsigned RegexCheckOptions();

// Frees the previous CompiledRegex, compiles the regex editor's text with the ticked options,
// sets RegexInvalid, and writes and colours the information panel (the report of
// regex/info_report.h); LatestMatchCount takes what the examination of the sample found.
// Returns 0.
int CheckRegularExpression();
// Brings the panel's two lines that depend on the sample (MatchRegularExpression and
// ExtractRegularExpression) up to date with a count the refresh already has; nothing for an
// expression that did not compile.
void ShowSampleMatchCount(const SampleMatchCount& count);
