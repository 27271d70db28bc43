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
// Whether the panel's two lines that depend on the sample (MatchRegularExpression and
// ExtractRegularExpression) counted the sample as it is now.
bool PanelCountsCurrentSample();
// Brings those two lines up to date after a refresh whose list found listCount, in the sample as
// it is when listSearchedTheSample (no CR normalised away), else in its normal form: the list's
// count serves only for the same text, where a lower bound never replaces a count that got
// further; otherwise the lines count the sample as it is themselves, when they counted another
// one. Returns what the lines show; nothing for an expression that did not compile.
SampleMatchCount ShowSampleMatchCount(const SampleMatchCount& listCount,
                                      bool listSearchedTheSample);
