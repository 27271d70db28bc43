// State that the regex analysis shares with the workbench: the compiled user expression, whether
// its last compile failed, and the rows of the result list as they were filled.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "regex/info_report.h"
#include "regex/result_layout.h"

// Number of the compiled user expression (toolkit regex), 0 when there is none. Written only by
// CheckRegularExpression.
extern int CompiledRegex;
// Set when the last compile failed.
extern bool RegexInvalid;

// The matches the result list shows (null before a fill with a valid expression): the copy to
// the clipboard takes their original texts, not the escaped texts shown. And the extra columns
// of the table form.
extern std::shared_ptr<const ResultMatches> ResultListMatches;
extern int64_t ResultListExtraColumns;

// What the latest examination of the sample (the check's or the refresh's) found; when it is a
// lower bound, status field 0 says so after "State: OK".
extern SampleMatchCount LatestMatchCount;
// What the fill of the result list found (ResultListMatches holds the matches themselves).
extern SampleMatchCount ResultListCount;
